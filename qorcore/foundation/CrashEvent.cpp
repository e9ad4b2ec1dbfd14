/*
 * Lets a failed process wait until the reporter has finished with it. The waiting side calls
 * PrepareFolder, FormatPath, Create, WaitForEventOrEnd and Remove in that order; the reporter
 * calls only Set, which builds the same path from the two ids. Both sides must therefore see the
 * same runtime folder and user id.
 */
#include "qorcore/foundation/CrashEvent.h"

#include "qorcore/foundation/CrashText.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
bool IsPrivateFolderOfUser(const char* folder)
{
    // lstat does not follow a symbolic link, so a link in the folder's place fails the directory
    // test.
    struct stat info {};
    if (lstat(folder, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid())
        return false;
    if ((info.st_mode & 077) != 0 && chmod(folder, 0700) != 0)
        return false;
    return true;
}
} // namespace

bool CrashEvent::PrepareFolder(char* folder, std::size_t size)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info {};
    if (!runtime || runtime[0] != '/' || stat(runtime, &info) != 0 || !S_ISDIR(info.st_mode))
        runtime = "/tmp";
    std::size_t length = 0;
    if (!CrashAppend(folder, size, length, runtime) || !CrashAppend(folder, size, length, "/Quorvane-")
        || !CrashAppendDecimal(folder, size, length, static_cast<long long>(geteuid())))
        return false;
    // An existing folder is accepted here and judged by the owner and mode check below.
    if (mkdir(folder, 0700) != 0 && errno != EEXIST)
        return false;
    return IsPrivateFolderOfUser(folder);
}

bool CrashEvent::FormatPath(char* path, std::size_t size, const char* folder, long processId, long threadId)
{
    std::size_t length = 0;
    return CrashAppend(path, size, length, folder) && CrashAppend(path, size, length, "/Ostrel-Event-")
        && CrashAppendDecimal(path, size, length, processId) && CrashAppend(path, size, length, "-")
        && CrashAppendDecimal(path, size, length, threadId);
}

int CrashEvent::Create(const char* path)
{
    unlink(path);   // a left-over of an earlier process with the same ids
    if (mkfifo(path, 0600) != 0)
        return -1;
    // Opened for reading and writing: the FIFO always has a writer, so a reporter that opens and closes it
    // before writing never reads as a hang-up, and the open itself does not block.
    const int event = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (event < 0)
        unlink(path);
    return event;
}

void CrashEvent::WaitForEventOrEnd(int event, pid_t child)
{
    for (;;) {
        // The 100 ms slices exist so that the child's end is noticed even if no byte ever comes.
        pollfd wait {event, POLLIN, 0};
        const int ready = poll(&wait, 1, 100);
        if (ready > 0 && (wait.revents & POLLIN)) {
            char signalled;
            // Reading the byte takes it out of the FIFO, which resets the event.
            if (read(event, &signalled, 1) == 1)
                return;
        }
        if (ready < 0 && errno != EINTR)
            return;
        int status = 0;
        // This also reaps the child, and its status is discarded. An error such as ECHILD ends the
        // wait too, since no child is left to wait for.
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child || (ended < 0 && errno != EINTR))
            return;
    }
}

void CrashEvent::Remove(int event, const char* path)
{
    if (event >= 0)
        close(event);
    unlink(path);
}

bool CrashEvent::Set(long processId, long threadId)
{
    char folder[512];
    char path[600];
    if (!PrepareFolder(folder, sizeof folder) || !FormatPath(path, sizeof path, folder, processId, threadId))
        return false;
    // Opening a FIFO for writing without blocking fails when nobody has it open for reading, so a
    // left-over FIFO gives false instead of a hang.
    const int event = open(path, O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (event < 0)
        return false;
    struct stat info {};
    bool set = false;
    // Tested on the open descriptor, so the object checked is the one written to.
    if (fstat(event, &info) == 0 && S_ISFIFO(info.st_mode)) {
        const char signal = 1;
        set = write(event, &signal, 1) == 1;
    }
    close(event);
    return set;
}

/*
 * Locates the helper program, spawns it with its standard output on a pipe, gathers the bytes it
 * writes and reduces the way it ended to one End value. Nothing is kept between runs, and the
 * helper is looked up again on each one. The records are passed on unparsed. The child is waited
 * for only after the read loop, because a helper blocked on a full pipe could not exit.
 */
#include "qorcore/graphics/XlsReaderProcess.h"

#include "qorcore/graphics/ExcelWorkbookReader.h"
#include "qorcore/graphics/XlsRecordStream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Where the build installs the helper: the libexec folder relative to the install prefix, and in full.
#ifndef QOR_LIBEXEC_RELATIVE
#define QOR_LIBEXEC_RELATIVE "libexec"
#endif
#ifndef QOR_LIBEXEC_FULL
#define QOR_LIBEXEC_FULL "/usr/local/libexec"
#endif

namespace Excel {

namespace {

// How long the helper may stay silent before it counts as stalled.
constexpr int kQuietMs = 60000;
// The most cells the helper is asked to hold to (its command line takes no more).
constexpr qint64 kMostCells = qint64(1) << 40;

bool IsExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

QString XlsReaderProcess::HelperPath()
{
    const QString name = QString::fromLatin1(XlsRecordStream::kHelperName);
    // The kernel's link to the running binary. Without a target, only the build's install folder
    // is tried.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    QStringList candidates;
    if (!program.isEmpty()) {
        const QString folder = QFileInfo(program).absolutePath();
        // With the default relative folder, a program in /opt/app/bin gives
        // /opt/app/bin/qorxlsread, then /opt/app/libexec/qorxlsread.
        candidates << folder + QLatin1Char('/') + name
                   << QDir::cleanPath(folder + QStringLiteral("/../") + QStringLiteral(QOR_LIBEXEC_RELATIVE)
                                      + QLatin1Char('/') + name);
    }
    candidates << QStringLiteral(QOR_LIBEXEC_FULL) + QLatin1Char('/') + name;
    for (const QString& candidate : candidates)
        if (IsExecutableFile(candidate))
            return candidate;
    return {};
}

XlsReaderProcess::End XlsReaderProcess::Run(const QString& path, const WorkbookReadLimits& limits, QByteArray& stream)
{
    stream.clear();
    const QString helper = HelperPath();
    if (helper.isEmpty())
        return End::HelperMissing;
    QByteArray program = QFile::encodeName(helper);
    // A negative limit becomes 0 and one above 65535 becomes 65535.
    QByteArray sheets = QByteArray::number(std::clamp(limits.sheets, 0, 0xFFFF));
    QByteArray cells = QByteArray::number(std::clamp<qint64>(limits.cells, 0, kMostCells));
    QByteArray file = QFile::encodeName(path);
    // argv points into the byte arrays above, so they must stay alive and unchanged until the
    // spawn.
    char* const argv[] = { program.data(), sheets.data(), cells.data(), file.data(), nullptr };
    static_assert(std::size(argv) == XlsRecordStream::kArgumentCount + 1);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return End::NotStarted;
    // The helper gets nothing to read, the pipe as its output, this process's error output for its complaints, no
    // other open file, no blocked signal and every signal's default action.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    auto released = qScopeGuard([&] {
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
    });
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    // The child carries out the file actions in the order added: the pipe has to be copied to
    // standard output before everything from descriptor 3 up is closed. The mask and the default
    // actions take effect only through the two flags set last.
    const bool prepared =
        ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0
        && ::posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO) == 0
        && ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) == 0
        && ::posix_spawnattr_setsigmask(&attributes, &none) == 0
        && ::posix_spawnattr_setsigdefault(&attributes, &all) == 0
        && ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    pid_t child = -1;
    const int spawned =
        prepared ? ::posix_spawn(&child, program.constData(), &actions, &attributes, argv, environ) : EINVAL;
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return End::NotStarted;
    }

    bool stalled = false;
    bool overflow = false;
    // End of file comes only once no write end is left open, which is why this process closed its
    // own after the spawn.
    for (;;) {
        pollfd ready{ fds[0], POLLIN, 0 };
        // The wait starts afresh on each pass, so it bounds silence, not the total running time.
        const int polled = ::poll(&ready, 1, kQuietMs);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0) {
            stalled = true;
            break;
        }
        char chunk[64 * 1024];
        const ssize_t got = ::read(fds[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        stream.append(chunk, qsizetype(got));
        // Checked after appending, so the stream can exceed the limit by up to one chunk; exactly
        // the limit is accepted.
        if (stream.size() > limits.unpackedBytes) {
            overflow = true;
            break;
        }
    }
    ::close(fds[0]);
    // Without the kill, waitpid could block for as long as a stalled helper lives.
    if (stalled || overflow)
        ::kill(child, SIGKILL);
    int status = 0;
    pid_t waited = -1;
    do {
        waited = ::waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // Tested before the status, since a helper killed for its size would otherwise count as
    // Failed.
    if (overflow)
        return End::TooLarge;
    if (stalled || waited != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return End::Failed;
    // A refused workbook ends here too: its stream closes with an 'E' record and exit code 0.
    return End::Whole;
}

} // namespace Excel

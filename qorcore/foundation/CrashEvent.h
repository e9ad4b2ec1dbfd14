#pragma once
// The named auto-reset event "Ostrel-Event-<process id>-<thread id>" between a failed process and the crash
// reporter: a FIFO in a folder of the user's own (mode 0700) below the runtime folder. The failed process creates
// it and waits for one byte; the reporter writes that byte to set it. Creating, waiting and removing use only
// async-signal-safe calls, so a crash hook can do them inside a signal handler.
#include <cstddef>
#include <sys/types.h>

class CrashEvent
{
public:
    // The events' folder "<runtime folder>/Quorvane-<user id>" ($XDG_RUNTIME_DIR, else /tmp), made with mode 0700
    // when missing. False when it cannot be made, or exists but is not a folder of this user's alone.
    static bool PrepareFolder(char* folder, std::size_t size);

    // "<folder>/Ostrel-Event-<pid>-<tid>"; false when it does not fit.
    static bool FormatPath(char* path, std::size_t size, const char* folder, long processId, long threadId);

    // Creates the event, not signalled, and opens it for waiting; -1 when it cannot be created.
    static int Create(const char* path);

    // Waits without time-out until the event is set or the process `child` has ended, whichever comes first.
    static void WaitForEventOrEnd(int event, pid_t child);

    // Closes and removes an event made by Create.
    static void Remove(int event, const char* path);

    // Sets the event of a waiting process. False when nobody waits on it (no such event exists).
    static bool Set(long processId, long threadId);
};

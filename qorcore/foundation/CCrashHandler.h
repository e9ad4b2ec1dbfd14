#pragma once
// Turns every kind of fatal failure of a process into one road: start the crash reporter that lies beside the
// main executable, let it write a dump of this process, and end with exit code 1.
//
// On Linux the failures arrive as signals (faults, abort, interrupt, termination), as the C++ runtime's terminate
// call (which is also where a pure virtual call and an exception escaping a noexcept function end) and as a failed
// allocation (the new handler). Signal dispositions and the terminate and new handlers are process-wide here;
// what each thread must set up for itself is an alternate signal stack, without which a stack overflow could not
// run the hook. Every hook only does async-signal-safe work and allocates nothing: the reporter's path and command
// line are built in fixed buffers, the exception records live in static slots, and the reporter is started with a
// raw clone and execve.
#include "qorcore/foundation/CrashRecords.h"

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>

class CCrashHandler
{
public:
    virtual ~CCrashHandler() = default;

    // 1 while crash handling is allowed. Read only when hooks are installed: hooks already installed stay. Any
    // thread may switch it off while workers install their hooks, and a signal hook may read it, so it is a
    // lock-free atomic.
    static std::atomic<int> enableCrashHandling;
    // The reporter's file name beside the main executable (the 64-bit reporter's name).
    static constexpr const char* kReporterFileName = "Ostrel64";

    // The process-wide hooks: fault, abort, interrupt and termination signals and the new handler. Does nothing
    // unless crash handling is on and the reporter lies beside the main executable.
    static void SetProcessExceptionHandlers();
    // The calling thread's hooks: its alternate signal stack, the fault signals and the terminate handler, under
    // the same two conditions. The first call of every worker thread.
    static void SetThreadExceptionHandlers();
    static void DisableCrashHandling();

    // Writes the main executable's path with its file name replaced by the reporter's; 1 when that path exists
    // and is not a folder, else 0. Async-signal-safe.
    static int IsFaultHandlerAvailable(char* path, std::size_t size);
    // Exception pointers built from the current context: the record is zero but for the code and an address
    // inside the hook that asked. They live in a static slot of the calling thread, never freed: the process ends
    // right after. *pointers is null when every slot is taken.
    static void GetExceptionPointers(unsigned long code, CrashExceptionPointers** pointers);
    // Starts the reporter with this process's id, the calling thread's id, the address of the pointers and the
    // dump size, and waits until it sets the event or ends. Returns at once when the reporter is missing, the event
    // cannot be made or the reporter cannot be started.
    static void CreateMiniDump(CrashExceptionPointers* pointers, int large);

    // The hooks. None returns: each ends the process with exit code 1.
    static void SehHandler(int signal, siginfo_t* info, void* context);
    static void PureCallHandler();
    static void TerminateHandler();
    static void UnexpectedHandler();
    static void InvalidParameterHandler(const wchar_t* expression, const wchar_t* function, const wchar_t* file,
                                        unsigned line, std::uintptr_t reserved);
    static void NewHandler();
    static void SigfpeHandler(int signal, siginfo_t* info, void* context);
    static void SigabrtHandler(int signal, siginfo_t* info, void* context);
    static void SigintHandler(int signal, siginfo_t* info, void* context);
    static void SigtermHandler(int signal, siginfo_t* info, void* context);
    static void SigillHandler(int signal, siginfo_t* info, void* context);
    static void SigsegvHandler(int signal, siginfo_t* info, void* context);

private:
    CCrashHandler() = default;
};

#include "qorcore/foundation/CCrashHandler.h"

#include "qorcore/foundation/CrashEvent.h"
#include "qorcore/foundation/CrashText.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

extern char** environ;

std::atomic<int> CCrashHandler::enableCrashHandling{1};
static_assert(std::atomic<int>::is_always_lock_free, "the crash switch must be usable from a signal hook");

namespace {

// One slot per failing thread: two threads may fail at once, each with its own records and reporter.
struct FailureSlot
{
    std::atomic<pid_t> owner {0};
    CrashExceptionRecord record;
    CrashContext context;
    CrashExceptionPointers pointers;
};
constexpr int kSlots = 8;
FailureSlot g_slots[kSlots];

// The events' folder, made when the hooks are installed (making it needs getenv and may need mkdir).
char g_eventFolder[512];
std::mutex g_installLock;

pid_t CurrentThreadId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

// Claims a slot for the calling thread. A thread that fails again while its hook runs ends at once.
FailureSlot* ClaimSlot()
{
    const pid_t self = CurrentThreadId();
    for (auto& slot : g_slots)
        if (slot.owner.load() == self)
            _exit(1);
    for (auto& slot : g_slots) {
        pid_t free = 0;
        if (slot.owner.compare_exchange_strong(free, self)) {
            slot.record = CrashExceptionRecord {};
            slot.context = CrashContext {};
            slot.pointers.ExceptionRecord = &slot.record;
            slot.pointers.ContextRecord = &slot.context;
            return &slot;
        }
    }
    return nullptr;
}

[[noreturn]] void EndWithDump(CrashExceptionPointers* pointers, int large)
{
    if (pointers)
        CCrashHandler::CreateMiniDump(pointers, large);
    _exit(1);
}

// Built pointers for a hook that has no exception of its own; the address is inside the asking hook.
[[noreturn]] __attribute__((noinline)) void EndWithBuiltDump(int large)
{
    CrashExceptionPointers* pointers = nullptr;
    CCrashHandler::GetExceptionPointers(0, &pointers);
    EndWithDump(pointers, large);
}

[[noreturn]] void EndWithSignalDump(int signal, siginfo_t* info, void* context)
{
    FailureSlot* slot = ClaimSlot();
    if (!slot)
        _exit(1);
    if (context)
        CrashFillContext(slot->context, *static_cast<const ucontext_t*>(context));
    slot->record.ExceptionCode = static_cast<std::uint32_t>(signal);
    slot->record.ExceptionFlags = info ? static_cast<std::uint32_t>(info->si_code) : 0;
    const bool fault = signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE;
    slot->record.ExceptionAddress = fault && info ? reinterpret_cast<std::uint64_t>(info->si_addr)
                                                  : slot->context.Rip;
    EndWithDump(&slot->pointers, 1);
}

bool PrepareEventFolder()
{
    std::lock_guard<std::mutex> lock(g_installLock);
    if (g_eventFolder[0])
        return true;
    char folder[sizeof g_eventFolder];
    if (!CrashEvent::PrepareFolder(folder, sizeof folder))
        return false;
    std::memcpy(g_eventFolder, folder, sizeof folder);
    return true;
}

bool CanInstall()
{
    char path[4096];
    return CCrashHandler::enableCrashHandling.load() != 0
        && CCrashHandler::IsFaultHandlerAvailable(path, sizeof path) && PrepareEventFolder();
}

void InstallSignal(int signal, void (*hook)(int, siginfo_t*, void*))
{
    struct sigaction action {};
    action.sa_sigaction = hook;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // A fault inside a fault hook re-enters it (and ends the process) instead of being blocked, which the kernel
    // would answer by killing the process without a word.
    if (signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE)
        action.sa_flags |= SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaction(signal, &action, nullptr);
}

// The calling thread's alternate signal stack, with a guard page below it; released when the thread ends.
class AlternateStack
{
public:
    bool Install()
    {
        if (m_memory)
            return true;
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t size = 64 * 1024 + page;
        void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (memory == MAP_FAILED)
            return false;
        mprotect(memory, page, PROT_NONE);
        stack_t stack {};
        stack.ss_sp = static_cast<char*>(memory) + page;
        stack.ss_size = size - page;
        if (sigaltstack(&stack, nullptr) != 0) {
            munmap(memory, size);
            return false;
        }
        m_memory = memory;
        m_size = size;
        return true;
    }
    ~AlternateStack()
    {
        if (!m_memory)
            return;
        stack_t off {};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        munmap(m_memory, m_size);
    }

private:
    void* m_memory = nullptr;
    std::size_t m_size = 0;
};

} // namespace

void CCrashHandler::SetProcessExceptionHandlers()
{
    if (!CanInstall())
        return;
    // The unhandled-fault road for every thread, then the signals the process treats as fatal.
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE})
        InstallSignal(signal, SehHandler);
    InstallSignal(SIGABRT, SigabrtHandler);
    InstallSignal(SIGINT, SigintHandler);
    InstallSignal(SIGTERM, SigtermHandler);
    std::set_new_handler(NewHandler);
}

void CCrashHandler::SetThreadExceptionHandlers()
{
    if (!CanInstall())
        return;
    static thread_local AlternateStack stack;
    stack.Install();
    std::set_terminate(TerminateHandler);
    InstallSignal(SIGFPE, SigfpeHandler);
    InstallSignal(SIGILL, SigillHandler);
    InstallSignal(SIGSEGV, SigsegvHandler);
    InstallSignal(SIGBUS, SehHandler);
}

void CCrashHandler::DisableCrashHandling()
{
    enableCrashHandling.store(0);
}

int CCrashHandler::IsFaultHandlerAvailable(char* path, std::size_t size)
{
    if (!path || size < 2)
        return 0;
    const ssize_t length = readlink("/proc/self/exe", path, size - 1);
    if (length <= 0)
        return 0;
    path[length] = '\0';
    char* slash = std::strrchr(path, '/');
    if (!slash)
        return 0;
    std::size_t used = static_cast<std::size_t>(slash - path) + 1;
    path[used] = '\0';
    if (!CrashAppend(path, size, used, kReporterFileName))
        return 0;
    struct stat info {};
    return stat(path, &info) == 0 && !S_ISDIR(info.st_mode) ? 1 : 0;
}

__attribute__((noinline)) void CCrashHandler::GetExceptionPointers(unsigned long code,
                                                                   CrashExceptionPointers** pointers)
{
    *pointers = nullptr;
    FailureSlot* slot = ClaimSlot();
    if (!slot)
        return;
    ucontext_t current;
    getcontext(&current);
    CrashFillContext(slot->context, current);
    slot->record.ExceptionCode = static_cast<std::uint32_t>(code);
    slot->record.ExceptionAddress = reinterpret_cast<std::uint64_t>(__builtin_return_address(0));
    *pointers = &slot->pointers;
}

void CCrashHandler::CreateMiniDump(CrashExceptionPointers* pointers, int large)
{
    char reporter[4096];
    if (!IsFaultHandlerAvailable(reporter, sizeof reporter) || !g_eventFolder[0])
        return;

    const long processId = getpid();
    const long threadId = CurrentThreadId();
    char processArg[32], threadArg[32], pointersArg[48], sizeArg[24];
    std::size_t n = 0;
    CrashAppend(processArg, sizeof processArg, n, "ProcessID=");
    CrashAppendDecimal(processArg, sizeof processArg, n, processId);
    n = 0;
    CrashAppend(threadArg, sizeof threadArg, n, "ThreadID=");
    CrashAppendDecimal(threadArg, sizeof threadArg, n, threadId);
    n = 0;
    CrashAppend(pointersArg, sizeof pointersArg, n, "ExceptionPointers=");
    CrashAppendDecimal(pointersArg, sizeof pointersArg, n, reinterpret_cast<std::intptr_t>(pointers));
    n = 0;
    CrashAppend(sizeArg, sizeof sizeArg, n, large ? "FileSize=Large" : "FileSize=Small");
    char* argv[] = {reporter, processArg, threadArg, pointersArg, sizeArg, nullptr};

    char eventPath[600];
    if (!CrashEvent::FormatPath(eventPath, sizeof eventPath, g_eventFolder, processId, threadId))
        return;
    const int event = CrashEvent::Create(eventPath);
    if (event < 0)
        return;

    // The reporter must be allowed to read this process before it starts: the child waits on a pipe until the
    // parent has named it as its tracer.
    int go[2];
    if (pipe2(go, O_CLOEXEC) != 0) {
        CrashEvent::Remove(event, eventPath);
        return;
    }
    // A raw clone runs no fork handlers, which could take locks held by the code that failed.
    const long child = syscall(SYS_clone, SIGCHLD, nullptr, nullptr, nullptr, nullptr);
    if (child == 0) {
        close(go[1]);   // so that a parent gone before writing reads as the end of the pipe
        char ready;
        while (read(go[0], &ready, 1) < 0 && errno == EINTR) {
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);   // the failing signal is blocked in this handler
        syscall(SYS_close_range, 3U, ~0U, 0U);   // no inherited handles
        execve(reporter, argv, environ);
        _exit(127);
    }
    if (child > 0) {
        prctl(PR_SET_PTRACER, static_cast<unsigned long>(child), 0, 0, 0);
        const char ready = 1;
        (void)!write(go[1], &ready, 1);
    }
    close(go[0]);
    close(go[1]);
    if (child > 0)
        CrashEvent::WaitForEventOrEnd(event, static_cast<pid_t>(child));
    CrashEvent::Remove(event, eventPath);
}

void CCrashHandler::SehHandler(int signal, siginfo_t* info, void* context)
{
    EndWithSignalDump(signal, info, context);
}

void CCrashHandler::PureCallHandler()
{
    EndWithBuiltDump(1);
}

void CCrashHandler::TerminateHandler()
{
    EndWithBuiltDump(1);
}

void CCrashHandler::UnexpectedHandler()
{
    EndWithBuiltDump(1);
}

void CCrashHandler::InvalidParameterHandler(const wchar_t*, const wchar_t*, const wchar_t*, unsigned, std::uintptr_t)
{
    EndWithBuiltDump(1);
}

void CCrashHandler::NewHandler()
{
    // Little memory is left: the reporter writes the small dump.
    EndWithBuiltDump(0);
}

void CCrashHandler::SigfpeHandler(int signal, siginfo_t* info, void* context)
{
    EndWithSignalDump(signal, info, context);
}

void CCrashHandler::SigabrtHandler(int signal, siginfo_t* info, void* context)
{
    EndWithSignalDump(signal, info, context);
}

void CCrashHandler::SigintHandler(int signal, siginfo_t* info, void* context)
{
    EndWithSignalDump(signal, info, context);
}

void CCrashHandler::SigtermHandler(int signal, siginfo_t* info, void* context)
{
    EndWithSignalDump(signal, info, context);
}

void CCrashHandler::SigillHandler(int signal, siginfo_t* info, void* context)
{
    EndWithSignalDump(signal, info, context);
}

void CCrashHandler::SigsegvHandler(int signal, siginfo_t* info, void* context)
{
    EndWithSignalDump(signal, info, context);
}

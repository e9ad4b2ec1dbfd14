#include "qorcore/ui/DCrashTest.h"

#include "qorcore/foundation/CCrashHandler.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cfenv>
#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <thread>
#include <vector>
#include <xmmintrin.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__clang__)
#define QOR_CRASH_TEST_OPAQUE __attribute__((noinline, optnone))
#else
#define QOR_CRASH_TEST_OPAQUE __attribute__((noipa))
#endif

// Outside an anonymous namespace: the compiler cannot assume it knows every class derived from the base.
namespace crash_test_detail {
struct PureBase;
// The object under construction, reached through a pointer the compiler cannot follow, so that the call through
// it is really made (a call it could see through would be dropped as undefined).
PureBase* volatile g_underConstruction = nullptr;
QOR_CRASH_TEST_OPAQUE void CallPureOf(PureBase* object);

struct PureBase
{
    QOR_CRASH_TEST_OPAQUE PureBase()
    {
        g_underConstruction = this;
        CallPureOf(g_underConstruction); // only the base part exists: the call lands on the pure function
    }
    virtual ~PureBase() = default;
    virtual void Pure() = 0;
};
struct PureDerived : PureBase
{
    void Pure() override {}
};
void CallPureOf(PureBase* object)
{
    object->Pure();
}

} // namespace crash_test_detail

namespace {
extern "C" void* __memset_chk(void* destination, int value, std::size_t size, std::size_t destinationSize);

void Throw13()
{
    throw 13;
}
// An exception leaving a function that promised none: the runtime's "unexpected" road, which ends in terminate.
void BreakPromise() noexcept
{
    void (*volatile thrower)() = Throw13;
    thrower();
}

void RaiseInThisThread(int signal)
{
    syscall(SYS_tgkill, getpid(), syscall(SYS_gettid), signal);
}
} // namespace

DCrashTest::DCrashTest(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DCrashTest"));
    setWindowTitle(QStringLiteral("Crash Test"));
    auto* layout = new QVBoxLayout(this);
    for (int type = SehException; type <= CppTypedException; ++type) {
        auto* button = new QPushButton(ButtonText(static_cast<CrashType>(type)), this);
        button->setObjectName(QString::number(IDC_FIRST_CRASH_BUTTON + type - 1));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this,
                [this, type] { OnUserSelectedCrashType(static_cast<CrashType>(type)); });
        layout->addWidget(button);
    }
    auto* group = new QGroupBox(QStringLiteral("Thread Mode"), this);
    auto* groupLayout = new QVBoxLayout(group);
    m_mainThread = new QRadioButton(QStringLiteral("Crash in Main Thread"), group);
    m_mainThread->setObjectName(QString::number(IDC_MAIN_THREAD));
    m_workerThread = new QRadioButton(QStringLiteral("Crash in Worker Thread"), group);
    m_workerThread->setObjectName(QString::number(IDC_WORKER_THREAD));
    groupLayout->addWidget(m_mainThread);
    groupLayout->addWidget(m_workerThread);
    layout->addWidget(group);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(cancel);
}

QString DCrashTest::ButtonText(CrashType type)
{
    static const char* const texts[] = { "SEH exception",
                                         "terminate",
                                         "unexpected",
                                         "pure virtual method call",
                                         "invalid parameter",
                                         "new operator fault",
                                         "SIGABRT",
                                         "SIGFPE",
                                         "SIGILL",
                                         "SIGINT",
                                         "SIGSEGV",
                                         "SIGTERM",
                                         "RaiseException",
                                         "CPP typed exception" };
    if (type < SehException || type > CppTypedException)
        return {};
    return QString::fromLatin1(texts[type - 1]);
}

void DCrashTest::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

void DCrashTest::OnInitDialog()
{
    if (m_threadMode == NoThreadMode)
        m_threadMode = MainThread;
    m_mainThread->setChecked(m_threadMode == MainThread);
    m_workerThread->setChecked(m_threadMode != MainThread);
    m_crashType = None;
}

void DCrashTest::OnUserSelectedCrashType(CrashType type)
{
    m_crashType = type;
    m_threadMode = m_mainThread->isChecked() ? MainThread : WorkerThread;
    done(QDialog::Accepted);
}

void DCrashTest::DoTest(CrashType type, ThreadMode mode)
{
    if (type == None)
        return;
    if (mode == MainThread)
        DoTestInternal(type);
    else if (mode == WorkerThread)
        // The worker fails, which ends the process, or (type 8) simply ends; either way the caller waits for it,
        // so that no thread outlives the call.
        std::thread(&DCrashTest::_CrashWorker, type).join();
}

void DCrashTest::_CrashWorker(CrashType type)
{
    CCrashHandler::SetThreadExceptionHandlers();
    DoTestInternal(type);
}

void DCrashTest::DoTestInternal(CrashType type)
{
    switch (type) {
    case SehException: {
        volatile int* volatile nowhere = nullptr;
        *nowhere = 0;
        break;
    }
    case Terminate: std::terminate();
    case Unexpected: BreakPromise(); break;
    case PureVirtualCall: {
        crash_test_detail::PureDerived object;
        break;
    }
    case InvalidParameter: {
        // The C library's formatted print with no format. This C library answers that with an error code instead
        // of failing, so the test goes on to a call whose parameter the library's own checks refuse: a fill
        // larger than its buffer, which ends in abort.
        const char* volatile format = nullptr;
        int (*volatile print)(const char*, ...) = std::printf;
        print(format);
        char buffer[4];
        void* (*volatile fill)(void*, int, std::size_t, std::size_t) = __memset_chk;
        fill(buffer, 0, sizeof buffer + 4, sizeof buffer);
        break;
    }
    case NewOperatorFault: {
        std::vector<char*> blocks;
        for (;;)
            blocks.push_back(new char[2147483644]);
    }
    case SigAbrt: std::abort();
    case SigFpe:
        // Unmasks invalid operation, denormal, divide by zero, overflow and underflow for this thread; a later
        // floating-point fault in it raises SIGFPE.
        std::feclearexcept(FE_ALL_EXCEPT);
        feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW);
        _mm_setcsr(
            _mm_getcsr()
            & ~(_MM_MASK_INVALID | _MM_MASK_DENORM | _MM_MASK_DIV_ZERO | _MM_MASK_OVERFLOW | _MM_MASK_UNDERFLOW));
        break;
    case SigIll: RaiseInThisThread(SIGILL); break;
    case SigInt: RaiseInThisThread(SIGINT); break;
    case SigSegv: RaiseInThisThread(SIGSEGV); break;
    case SigTerm: RaiseInThisThread(SIGTERM); break;
    case RaiseException:
        // A bus error stands for an exception of the system's own: it has no signal hook of the runtime's and
        // reaches the unhandled-fault hook.
        RaiseInThisThread(SIGBUS);
        break;
    case CppTypedException: throw 13;
    default: break;
    }
}

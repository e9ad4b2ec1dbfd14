// A child process that fails in each way the hooks cover must leave a dump of itself, written by the reporter
// beside this test program, and end with exit code 1.
#include "DumpParser.h"
#include "qorcore/foundation/CCrashHandler.h"
#include "qorcore/foundation/CrashEvent.h"
#include "qorcore/foundation/CrashText.h"
#include "qorcore/ui/CrashTest.h"
#include "qorcore/ui/DCrashTest.h"
#include "platform/Prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// What every failing child does first: hooks of the process and of its main thread, and no display, so that the
// reporter writes the dump and ends without asking anyone.
void PrepareFailingChild()
{
    // The reporter inherits this environment, and its HasDisplay looks at exactly these three
    // variables.
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    CCrashHandler::SetProcessExceptionHandlers();
    CCrashHandler::SetThreadExceptionHandlers();
}

// A failure that did not end the process within this time is a test failure, not a hang.
[[noreturn]] void WaitForTheEnd()
{
    std::this_thread::sleep_for(std::chrono::seconds(20));
    // Code 2 keeps "the failure did not end the process" apart from the hooks' exit code 1.
    _exit(2);
}

// Keeps the failing child's dumps in a folder of the test's own. The death-test child runs the fixture again and
// must use the parent's folder, which it finds in the environment it inherited.
class DumpFolder
{
public:
    // TMPDIR is saved before the body overwrites it, so that the destructor can put it back.
    DumpFolder() : m_saved(qgetenv("TMPDIR"))
    {
        // The process that finds the variable unset makes the folder and owns it. The re-executed
        // death-test child finds it set and leaves both folder and environment alone.
        m_owner = qEnvironmentVariableIsEmpty(kVariable);
        if (m_owner) {
            m_temp = std::make_unique<QTemporaryDir>();
            qputenv(kVariable, QFile::encodeName(m_temp->path()));
            qputenv("TMPDIR", QFile::encodeName(m_temp->path()));
        }
        m_path = QFile::decodeName(qgetenv(kVariable));
    }
    ~DumpFolder()
    {
        if (!m_owner)
            return;
        // Unset so that the next test makes a fresh folder; the temporary directory itself goes
        // with m_temp.
        qunsetenv(kVariable);
        qputenv("TMPDIR", m_saved);
    }
    // Follows the naming rule of OstrelReport::DiagnosticFolder and has to change together with
    // it.
    QString Folder() const { return m_path + QStringLiteral("/Quorvane-%1").arg(geteuid()); }
    // The pattern leaves out the reporter's ".dump-<pid>.part" working file, so an unfinished dump
    // is not counted.
    QStringList Dumps() const { return QDir(Folder()).entryList({ QStringLiteral("*.dmp") }, QDir::Files); }
    QByteArray OnlyDump() const
    {
        const QStringList dumps = Dumps();
        // Several dumps give an empty result just as none does, so that a test does not judge
        // whichever happens to come first.
        if (dumps.size() != 1)
            return {};
        QFile file(Folder() + QLatin1Char('/') + dumps.first());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    static constexpr const char* kVariable = "QOR_CRASH_TEST_DUMPS";
    std::unique_ptr<QTemporaryDir> m_temp;
    bool m_owner = false;
    QString m_path;
    QByteArray m_saved;
};

// One row of the table below: the failure to cause, the thread to cause it in, and what the dump
// must then say.
struct FailureCase
{
    const char* name;
    DCrashTest::CrashType type;
    DCrashTest::ThreadMode mode;
    std::uint32_t exceptionCode; // the signal, or 0 for a failure that raised none
    // Expects a normal dump with a plain memory list instead of full memory; the failed
    // allocations are the rows that set it.
    bool small;
};

// Test names and listings show the case by its name, so CTest's names stay the same from build to build.
void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

// Runs in the child and does not return: either the failure ends the process or WaitForTheEnd
// does.
void Fail(const FailureCase& failure)
{
    if (failure.type == DCrashTest::NewOperatorFault) {
        // Leave room for the reporter, which starts from this process with the same limit, but none for 2 GB.
        rlimit limit{};
        // Read first because setrlimit takes both values, and the hard limit is to stay as it is.
        getrlimit(RLIMIT_AS, &limit);
        QFile status(QStringLiteral("/proc/self/status"));
        status.open(QIODevice::ReadOnly);
        const QRegularExpression vmSize(QStringLiteral("VmSize:\\s+(\\d+) kB"));
        const auto match = vmSize.match(QString::fromLatin1(status.readAll()));
        // Allows 1 GB on top of the present size. VmSize is in kB, so 500000 kB gives (500000 +
        // 1048576) * 1024 = 1585741824 bytes.
        limit.rlim_cur = (match.captured(1).toULongLong() + 1024 * 1024) * 1024;
        setrlimit(RLIMIT_AS, &limit);
    }
    // An exception that no handler catches ends in terminate; the noexcept frame keeps the test framework's own
    // handler from catching it first.
    [&]() noexcept { DCrashTest::DoTest(failure.type, failure.mode); }();
    // For this type DoTest just unmasks the floating-point fault in the thread it runs in; the
    // division here then raises it. The volatile operands keep the compiler from working out the
    // quotient beforehand.
    if (failure.type == DCrashTest::SigFpe) {
        volatile double zero = 0.0;
        volatile double quotient = 1.0 / zero;
        (void)quotient;
    }
    WaitForTheEnd();
}

// The fixture's folder exists before the child starts, so the child, which builds the fixture
// anew, finds the variable in its environment.
class FailingChild : public ::testing::TestWithParam<FailureCase>
{
protected:
    // In this style the child is a fresh run of the program up to the death test, not a mere fork
    // that carries over the parent's state.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    DumpFolder dumps;
};

TEST_P(FailingChild, LeavesADumpNamingTheFailingThreadAndExitsWithOne)
{
    const FailureCase failure = GetParam();
    // The block runs in the child and the checks after it in the parent. The reporter gives the
    // dump its final name before it releases the child, so the file is complete by then. A death
    // by signal would not count as an exit with 1.
    EXPECT_EXIT(
        {
            PrepareFailingChild();
            Fail(failure);
        },
        ::testing::ExitedWithCode(1), "");

    const QStringList names = dumps.Dumps();
    ASSERT_EQ(names.size(), 1) << dumps.Folder().toStdString();
    // The pattern follows DumpFileName: the program's name has no extension to lose, and the four
    // hex digits are upper case.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ostrel_tests-[0-9A-F]{4}\\.dmp$")).match(names.first()).hasMatch())
        << names.first().toStdString();
    struct stat folder
    {};
    ASSERT_EQ(stat(QFile::encodeName(dumps.Folder()).constData(), &folder), 0);
    // The mask drops the file-type bits that st_mode also carries.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    const QByteArray bytes = dumps.OnlyDump();
    const ParsedDump dump = dumptest::Parse(bytes);
    ASSERT_TRUE(dump.ok) << dump.error.toStdString();
    EXPECT_EQ(dump.signature, 0x504D444Du);
    EXPECT_EQ(dump.processorArchitecture, 9); // x86-64
    EXPECT_EQ(dump.platformId, 0x8201u);      // Linux
    // The full-memory data closes the file; the failing thread's stack is in the dumped memory either way.
    if (!failure.small) {
        // A file cut short, or one with bytes after the memory data, would fail this comparison.
        EXPECT_EQ(dump.memory64End, static_cast<std::uint64_t>(bytes.size()));
    }
    EXPECT_TRUE(dump.HasMemoryAt(dump.exceptionStackPointer)) << std::hex << dump.exceptionStackPointer;
    // The format's version is the low half; the high half is left to the program that writes the
    // dump.
    EXPECT_EQ(dump.version & 0xFFFF, 0xA793u);
    // The header takes 32 bytes and the stream directory follows it directly.
    EXPECT_EQ(dump.directoryRva, 32u);
    EXPECT_EQ(dump.flags, failure.small ? 0u : 2u);
    // Stream 5 is the memory list of a normal dump, stream 9 the 64-bit list of a full-memory
    // dump.
    EXPECT_TRUE(dump.streams.count(failure.small ? 5 : 9));
    for (std::uint32_t stream : { 3u, 4u, 7u, 15u })
        EXPECT_TRUE(dump.streams.count(stream)) << "stream " << stream;

    ASSERT_TRUE(dump.hasException);
    EXPECT_EQ(dump.exceptionCode, failure.exceptionCode);
    // Has to stop the test here, because at() on the next line throws for a thread that is
    // missing.
    ASSERT_TRUE(dump.threadContextRva.count(dump.exceptionThread)) << "the failing thread is not in the thread list";
    // The exception and the thread's entry must share one context, so that a reader sees the same
    // registers by either route.
    EXPECT_EQ(dump.exceptionContextRva, dump.threadContextRva.at(dump.exceptionThread));
    // The main thread's id is the process id; a worker's is not.
    if (failure.mode == DCrashTest::MainThread)
        EXPECT_EQ(dump.exceptionThread, dump.processId);
    else
        EXPECT_NE(dump.exceptionThread, dump.processId);
    // The program's file is mapped in several pieces but must be listed as a single module.
    EXPECT_TRUE(dump.modules.filter(QStringLiteral("/ostrel_tests")).size() == 1);
}

// Code 0 marks failures that reach the hooks without a signal, such as terminate or a pure virtual
// call. The order matters: the lldb test below takes row 14, WorkerWritesToAddressZero, by its
// index.
const FailureCase kFailures[] = {
    { "WriteToAddressZero", DCrashTest::SehException, DCrashTest::MainThread, SIGSEGV, false },
    { "Terminate", DCrashTest::Terminate, DCrashTest::MainThread, 0, false },
    { "ExceptionThroughNoexcept", DCrashTest::Unexpected, DCrashTest::MainThread, 0, false },
    { "PureVirtualCall", DCrashTest::PureVirtualCall, DCrashTest::MainThread, 0, false },
    { "InvalidParameter", DCrashTest::InvalidParameter, DCrashTest::MainThread, SIGABRT, false },
    { "FailedAllocation", DCrashTest::NewOperatorFault, DCrashTest::MainThread, 0, true },
    { "Abort", DCrashTest::SigAbrt, DCrashTest::MainThread, SIGABRT, false },
    { "FloatingPointFault", DCrashTest::SigFpe, DCrashTest::MainThread, SIGFPE, false },
    { "Sigill", DCrashTest::SigIll, DCrashTest::MainThread, SIGILL, false },
    { "Sigint", DCrashTest::SigInt, DCrashTest::MainThread, SIGINT, false },
    { "Sigsegv", DCrashTest::SigSegv, DCrashTest::MainThread, SIGSEGV, false },
    { "Sigterm", DCrashTest::SigTerm, DCrashTest::MainThread, SIGTERM, false },
    { "SystemException", DCrashTest::RaiseException, DCrashTest::MainThread, SIGBUS, false },
    { "UncaughtTypedException", DCrashTest::CppTypedException, DCrashTest::MainThread, 0, false },
    { "WorkerWritesToAddressZero", DCrashTest::SehException, DCrashTest::WorkerThread, SIGSEGV, false },
    { "WorkerUncaughtException", DCrashTest::CppTypedException, DCrashTest::WorkerThread, 0, false },
    { "WorkerFailedAllocation", DCrashTest::NewOperatorFault, DCrashTest::WorkerThread, 0, true },
};
// GoogleTest accepts just letters, digits and underscores in these names and wants them unique,
// which new rows must respect.
INSTANTIATE_TEST_SUITE_P(EachWay, FailingChild, ::testing::ValuesIn(kFailures),
                         [](const auto& test) { return std::string(test.param.name); });

// A reader of the standard layout opens the dump and stops in the thread that failed.
TEST(CrashDumpReader, LldbShowsTheFailingWorkerThread)
{
    const QString lldb = QStandardPaths::findExecutable(QStringLiteral("lldb"));
    if (lldb.isEmpty())
        GTEST_SKIP() << "lldb is not installed";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DumpFolder dumps;
    EXPECT_EXIT(
        {
            PrepareFailingChild();
            Fail(kFailures[14]);
        },
        ::testing::ExitedWithCode(1), "");
    // Parsed first because the thread id found here is what lldb's output is searched for.
    const ParsedDump dump = dumptest::Parse(dumps.OnlyDump());
    ASSERT_TRUE(dump.ok);

    QProcess reader;
    // Batch mode makes lldb end after its commands, and leaving out the init file keeps the user's
    // own settings from changing the output.
    reader.start(lldb, { QStringLiteral("--batch"), QStringLiteral("--no-lldbinit"), QStringLiteral("-c"),
                         dumps.Folder() + QLatin1Char('/') + dumps.Dumps().first(), QStringLiteral("-o"),
                         QStringLiteral("thread list") });
    ASSERT_TRUE(reader.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(reader.readAllStandardOutput());
    // lldb marks the selected thread with an asterisk. The multiline option lets the caret match
    // at the start of any line, as the failing thread need not be listed first.
    const QRegularExpression selected(
        QStringLiteral("^\\* thread #\\d+: tid = %1,.*stop reason = signal SIGSEGV").arg(dump.exceptionThread),
        QRegularExpression::MultilineOption);
    EXPECT_TRUE(selected.match(output).hasMatch()) << output.toStdString();
    // The frame shown must be the function that failed, which holds only if the dump carries the
    // registers of the fault itself and not those inside the hook.
    EXPECT_TRUE(output.contains(QStringLiteral("DoTestInternal"))) << output.toStdString();
}

// The counterpart of FailingChild for tests without a parameter; it sets up the dump folder and
// death-test style in the same way.
class CrashHooks : public ::testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    DumpFolder dumps;
};

TEST_F(CrashHooks, SwitchedOffBeforeInstallingLeavesFailuresToTheSystem)
{
    // With the hooks switched off first, installing them has no effect: the child dies of the
    // signal itself instead of exiting with 1.
    EXPECT_EXIT(
        {
            CCrashHandler::DisableCrashHandling();
            PrepareFailingChild();
            DCrashTest::DoTestInternal(DCrashTest::SehException);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    EXPECT_TRUE(dumps.Dumps().isEmpty());
}

TEST_F(CrashHooks, SwitchingOffAfterInstallingKeepsTheHooks)
{
    // The reverse order of the test before: hooks already in place still catch the abort, and exit
    // code 1 shows it.
    EXPECT_EXIT(
        {
            PrepareFailingChild();
            CCrashHandler::DisableCrashHandling();
            DCrashTest::DoTestInternal(DCrashTest::SigAbrt);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(dumps.Dumps().size(), 1);
}

TEST_F(CrashHooks, CrashTestCommandFaultsOnlyWithTheSwitch)
{
    // The exit codes tell the steps apart: 3 means that the refusal was not shown exactly once
    // with the expected text, 4 that the enabled command came back without a fault. The raw
    // pointer is kept because Install takes over the object, and the child still has to look at
    // what was shown.
    EXPECT_EXIT(
        {
            PrepareFailingChild();
            auto* prompts = new ScriptedPrompts;
            QorPrompts::Install(std::unique_ptr<QorPrompts>(prompts));
            CrashTest::GenerateCrashDump(false, QStringLiteral("Tarvix"));
            if (prompts->shown().size() != 1
                || prompts->shown().front().text != QLatin1String(CrashTest::kNotEnabledText))
                _exit(3);
            CrashTest::GenerateCrashDump(true, QStringLiteral("Tarvix"));
            _exit(4);
        },
        ::testing::ExitedWithCode(1), "");
    const ParsedDump dump = dumptest::Parse(dumps.OnlyDump());
    ASSERT_TRUE(dump.ok);
    // Shows that the child ended through the fault, since exit code 1 alone does not name the
    // cause.
    EXPECT_EQ(dump.exceptionCode, static_cast<std::uint32_t>(SIGSEGV));
}

// The threads of this process now.
int ThreadCount()
{
    // Linux keeps one directory per thread here, so the number of entries is the number of
    // threads.
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

TEST_F(CrashHooks, FloatingPointUnmaskingInAWorkerEndsTheWorkerQuietly)
{
    // Unmasking holds just for the thread that does it, so it goes away with the worker, and
    // dividing in the main thread yields infinity, which is greater than zero. The two DoTest
    // calls in between, one without a failure type and one without a thread mode, must do nothing.
    // Code 0 needs all of this to hold; 3 and 2 name the step that did not.
    EXPECT_EXIT(
        {
            PrepareFailingChild();
            const int threads = ThreadCount();
            DCrashTest::DoTest(DCrashTest::SigFpe, DCrashTest::WorkerThread);
            if (ThreadCount() != threads)
                _exit(3); // the worker outlived the call
            DCrashTest::DoTest(DCrashTest::None, DCrashTest::MainThread);
            DCrashTest::DoTest(DCrashTest::SehException, DCrashTest::NoThreadMode);
            volatile double zero = 0.0;
            volatile double quotient = 1.0 / zero; // masked in this thread: no fault
            _exit(quotient > 0 ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(dumps.Dumps().isEmpty());
}

// Runs in the child; code 2 is reached only if both threads come back from their faults.
void FailInTwoThreadsAtOnce()
{
    PrepareFailingChild();
    std::atomic<int> ready{ 0 };
    auto fail = [&ready] {
        // Hooks are installed per thread, so each worker needs its own besides those of the main
        // thread.
        CCrashHandler::SetThreadExceptionHandlers();
        ++ready;
        // Both threads spin until the other is ready, which brings the two faults as close
        // together as possible.
        while (ready.load() < 2) {}
        DCrashTest::DoTestInternal(DCrashTest::SehException);
    };
    std::thread first(fail);
    std::thread second(fail);
    first.join();
    second.join();
    _exit(2);
}

TEST_F(CrashHooks, TwoThreadsFailingAtOnceEachStartTheirOwnReporter)
{
    EXPECT_EXIT(FailInTwoThreadsAtOnce(), ::testing::ExitedWithCode(1), "");
    // The first dump written releases its thread, which ends the process; the other reporter may be too late.
    const QStringList written = dumps.Dumps();
    // One or two dumps are both right, depending on how far the second reporter got before the
    // process ended.
    ASSERT_GE(written.size(), 1);
    for (const QString& name : written) {
        QFile file(dumps.Folder() + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Whichever reporter finished, its dump must be whole: an interrupted one stays under its
        // working name and is not listed.
        const ParsedDump dump = dumptest::Parse(file.readAll());
        ASSERT_TRUE(dump.ok) << dump.error.toStdString();
        EXPECT_EQ(dump.exceptionCode, static_cast<std::uint32_t>(SIGSEGV));
        EXPECT_NE(dump.exceptionThread, dump.processId);
    }
}

// Volatile, so that the compiler cannot take it for constantly false and treat the recursion as
// endless.
volatile bool g_stopRecursing = false;

__attribute__((noinline)) int Recurse(int depth)
{
    // Each call uses up at least 1 KB of stack, and volatile keeps the array from being optimised
    // away.
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (g_stopRecursing)
        return frame[0];
    // Adding to the result after the call keeps this from being a tail call, which could be turned
    // into a loop that uses no stack.
    return Recurse(depth + 1) + frame[0];
}

TEST_F(CrashHooks, StackOverflowInAWorkerRunsTheHookOnItsAlternateStack)
{
    EXPECT_EXIT(
        {
            PrepareFailingChild();
            std::thread([] {
                // An overflowed stack has no room left for a signal handler. An alternate stack
                // belongs to one thread, so the hooks must be installed inside the worker and not
                // by the code that starts it.
                CCrashHandler::SetThreadExceptionHandlers();
                Recurse(0);
            }).join();
            _exit(2);
        },
        ::testing::ExitedWithCode(1), "");
    const ParsedDump dump = dumptest::Parse(dumps.OnlyDump());
    ASSERT_TRUE(dump.ok);
    EXPECT_EQ(dump.exceptionCode, static_cast<std::uint32_t>(SIGSEGV));
    EXPECT_NE(dump.exceptionThread, dump.processId);
}

// Run only as children of the tests below, from a copy of this program in a folder of its own.
TEST(CrashChild, DISABLED_FaultWithHooksInstalled)
{
    char path[PATH_MAX];
    // The parent looks for this line in the output. It is flushed because the fault ends the
    // process without emptying the output buffer.
    std::printf("reporter available: %d\n", CCrashHandler::IsFaultHandlerAvailable(path, sizeof path));
    std::fflush(stdout);
    PrepareFailingChild();
    DCrashTest::DoTestInternal(DCrashTest::SehException);
}

TEST(CrashChild, DISABLED_ReporterVanishesBeforeTheFault)
{
    // The hooks go in while the reporter is still there; it is deleted afterwards, so what is
    // tested is the moment of the fault. Running this outside a copied folder would delete the
    // real reporter.
    PrepareFailingChild();
    char path[PATH_MAX];
    if (!CCrashHandler::IsFaultHandlerAvailable(path, sizeof path) || unlink(path) != 0)
        _exit(3);
    DCrashTest::DoTestInternal(DCrashTest::SehException);
}

// Runs one of the children above from a copy of this program, with or without a reporter beside it.
// reporterScript: the reporter is a shell script with that body instead of the real one.
QProcess::ExitStatus RunCopiedChild(const char* test, bool withReporter, int& exitCode, QByteArray& output,
                                    const QByteArray& reporterScript = {})
{
    // A new folder for each call, removed on return, so that the reporter can be left out,
    // replaced or deleted without touching the real one.
    QTemporaryDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/../crash-copy-XXXXXX"));
    const QString copy = folder.path() + QStringLiteral("/ostrel_tests");
    const QString reporter = folder.path() + QStringLiteral("/Ostrel64");
    QFile::copy(QCoreApplication::applicationFilePath(), copy);
    if (withReporter && reporterScript.isEmpty())
        QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/Ostrel64"), reporter);
    if (withReporter && !reporterScript.isEmpty()) {
        QFile script(reporter);
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\n" + reporterScript);
        // Closing writes out the script, and Linux refuses to run a file that is still open for
        // writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QProcess child;
    // The rest of the environment is passed on, TMPDIR and the dump-folder variable included, so a
    // copied child's dumps land in the calling test's folder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    child.setProcessEnvironment(environment);
    // GoogleTest skips tests named DISABLED_ without the first switch; the filter then picks the
    // one wanted.
    child.start(copy, { QStringLiteral("--gtest_also_run_disabled_tests"),
                        QStringLiteral("--gtest_filter=CrashChild.%1").arg(QLatin1String(test)) });
    child.waitForFinished(60000);
    // The code means something only after a normal exit, so callers check the returned status as
    // well.
    exitCode = child.exitCode();
    output = child.readAllStandardOutput();
    return child.exitStatus();
}

TEST_F(CrashHooks, NoReporterBesideTheExecutableMeansNoHooks)
{
    int exitCode = 0;
    QByteArray output;
    // Without a reporter the fault must stay an ordinary crash, which Qt reports as CrashExit.
    EXPECT_EQ(RunCopiedChild("DISABLED_FaultWithHooksInstalled", false, exitCode, output), QProcess::CrashExit);
    EXPECT_TRUE(output.contains("reporter available: 0")) << output.toStdString();
    EXPECT_TRUE(dumps.Dumps().isEmpty());
}

TEST_F(CrashHooks, ReporterGetsTheFourArgumentsAndItsEndReleasesTheProcess)
{
    // A reporter that only writes down its arguments and ends without setting the event.
    const QString record = dumps.Folder() + QStringLiteral(".arguments");
    int exitCode = 0;
    QByteArray output;
    // Writes one line per argument, beginning with the script's own path, so four arguments make
    // five lines.
    const QByteArray script =
        "for a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > '" + QFile::encodeName(record) + "'\n";
    EXPECT_EQ(RunCopiedChild("DISABLED_FaultWithHooksInstalled", true, exitCode, output, script), QProcess::NormalExit);
    // Nobody set the event, so the end of the reporter alone must have let the process go on to
    // its exit.
    EXPECT_EQ(exitCode, 1);
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList arguments = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Stops the test before the lines below index into a list that is too short.
    ASSERT_EQ(arguments.size(), 5) << arguments.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(arguments[0].endsWith(QStringLiteral("/Ostrel64")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ProcessID=[1-9]\\d*$")).match(arguments[1]).hasMatch());
    // The failing thread is the main thread here: its id is the process id.
    EXPECT_EQ(arguments[2].mid(9), arguments[1].mid(10));
    EXPECT_TRUE(arguments[2].startsWith(QStringLiteral("ThreadID=")));
    // The address is passed as a signed decimal, so one with its top bit set would begin with a
    // minus sign; zero is not accepted.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ExceptionPointers=-?[1-9]\\d*$")).match(arguments[3]).hasMatch());
    EXPECT_EQ(arguments[4], QStringLiteral("FileSize=Large"));
}

TEST_F(CrashHooks, ReporterVanishedAtTheFaultStillEndsWithOneAndNoDump)
{
    // The reporter is looked for again when the failure happens.
    int exitCode = 0;
    QByteArray output;
    // A normal exit with 1 shows that the hook still ran; code 3 would mean that the child could
    // not remove the reporter.
    EXPECT_EQ(RunCopiedChild("DISABLED_ReporterVanishesBeforeTheFault", true, exitCode, output), QProcess::NormalExit);
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(dumps.Dumps().isEmpty());
}

TEST(CrashHandlerPaths, ReporterIsLookedForBesideTheMainExecutable)
{
    char path[PATH_MAX];
    ASSERT_EQ(CCrashHandler::IsFaultHandlerAvailable(path, sizeof path), 1);
    EXPECT_EQ(QString::fromLocal8Bit(path), QCoreApplication::applicationDirPath() + QStringLiteral("/Ostrel64"));
    // A path that does not fit must be reported as no reporter, not cut short and used.
    char tooSmall[8];
    EXPECT_EQ(CCrashHandler::IsFaultHandlerAvailable(tooSmall, sizeof tooSmall), 0);
}

TEST(CrashText, SignedDecimalsOfPointerWidth)
{
    // LLONG_MIN is the hard case, because its positive counterpart does not fit in a long long.
    // The last row is a 32-bit value that must keep its sign when widened.
    const struct
    {
        long long value;
        const char* text;
    } cases[] = { { 0, "0" },
                  { 42, "42" },
                  { -1, "-1" },
                  { LLONG_MIN, "-9223372036854775808" },
                  { LLONG_MAX, "9223372036854775807" },
                  { static_cast<std::int32_t>(0x80000000u), "-2147483648" } };
    for (const auto& c : cases) {
        char buffer[32];
        std::size_t length = 0;
        ASSERT_TRUE(CrashAppendDecimal(buffer, sizeof buffer, length, c.value));
        EXPECT_STREQ(buffer, c.text);
    }
    // Five digits cannot fit into four bytes, so the call has to refuse.
    char small[4];
    std::size_t length = 0;
    EXPECT_FALSE(CrashAppendDecimal(small, sizeof small, length, 12345));
}

TEST(CrashEventTest, SetReleasesTheWaiterAndIsAutoReset)
{
    // The path buffer is larger than the folder buffer, which leaves room for the event's file
    // name after the longest folder.
    char folder[512], path[600];
    ASSERT_TRUE(CrashEvent::PrepareFolder(folder, sizeof folder));
    struct stat info
    {};
    ASSERT_EQ(stat(folder, &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The kernel's thread id, which is the number the event's name carries; a pthread handle would
    // not match it.
    const long thread = syscall(SYS_gettid);
    ASSERT_TRUE(CrashEvent::FormatPath(path, sizeof path, folder, getpid(), thread));
    EXPECT_TRUE(QString::fromLocal8Bit(path).endsWith(QStringLiteral("/Ostrel-Event-%1-%2").arg(getpid()).arg(thread)));
    EXPECT_FALSE(CrashEvent::Set(getpid(), thread)); // nobody waits yet

    const int event = CrashEvent::Create(path);
    ASSERT_GE(event, 0);
    // A child that lives longer than the wait: only the event can end it.
    const pid_t sleeper = fork();
    if (sleeper == 0) {
        sleep(30);
        _exit(0);
    }
    std::thread setter([&] {
        // The delay lets the wait below begin before the event is set.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        CrashEvent::Set(getpid(), thread);
    });
    const auto start = std::chrono::steady_clock::now();
    CrashEvent::WaitForEventOrEnd(event, sleeper);
    setter.join();
    // The sleeper lives for 30 seconds, so a wait of less than 10 must have been ended by the
    // event.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    char byte;
    EXPECT_LT(read(event, &byte, 1), 0); // consumed: not signalled any more
    // Killed and collected, so that the sleeper does not outlast the test or stay behind as a
    // zombie.
    kill(sleeper, SIGKILL);
    waitpid(sleeper, nullptr, 0);
    CrashEvent::Remove(event, path);
    EXPECT_NE(access(path, F_OK), 0);
}

TEST(CrashEventTest, ReporterEndingWithoutSettingReleasesTheWaiter)
{
    char folder[512], path[600];
    ASSERT_TRUE(CrashEvent::PrepareFolder(folder, sizeof folder));
    // The thread id here just forms the file name; no thread has to bear it.
    ASSERT_TRUE(CrashEvent::FormatPath(path, sizeof path, folder, getpid(), 1));
    const int event = CrashEvent::Create(path);
    ASSERT_GE(event, 0);
    // Stands in for a reporter that ends at once without setting the event. _exit keeps the forked
    // copy from running on into the test program's own shutdown.
    const pid_t reporter = fork();
    if (reporter == 0)
        _exit(5);
    CrashEvent::WaitForEventOrEnd(event, reporter);
    // With WNOHANG, 0 would mean that the child is still running; once it has been collected the
    // call returns -1.
    EXPECT_NE(waitpid(reporter, nullptr, WNOHANG), 0); // already collected by the wait
    CrashEvent::Remove(event, path);
}

} // namespace

// The reporter apart from the failing process's hooks: its command line, its file names and folder, the contact
// block's bytes, and the dialog's road from the written dump to the contact details or the deleted file.
#include "DumpParser.h"
#include "ostrel/COstrelDlg.h"
#include "ostrel/CmdLineInfo.h"
#include "ostrel/DInfo.h"
#include "ostrel/OstrelReport.h"
#include "platform/Prompts.h"
#include "qorcore/foundation/CrashRecords.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

// Table of argument lists and what must come out of them. It covers quotes, letter case,
// surrounding blanks and both spellings of the silent switch, and it requires a nonzero exception
// pointer before the result counts as valid.
TEST(CmdLineInfoTest, ReadsTheHooksArgumentsQuotedOrNot)
{
    const struct
    {
        QStringList arguments;
        // Validity is separate from the numbers: the rejected cases still expect process id 1 and
        // thread id 2 to have been read.
        bool valid;
        std::int32_t processId;
        std::int32_t threadId;
        // Unsigned, so -2 is expected as 2^64 - 2, which is 0xFFFFFFFFFFFFFFFE.
        std::uint64_t pointers;
        int dumpSize;
        bool silent;
    } cases[] = {
        { { "ProcessID=12", "ThreadID=34", "ExceptionPointers=140000000000", "FileSize=Large" },
          true,
          12,
          34,
          140000000000ULL,
          CmdLineInfo::FullMemory,
          false },
        { { "\"ProcessID=12\"", "\"ThreadID=34\"", "\"ExceptionPointers=5\"", "\"FileSize=Small\"" },
          true,
          12,
          34,
          5,
          CmdLineInfo::Normal,
          false },
        { { " processid = 7 ", "THREADID=8", "exceptionpointers=9", "filesize=large", "/SILENT" },
          true,
          7,
          8,
          9,
          CmdLineInfo::FullMemory,
          true },
        // A negative number is an address at or above half the address space, read back to the same bits.
        { { "ProcessID=1", "ThreadID=2", "ExceptionPointers=-2", "-silent" },
          true,
          1,
          2,
          0xFFFFFFFFFFFFFFFEULL,
          CmdLineInfo::Normal,
          true },
        { { "ProcessID=1", "ThreadID=2" }, false, 1, 2, 0, CmdLineInfo::Normal, false },
        { { "ProcessID=1", "ThreadID=2", "ExceptionPointers=0" }, false, 1, 2, 0, CmdLineInfo::Normal, false },
        { { "ProcessID=1", "ThreadID=2", "ExceptionPointers=", "Pointers=3", "NoEquals", "=4", "\"\"" },
          false,
          1,
          2,
          0,
          CmdLineInfo::Normal,
          false },
    };
    for (const auto& c : cases) {
        // A fresh object for each case, so that nothing carries over and the defaults show:
        // without FileSize the size is Normal, without the switch silent is false.
        CmdLineInfo info;
        info.ParseCommandLine(c.arguments);
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(info.valid, c.valid);
        EXPECT_EQ(info.processId, c.processId);
        EXPECT_EQ(info.threadId, c.threadId);
        EXPECT_EQ(info.exceptionPointers, c.pointers);
        EXPECT_EQ(info.dumpSize, c.dumpSize);
        EXPECT_EQ(info.silent, c.silent);
    }
}

// The expected bytes are written out rather than produced by an encoder, so the test does not
// depend on the conversion it checks. The two non-ASCII characters pin the byte order: U+00E9
// becomes E9 00 and U+20AC becomes AC 20.
TEST(OstrelReportTest, ContactBlockIsLittleEndianUtf16WithoutMarkOrTerminator)
{
    // "\n****\nContactName: Al\nContactEmail: a@b\nAdditionalInfo: é€\n\n****\n", two bytes per character.
    const QByteArray expected =
        QByteArray::fromHex("0A002A002A002A002A000A00" // \n****\n
                            "43006F006E0074006100630074004E0061006D0065003A002000"
                            "41006C00"
                            "0A00"                                                     // ContactName: Al\n
                            "43006F006E00740061006300740045006D00610069006C003A002000" // ContactEmail:_
                            "610040006200"
                            "0A00"                                                             // a@b\n
                            "4100640064006900740069006F006E0061006C0049006E0066006F003A002000" // AdditionalInfo:_
                            "E900AC20"
                            "0A00"                       // é€\n
                            "0A002A002A002A002A000A00"); // \n****\n
    EXPECT_EQ(OstrelReport::ContactBlock(QStringLiteral("Al"), QStringLiteral("a@b"), QStringLiteral("é€")), expected);
}

// Only the last suffix is dropped, so "my.prog.bin" keeps "my.prog". The number is padded and in
// upper case: 0x1A becomes 001A and 0xbeef becomes BEEF.
TEST(OstrelReportTest, DumpFileNameTakesTheBaseNameAndFourHexDigits)
{
    EXPECT_EQ(OstrelReport::DumpFileName(QStringLiteral("tarvix"), 0x1A), QStringLiteral("tarvix-001A.dmp"));
    EXPECT_EQ(OstrelReport::DumpFileName(QStringLiteral("my.prog.bin"), 0x7FFF), QStringLiteral("my.prog-7FFF.dmp"));
    EXPECT_EQ(OstrelReport::DumpFileName(QStringLiteral("Tarvix.exe"), 0xbeef), QStringLiteral("Tarvix-BEEF.dmp"));
}

// Points TMPDIR at a private directory for the length of one test, so that files written below the
// temporary folder vanish with the fixture.
class TempFolder : public ::testing::Test
{
protected:
    // Both members are initialized before the body runs: the directory is created under the old
    // TMPDIR, and the old value is saved before it is replaced.
    TempFolder() : m_saved(qgetenv("TMPDIR")) { qputenv("TMPDIR", QFile::encodeName(m_temp.path())); }
    ~TempFolder() override { qputenv("TMPDIR", m_saved); }
    // Uses the effective user id, so user 1000 gets a folder named Quorvane-1000.
    QString Expected() const { return m_temp.path() + QStringLiteral("/Quorvane-%1").arg(geteuid()); }
    QTemporaryDir m_temp;
    QByteArray m_saved;
};

TEST_F(TempFolder, DiagnosticFolderIsTheUsersOwnBelowTheTemporaryFolder)
{
    EXPECT_EQ(OstrelReport::DiagnosticFolder(), Expected());
    struct stat info
    {};
    ASSERT_EQ(stat(QFile::encodeName(Expected()).constData(), &info), 0);
    // The mask drops the file type bits that st_mode also carries and leaves the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A folder left open to others is closed again; a link in its place is refused.
    chmod(QFile::encodeName(Expected()).constData(), 0755);
    EXPECT_EQ(OstrelReport::DiagnosticFolder(), Expected());
    stat(QFile::encodeName(Expected()).constData(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The real folder must go first, because a link cannot be created where a name already exists.
    ASSERT_TRUE(QDir(Expected()).removeRecursively());
    // The link leads to an existing directory this user owns, so the refusal must come from its
    // being a link and not from a bad target.
    ASSERT_TRUE(QFile::link(m_temp.path(), Expected()));
    EXPECT_TRUE(OstrelReport::DiagnosticFolder().isEmpty());
}

TEST_F(TempFolder, WithoutAUsableTemporaryFolderTheDumpGoesBelowTmp)
{
    // Replaces the value set by the fixture; its destructor still restores the one saved before
    // the test.
    qputenv("TMPDIR", "/no/such/folder");
    EXPECT_EQ(OstrelReport::DiagnosticFolder(), QStringLiteral("/tmp/Quorvane-%1").arg(geteuid()));
}

// A live process to dump: a child of this test, sleeping, whose memory holds exception pointers at the same
// addresses as this process's (it is a copy of it).
CrashExceptionRecord g_record;
CrashContext g_context;
CrashExceptionPointers g_pointers{ &g_record, &g_context };

// Supplies a stopped target and scripted message boxes for the dialog tests. SetUp fills the
// exception data, forks, and builds the command line the reporter would get; RunDialog then plays
// the user; TearDown puts the prompts back and removes the child.
class DumpedChild : public TempFolder
{
protected:
    void SetUp() override
    {
        ucontext_t here;
        getcontext(&here);
        // Context and code must be set before the fork. The child gets its copy of memory at that
        // moment, and later writes in this process would not reach it.
        CrashFillContext(g_context, here);
        g_record.ExceptionCode = SIGSEGV;
        m_child = fork();
        if (m_child == 0) {
            // The child must not leave this loop, or it would return into the test framework and
            // run the remaining tests a second time.
            for (;;)
                pause();
        }
        ASSERT_GT(m_child, 0);
        // On Linux a process's first thread has the process's own id, so the child's id serves for
        // both arguments. The pointer is printed as a signed number, the form in which high
        // addresses come out negative.
        m_info.ParseCommandLine({ QStringLiteral("ProcessID=%1").arg(m_child),
                                  QStringLiteral("ThreadID=%1").arg(m_child),
                                  QStringLiteral("ExceptionPointers=%1").arg(reinterpret_cast<qintptr>(&g_pointers)),
                                  QStringLiteral("FileSize=Small") });
        m_info.processName = QStringLiteral("ostrel_tests");
        // Ownership passes to Install on the next line. The raw pointer is kept only to read the
        // recorded messages and is of use until TearDown installs the previous prompts.
        m_prompts = new ScriptedPrompts;
        m_previous = QorPrompts::Install(std::unique_ptr<QorPrompts>(m_prompts));
    }
    void TearDown() override
    {
        QorPrompts::Install(std::move(m_previous));
        // The check matters: after a failed fork m_child is -1, and kill with -1 addresses every
        // process the user may signal.
        if (m_child > 0) {
            kill(m_child, SIGKILL);
            // Reaps the child, which would otherwise remain as a zombie until the test program
            // ends.
            waitpid(m_child, nullptr, 0);
        }
    }
    // Runs the reporter's dialog; `drive` is called every 20 ms on the user-interface thread until it returns true.
    int RunDialog(OstrelReport& report, bool silent, std::function<bool(COstrelDlg&)> drive)
    {
        COstrelDlg dialog(report, silent, m_info.processName);
        QTimer driver;
        // The timer also fires while the contact dialog is open on top, since a modal dialog runs
        // its own event loop. That is how drive can operate both dialogs.
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (drive(dialog))
                driver.stop();
        });
        driver.start(20);
        // 99 is neither Accepted nor Rejected, so the comparisons of the result fail. With the
        // dialog as context the call is dropped once the dialog is destroyed.
        QTimer::singleShot(30000, &dialog, [&] { dialog.done(99); }); // a stuck dialog fails the test
        return dialog.Run();
    }
    // Null while no modal window is open or another kind of window is on top, which is why the
    // drive functions poll it.
    static DInfo* OpenContactDialog() { return qobject_cast<DInfo*>(QApplication::activeModalWidget()); }
    static void Click(QWidget* parent, const char* name)
    {
        auto* button = parent->findChild<QPushButton*>(QLatin1String(name));
        // A failed assertion here leaves only Click; the calling test goes on with the failure
        // recorded.
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }

    pid_t m_child = -1;
    CmdLineInfo m_info;
    ScriptedPrompts* m_prompts = nullptr;
    std::unique_ptr<QorPrompts> m_previous;
};

TEST_F(DumpedChild, SubmittingAppendsTheContactBlockToTheDump)
{
    OstrelReport report(m_info);
    // Remembers across timer calls how far the script has come, so the form is filled in once and
    // the main dialog is closed only afterwards.
    int stage = 0;
    const int result = RunDialog(report, false, [&](COstrelDlg& dialog) {
        DInfo* info = OpenContactDialog();
        if (stage == 0 && info) {
            Click(info, "yes");
            Click(info, "ok"); // nothing filled in yet: refused with a message
            info->findChild<QLineEdit*>(QStringLiteral("name"))->setText(QStringLiteral("Ann"));
            info->findChild<QLineEdit*>(QStringLiteral("email"))->setText(QStringLiteral("ann@example.org"));
            info->findChild<QPlainTextEdit*>(QStringLiteral("info"))->setPlainText(QStringLiteral("Solving"));
            Click(info, "ok");
            stage = 1;
            return false;
        }
        // Closing waits until the contact dialog has gone and the main dialog is visible again.
        if (stage == 1 && !info && dialog.isVisible()) {
            Click(&dialog, "close");
            return true;
        }
        return false;
    });
    EXPECT_EQ(result, QDialog::Accepted);
    // Exactly one message: the empty form caused it, and the completed form must not add another.
    ASSERT_EQ(m_prompts->shown().size(), 1u);
    EXPECT_EQ(m_prompts->shown().front().text, QStringLiteral("Please provide the requested information."));

    QFile dump(report.FilePath());
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    const QByteArray bytes = dump.readAll();
    const QByteArray block =
        OstrelReport::ContactBlock(QStringLiteral("Ann"), QStringLiteral("ann@example.org"), QStringLiteral("Solving"));
    EXPECT_TRUE(bytes.endsWith(block));
    // The block is cut off first, so the parser's bounds checks run against the dump's own size
    // and prove that its streams do not reach into the appended text.
    const ParsedDump parsed = dumptest::Parse(bytes.left(bytes.size() - block.size()));
    ASSERT_TRUE(parsed.ok) << parsed.error.toStdString();
    EXPECT_EQ(parsed.exceptionThread, static_cast<std::uint32_t>(m_child));
    EXPECT_EQ(parsed.exceptionCode, static_cast<std::uint32_t>(SIGSEGV));
    EXPECT_EQ(parsed.processId, static_cast<std::uint32_t>(m_child));
    // Zero flags go with FileSize=Small on the command line.
    EXPECT_EQ(parsed.flags, 0u);
    EXPECT_TRUE(report.Log().contains(QStringLiteral("Diagnostic File: %1\r\n").arg(report.FileName())));
    EXPECT_TRUE(report.Log().startsWith(QStringLiteral("Application: ")));
}

TEST_F(DumpedChild, DecliningDeletesTheDump)
{
    OstrelReport report(m_info);
    const int result = RunDialog(report, false, [&](COstrelDlg&) {
        if (DInfo* info = OpenContactDialog()) {
            Click(info, "no");
            return true;
        }
        return false;
    });
    EXPECT_EQ(result, QDialog::Rejected);
    // Together with the missing file this shows that the dump was written and then deleted, not
    // that writing failed.
    EXPECT_TRUE(report.DumpWritten());
    EXPECT_FALSE(QFile::exists(report.FilePath()));
}

TEST_F(DumpedChild, SilentWritesTheDumpAndEndsWithoutAsking)
{
    // The switch is set in the command line data, and passed to the dialog as well.
    m_info.silent = true;
    OstrelReport report(m_info);
    bool asked = false;
    const int result = RunDialog(report, true, [&](COstrelDlg&) {
        // Returning false keeps the timer running, so the check is repeated every 20 ms until the
        // dialog ends by itself.
        asked = asked || OpenContactDialog() != nullptr;
        return false;
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(QFile::exists(report.FilePath()));
}

TEST_F(DumpedChild, AnEarlierDumpWithTheSameNameIsKept)
{
    // The reporter seeds its generator with the time: within one second its first name is foreseeable.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::time_t now = std::time(nullptr);
        std::srand(static_cast<unsigned>(now));
        const QString first =
            OstrelReport::DumpFileName(QStringLiteral("ostrel_tests"), static_cast<unsigned>(std::rand()) & 0x7FFF);
        // The call also creates the folder, which must exist before the earlier file can be opened
        // in it.
        ASSERT_FALSE(OstrelReport::DiagnosticFolder().isEmpty());
        QFile earlier(Expected() + QLatin1Char('/') + first);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier dump");
        earlier.close();
        OstrelReport report(m_info);
        ASSERT_TRUE(report.WriteDump());
        // Checked after writing: if the second is still the same, the reporter was seeded with the
        // same value and met the occupied name.
        if (std::time(nullptr) != now) {
            // Clears both files so that the next attempt starts with an empty folder.
            QDir(Expected()).removeRecursively();
            continue; // the second changed meanwhile: the first name was not the one foreseen
        }
        EXPECT_NE(report.FileName(), first);
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        // The content is compared too, since a file that was truncated or overwritten would still
        // exist.
        EXPECT_EQ(earlier.readAll(), QByteArray("earlier dump"));
        EXPECT_TRUE(QFile::exists(report.FilePath()));
        return;
    }
    FAIL() << "no attempt stayed within one second";
}

TEST_F(DumpedChild, AProcessThatCannotBeReadIsReportedAndNothingIsAsked)
{
    CmdLineInfo gone = m_info;
    kill(m_child, SIGKILL);
    // A killed process keeps its id as a zombie until it is waited for; only after this call is it
    // really gone.
    waitpid(m_child, nullptr, 0);
    // Tells TearDown there is nothing left to kill, as the id may since belong to another process.
    m_child = -1;
    OstrelReport report(gone);
    const int result = RunDialog(report, false, [&](COstrelDlg& dialog) {
        auto* close = dialog.findChild<QPushButton*>(QStringLiteral("close"));
        // The enabled button is the signal to go on; until then the timer keeps asking.
        if (close && close->isEnabled()) {
            close->click();
            return true;
        }
        return false;
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_FALSE(report.DumpWritten());
    // The whole log is compared, so the error must stand alone, without the "Application: " line
    // of a successful run.
    EXPECT_EQ(report.Log(), QStringLiteral("\r\nERROR: Unable to access the faulting application.\r\n"));
    // No partly written file may stay behind in the diagnostic folder.
    EXPECT_TRUE(QDir(Expected()).entryList(QDir::Files).isEmpty());
}

TEST(OstrelProgram, RefusesToRunWithoutTheHooksArguments)
{
    // The reporter is expected next to the test program.
    const QString reporter = QCoreApplication::applicationDirPath() + QStringLiteral("/Ostrel64");
    // One run without arguments and one with the three names present but a zero pointer, which the
    // parser also rejects.
    const QStringList incomplete[] = {
        {}, { QStringLiteral("ProcessID=1"), QStringLiteral("ThreadID=1"), QStringLiteral("ExceptionPointers=0") }
    };
    for (const QStringList& arguments : incomplete) {
        QProcess process;
        // With the display settings removed, the refusal has to work and reach standard error even
        // where no window can be opened.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process.setProcessEnvironment(environment);
        process.start(reporter, arguments);
        ASSERT_TRUE(process.waitForFinished(30000));
        // The refusal counts as a normal end, so the message is what tells it apart from a run
        // that did something.
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_TRUE(process.readAllStandardError().contains(
            "This application is not intended to be run directly.  It will be invoked automatically from other "
            "applications when faults occur."));
    }
}

} // namespace

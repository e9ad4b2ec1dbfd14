/*
 * Checks the system helpers with small shell scripts in place of outside programs and with a key
 * store in a temporary folder. A test writes a script, registers it with SetSystemProgram, calls
 * the helper, then compares the arguments the script recorded beside itself. The fixture redirects
 * the settings and installs scripted prompts before a test body runs, and puts prompts and
 * programs back afterwards, because both outlive the test object. The process list and host name
 * checks read the real machine.
 */
#include "qorcore/foundation/SystemHelpers.h"

#include "platform/Prompts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// A fake outside program: records its arguments, one a line, and exits with the given code.
QString WriteFakeProgram(const QTemporaryDir& dir, const QString& name, int exitCode, const QByteArray& output = {})
{
    // The scripts are named by full path, so $0 inside them is that path and the record lands next
    // to the script as name.args.
    const QString path = dir.filePath(name);
    QFile script(path);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    // The record is written under a temporary name and then renamed, so a test polling for
    // name.args never reads a half-written list.
    script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args.tmp\"\n"
                 "mv \"$0.args.tmp\" \"$0.args\"\n");
    // The quoted END keeps the shell from expanding anything in the output. The output must end
    // with a newline, or END would not stand on a line of its own and the text would not be
    // closed.
    if (!output.isEmpty())
        script.write("cat <<'END'\n" + output + "END\n");
    script.write("exit " + QByteArray::number(exitCode) + "\n");
    // Closing flushes the text and must come before the script is run: Linux refuses to execute a
    // file that is still open for writing.
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    return path;
}

// Gives an empty list both when there is no record and when the program ran without arguments; a
// test that must tell these apart checks for the file itself. An argument holding a newline would
// come back as two entries.
QStringList RecordedArguments(const QString& program)
{
    QFile file(program + QStringLiteral(".args"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Each argument ends with a newline, so "a\nb\n" splits into a, b and an empty piece, which is
    // dropped here.
    lines.removeLast();
    return lines;
}

// Programs started detached report back only through their record; wait for it to appear.
QStringList WaitForArguments(const QString& program)
{
    // After 20 seconds the wait gives up and the empty list makes the comparison fail, instead of
    // hanging the test run.
    QDeadlineTimer deadline(20000);
    while (!QFileInfo::exists(program + QStringLiteral(".args")) && !deadline.hasExpired())
        QThread::msleep(10);
    return RecordedArguments(program);
}

class SystemHelpersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // setPath affects only QSettings objects created later, so it has to precede the first key
        // access. Since m_dir is new for each test, no keys carry over from one test to the next.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath(QStringLiteral("profile")));
        m_previous = QorPrompts::Install(std::make_unique<ScriptedPrompts>());
    }
    void TearDown() override
    {
        QorPrompts::Install(std::move(m_previous));
        for (SystemProgram which : { SystemProgram::DesktopOpener, SystemProgram::Ping, SystemProgram::RuntimeHost })
            SetSystemProgram(which, QString());
    }
    // The unchecked cast holds only between SetUp and TearDown, while the ScriptedPrompts object
    // is the one installed.
    ScriptedPrompts& Prompts() { return static_cast<ScriptedPrompts&>(QorPrompts::Instance()); }

    QTemporaryDir m_dir;
    std::unique_ptr<QorPrompts> m_previous;
};

TEST_F(SystemHelpersTest, KeyReadsIgnoreCaseAndRespectTheirRoom)
{
    ASSERT_EQ(0, SystemRegistry::Write(HKEY_CURRENT_USER, "Software\\Quorvane\\Tarvix", "DataFolder", "/data/t"));
    // These two values mark the limit from both sides: 129 characters are still read, 130 are
    // refused.
    ASSERT_EQ(0, SystemRegistry::Write(HKEY_CURRENT_USER, "Software\\Long", "Text", QString(130, 'x')));
    ASSERT_EQ(0, SystemRegistry::Write(HKEY_CURRENT_USER, "Software\\Long", "Fits", QString(129, 'y')));
    QString value = "unchanged";
    EXPECT_TRUE(GetRegistryString("software\\QUORVANE\\tarvix", "datafolder", value));
    EXPECT_EQ("/data/t", value);
    EXPECT_TRUE(GetRegistryString("Software\\Long", "Fits", value));
    // The successful read above filled value, so it is reset to show that failed reads leave it
    // alone.
    value = "unchanged";
    EXPECT_FALSE(GetRegistryString("Software\\Long", "Text", value));
    EXPECT_FALSE(GetRegistryString("Software\\Missing", "DataFolder", value));
    EXPECT_EQ("unchanged", value);

    ASSERT_EQ(0, SystemRegistry::Write(HKEY_CLASSES_ROOT, ".htm", "", "htmlfile"));
    QString text = "old";
    EXPECT_EQ(0, GetRegKey(HKEY_CLASSES_ROOT, ".HTM", text));
    EXPECT_EQ("htmlfile", text);
    // Unlike GetRegistryString, a failed GetRegKey empties the caller's text: the "htmlfile" from
    // the previous read is gone.
    EXPECT_EQ(2, GetRegKey(HKEY_CLASSES_ROOT, ".pdf", text));
    EXPECT_TRUE(text.isEmpty());
    // The same key under another root is a different key.
    EXPECT_EQ(2, GetRegKey(HKEY_LOCAL_MACHINE, ".htm", text));
}

TEST_F(SystemHelpersTest, GotoURLReportsAMissingFile)
{
    const QString missing = m_dir.filePath("help/missing.htm");
    EXPECT_EQ(0, GotoURL(missing, 1));
    ASSERT_EQ(1u, Prompts().shown().size());
    EXPECT_EQ("Could not find file:\n" + missing, Prompts().shown()[0].text);
}

TEST_F(SystemHelpersTest, GotoURLPassesThePathAsOneArgument)
{
    QTemporaryDir dir;
    // The blank in the folder name would split the path in two if it were ever passed through a
    // command line without care.
    const QString page = dir.filePath("help pages/index.htm");
    QDir().mkpath(QFileInfo(page).path());
    // The temporary QFile creates an empty page and closes it at once; without the file GotoURL
    // would stop at its missing-file prompt.
    QFile(page).open(QIODevice::WriteOnly);

    const QString opener = WriteFakeProgram(m_dir, "opener", 0);
    SetSystemProgram(SystemProgram::DesktopOpener, opener);
    EXPECT_EQ(1, GotoURL(page, 1));
    EXPECT_EQ(QStringList{ page }, WaitForArguments(opener));

    // Without a desktop opener the program registered for web pages opens it, the placeholder replaced by the
    // file as a single argument however many blanks its path holds.
    const QString browser = WriteFakeProgram(m_dir, "browser", 0);
    // Starting a program that does not exist fails, which pushes GotoURL on to the registered
    // browser. The lookup goes from .htm to webpage and from there to its open command.
    SetSystemProgram(SystemProgram::DesktopOpener, m_dir.filePath("no-such-opener"));
    SystemRegistry::Write(HKEY_CLASSES_ROOT, ".htm", "", "webpage");
    SystemRegistry::Write(HKEY_CLASSES_ROOT, "webpage\\shell\\open\\command", "",
                          "\"" + browser + "\" --new-window \"%1\" --more");
    EXPECT_EQ(1, GotoURL(page, 1));
    // Text after the placeholder is not passed on: --more is in the command but not among the
    // expected arguments.
    EXPECT_EQ((QStringList{ "--new-window", page }), WaitForArguments(browser));
    EXPECT_TRUE(Prompts().shown().empty());
}

TEST_F(SystemHelpersTest, PingRunsWithAnArgumentVectorAndRefusesOptionLikeHosts)
{
    const QString answering = WriteFakeProgram(m_dir, "ping-ok", 0);
    SetSystemProgram(SystemProgram::Ping, answering);
    EXPECT_EQ(1, DoPingCommand("fileserver.local", 3, 1500));
    // The timeout of 1500 milliseconds arrives as 2 because -W takes seconds; cutting it down
    // would have given 1. The record is read without waiting, as DoPingCommand returns only after
    // ping has ended.
    EXPECT_EQ((QStringList{ "-c", "3", "-W", "2", "fileserver.local" }), RecordedArguments(answering));

    // With the old record gone, its absence after the loop proves that none of the refused calls
    // started the program.
    QFile::remove(answering + ".args");
    // Names with a leading dash matter even without a shell, since ping itself would read them as
    // options.
    for (const char* host : { "", "-f", "-c1", "host name", "a;reboot", "$(id)", "a\nb" })
        EXPECT_EQ(0, DoPingCommand(QString::fromLatin1(host), 1, 1000)) << host;
    EXPECT_EQ(0, DoPingCommand("fileserver.local", 0, 1000));
    EXPECT_FALSE(QFileInfo::exists(answering + ".args"));

    SetSystemProgram(SystemProgram::Ping, WriteFakeProgram(m_dir, "ping-unreachable", 1));
    EXPECT_EQ(0, DoPingCommand("192.0.2.1", 1, 200));
}

TEST_F(SystemHelpersTest, RuntimeVersionsComeFromTheRuntimeHost)
{
    SetSystemProgram(
        SystemProgram::RuntimeHost,
        WriteFakeProgram(m_dir, "dotnet", 0,
                         "Microsoft.AspNetCore.App 6.0.5 [/usr/share/dotnet/shared/Microsoft.AspNetCore.App]\n"
                         "Microsoft.NETCore.App 2.1.30.7 [/usr/share/dotnet/shared/Microsoft.NETCore.App]\n"
                         "Microsoft.NETCore.App 8.0.1 [/usr/share/dotnet/shared/Microsoft.NETCore.App]\n"));
    CStringArray versions;
    versions.Add("stale");
    GetInstalledDotNetVersions(versions);
    ASSERT_EQ(2, versions.GetSize());
    EXPECT_EQ("2.1.30", versions[0]);
    EXPECT_EQ("8.0.1", versions[1]);
    EXPECT_EQ(1, IsDotNet2Installed());

    SetSystemProgram(SystemProgram::RuntimeHost, WriteFakeProgram(m_dir, "dotnet-failing", 3, "garbage\n"));
    // The list still holds two versions here, so a size of 0 shows that a failing host clears it
    // and that its output is ignored.
    GetInstalledDotNetVersions(versions);
    EXPECT_EQ(0, versions.GetSize());
    EXPECT_EQ(0, IsDotNet2Installed());
}

TEST_F(SystemHelpersTest, ProcessListHoldsThisProgram)
{
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    CStringArray names;
    names.Add("stale");
    GetRunningProcessNames(names);
    EXPECT_GT(names.GetSize(), 0);
    // The upper-case name still matches, so case is ignored; the empty name below must match no
    // process.
    EXPECT_EQ(1, IsProcessRunning(self.toUpper()));
    EXPECT_EQ(0, IsProcessRunning("no-such-program-here"));
    EXPECT_EQ(0, IsProcessRunning(""));
    EXPECT_EQ("UNKNOWN", GetExeVersionString(QCoreApplication::applicationFilePath()));
}

TEST_F(SystemHelpersTest, HostName)
{
    EXPECT_EQ(QSysInfo::machineHostName(), GetMyHostname());
}

} // namespace

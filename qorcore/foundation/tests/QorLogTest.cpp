/*
 * Drives a log through its switches and reads back what reached the file, the console copy and the
 * last-line memory. Most tests start from FileLog, which returns an enabled log writing to a file
 * in a temporary folder, and then change one setting at a time. Lines are compared byte for byte,
 * so the CR LF ends and the 15-character stamp count in every size. The trace stack, a separate
 * helper that collects formatted pieces, is checked at the end.
 */
#include "qorcore/foundation/QorLog.h"

#include "platform/CTime.h"
#include "platform/Prompts.h"
#include "qorcore/foundation/ConsoleWnd.h"
#include "qorcore/foundation/ZipFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// The stamp is "YYYYMMDD@HHMMSS" of local time taken while the line was written.
bool IsStampOfNow(const QByteArray& stamp, const CTime& before, const CTime& after)
{
    // The stamp has a resolution of one second and the line may have been written at any moment
    // between the two readings, so each second of the interval is tried.
    for (CTime t = before; t <= after; t = t + CTimeSpan(1))
        if (stamp == t.Format(QStringLiteral("%Y%m%d@%H%M%S")).toLatin1())
            return true;
    return false;
}

// Stamp and level are left at their defaults, which are on. Tests that need fixed bytes switch the
// stamp off themselves.
Qorcore::Log FileLog(const QString& path)
{
    Qorcore::Log log;
    log.Enable(1);
    log.LogToFile(1);
    log.SetLogFile(path);
    return log;
}

TEST(QorLogTest, LineIsStampLevelAndTextCharacterByCharacter)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("log.txt");
    Qorcore::Log log = FileLog(path);
    const CTime before = CTime::GetCurrentTime();
    log.Info("value %d", 3);
    log.Warning("%s", QString::fromUtf8("caf\u00e9"));
    const CTime after = CTime::GetCurrentTime();
    const QByteArray bytes = TestFiles::ReadAll(path);
    const QList<QByteArray> lines = bytes.split('\n');
    // Two lines, each with its line end, split into three pieces, the last one empty.
    ASSERT_EQ(3, lines.size());
    const QByteArray first = lines[0];
    // 15 characters of stamp, then 16 for ": INFO: value 3" with its CR; the split has removed the
    // LF.
    ASSERT_EQ(15 + 16, first.size());
    EXPECT_TRUE(IsStampOfNow(first.left(15), before, after)) << first.constData();
    EXPECT_EQ(QByteArray(": INFO: value 3\r"), first.mid(15));
    EXPECT_EQ(QByteArray(": WARNING: caf\xC3\xA9\r"), lines[1].mid(15));
    EXPECT_TRUE(lines[2].isEmpty());
    // The last line is kept without its line end.
    EXPECT_EQ(QString::fromUtf8(lines[1].chopped(1)), log.GetLastLoggedString());
}

TEST(QorLogTest, SwitchesShapeTheLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("log.txt");
    Qorcore::Log log = FileLog(path);
    log.IncludeTimeStamp(0);
    // InfoF takes its text literally while Info formats it, so "100%" here and "100%%" below give
    // the same line.
    log.InfoF("100% done");
    log.Info("100%% done");
    // A line end already in the text is not doubled in the file.
    log.ErrorF("ends with a line end\n");
    log.IncludeEventType(0);
    log.InfoF("plain");
    EXPECT_EQ("plain", log.GetLastLoggedString());
    log.InfoF("");  // nothing at all: no line, last line kept
    EXPECT_EQ("plain", log.GetLastLoggedString());
    log.IncludeTimeStamp(1);
    log.InfoF("stamped");
    const QByteArray bytes = TestFiles::ReadAll(path);
    EXPECT_TRUE(bytes.startsWith("INFO: 100% done\r\nINFO: 100% done\r\nERROR: ends with a line end\r\nplain\r\n"));
    EXPECT_TRUE(bytes.endsWith(": stamped\r\n"));
    // 15 is the stamp and 11 is ": stamped" with CR LF. What remains must be exactly the unstamped
    // lines, so nothing extra slipped in between the two ends checked above.
    EXPECT_EQ(bytes.size() - 15 - 11, qsizetype(strlen("INFO: 100% done\r\nINFO: 100% done\r\nERROR: ends with a "
                                                       "line end\r\nplain\r\n")));
}

TEST(QorLogTest, InactiveLogDoesNothing)
{
    QTemporaryDir dir;
    Qorcore::Log log;
    log.Enable(1);
    // A path alone is not an output: file writing was not switched on, so the next line is not
    // even remembered.
    log.SetLogFile(dir.filePath("log.txt"));
    log.Info("x %d", 1);
    EXPECT_TRUE(log.GetLastLoggedString().isEmpty());
    log.LogToDebugOut(1);  // counts as an output, writes nowhere, keeps the line
    log.InfoF("only kept");
    EXPECT_TRUE(log.GetLastLoggedString().endsWith(": INFO: only kept"));
    EXPECT_FALSE(QFile::exists(dir.filePath("log.txt")));

    Qorcore::Log copy(log);
    EXPECT_EQ(log.GetLastLoggedString(), copy.GetLastLoggedString());
}

TEST(QorLogTest, FullLogIsArchivedCompleteThenStartedAfresh)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("log.txt");
    Qorcore::Log log = FileLog(path);
    log.IncludeTimeStamp(0);
    log.IncludeEventType(0);
    // The last argument chooses whether a full log is archived before it is deleted. The later
    // call passes 0, and the number of archives stays at 2.
    log.SetLogFileSizeLimit(1, 1000, 1);
    const QString line98(98, QLatin1Char('a'));  // 100 bytes with CR LF
    for (int i = 0; i < 10; ++i)
        log.InfoF(line98);
    EXPECT_EQ(1000, QFileInfo(path).size());  // exactly at the limit: kept
    log.InfoF("b");  // goes past the limit: written, archived, deleted
    EXPECT_FALSE(QFile::exists(path));
    const QStringList archives = QDir(dir.filePath("archived logs")).entryList({"log.txt-archived-*.zip"});
    ASSERT_EQ(1, archives.size());

    QTemporaryDir out;
    ASSERT_NE(0, ZipFile(dir.filePath("archived logs/") + archives[0]).ExtractFiles(out.path(), 0));
    const QByteArray archived = TestFiles::ReadAll(out.filePath("log.txt"));
    // Ten lines of 100 bytes plus "b" with CR LF make 1003, so the line that broke the limit is in
    // the archive too.
    EXPECT_EQ(1003, archived.size());
    EXPECT_TRUE(archived.endsWith("a\r\nb\r\n"));

    log.InfoF("next");
    EXPECT_EQ(QByteArray("next\r\n"), TestFiles::ReadAll(path));

    // A second cap within the same second gets an archive of its own.
    for (int i = 0; i < 11; ++i)
        log.InfoF(line98);
    // The file held 6 bytes from "next", so the tenth line takes it to 1006 and triggers the
    // archive; the eleventh starts a new file of 100 bytes.
    EXPECT_EQ(2, QDir(dir.filePath("archived logs")).entryList({"log.txt-archived-*.zip"}).size());

    log.SetLogFileSizeLimit(1, 10, 0);
    log.InfoF("longer than ten");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(2, QDir(dir.filePath("archived logs")).entryList({"*.zip"}).size());
}

TEST(QorLogTest, UnwritableFolderLosesOnlyTheFileCopy)
{
    QTemporaryDir dir;
    const QString logFile = dir.filePath("console.txt");
    // The console settings are static and outlive this test, so they are put back below, before
    // the temporary folder goes.
    ConsoleWnd::SetShowWindow(0);
    ConsoleWnd::SetLogFile(logFile);
    Qorcore::Log log = FileLog(dir.filePath("no/such/folder/log.txt"));
    log.LogToConsoleWnd(1);
    log.IncludeTimeStamp(0);
    log.Error("code %d", 7);
    ConsoleWnd::SetLogFile(QString());
    ConsoleWnd::SetShowWindow(1);
    EXPECT_EQ("ERROR: code 7", log.GetLastLoggedString());
    EXPECT_EQ(QByteArray("ERROR: code 7\r\n"), TestFiles::ReadAll(logFile));
}

TEST(QorLogTest, SettingsChangedWhileAnotherThreadLogsKeepEveryLineWhole)
{
    QTemporaryDir dir;
    const QString paths[2] = { dir.filePath("a.txt"), dir.filePath("b.txt") };
    Qorcore::Log log = FileLog(paths[0]);
    log.IncludeTimeStamp(0);
    const int count = 300;
    // The writer logs while the loop below changes level, path and outputs on the same object. A
    // line may land in either file, with or without its prefix, but must arrive complete.
    std::thread writer([&log] {
        for (int i = 0; i < count; ++i)
            log.Info("line %d", i);
    });
    for (int i = 0; i < count; ++i) {
        log.IncludeEventType(i % 2);
        log.SetLogFile(paths[i % 2]);
        log.LogToConsoleWnd(0);
    }
    // Both files are read after the join, when no more lines can come.
    writer.join();

    // Counts how often each number turns up over both files. Order is not checked, since the path
    // alternates during writing.
    std::vector<int> seen(count, 0);
    for (const QString& path : paths) {
        for (const QByteArray& line : TestFiles::ReadAll(path).split('\n')) {
            if (line.isEmpty())
                continue;
            QByteArray text = line;
            ASSERT_TRUE(text.endsWith('\r')) << line.constData();
            text.chop(1);
            if (text.startsWith("INFO: "))
                text = text.mid(6);
            ASSERT_TRUE(text.startsWith("line ")) << line.constData();
            bool ok = false;
            const int n = text.mid(5).toInt(&ok);
            // The range check must come before the number is used as an index. Two lines run
            // together would fail here, or at the CR check.
            ASSERT_TRUE(ok && n >= 0 && n < count) << line.constData();
            ++seen[size_t(n)];
        }
    }
    EXPECT_EQ(std::vector<int>(count, 1), seen);
}

TEST(QorLogTest, TraceStackJoinsAndEmpties)
{
    // A stack built with 0 ignores pushes, so its depth stays 0 and Pop gives an empty text.
    Qorcore::TRACESTACK off(0);
    off.Push("a %d", 1);
    EXPECT_EQ(0, off.GetDepth());
    EXPECT_TRUE(off.Pop().isEmpty());
    Qorcore::TRACESTACK on(1);
    on.Push("a %d", 1);
    on.Push("b");
    EXPECT_EQ(2, on.GetDepth());
    // Pop joins all entries without a separator, adds one line end and empties the stack; it does
    // not return just the last entry.
    EXPECT_EQ("a 1b\n", on.Pop());
    EXPECT_EQ(0, on.GetDepth());
    EXPECT_EQ("x 2\n", on.TRACEIT("x %d", 2));
}

}  // namespace

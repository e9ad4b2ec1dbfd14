/*
 * Checks the free helper functions for paths, copying, deleting, renaming, switches, error texts,
 * memory blocks, console programs and posted messages, mostly on real files in temporary folders.
 * The file helpers return 1 or 0 and explain a failure through an error string, which the tests
 * fill with old text where clearing it matters. Several helpers depend on process-wide state: the
 * StopNow flag, errno, the developer switches and the headless progress callback. A test that
 * raises or replaces one of the flag, switches or callback must put it back, or later tests would
 * run under its settings.
 */
#include "StopNowReset.h"
#include "qorcore/foundation/FreeHelpers.h"

#include "platform/Exceptions.h"
#include "platform/MessageWindow.h"
#include "qorcore/foundation/QorProgress.h"
#include "qorcore/foundation/StopNow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

TEST(FreeHelpersTest, EnsureDirectoryExistsCreatesTheFolderPart)
{
    QTemporaryDir dir;
    EXPECT_EQ(1, EnsureDirectoryExists(dir.filePath("a/b/")));
    EXPECT_TRUE(QFileInfo(dir.filePath("a/b")).isDir());
    // Only the part up to the last slash is a folder, so c is created and d is taken for a file
    // name. The trailing slash in a/b/ above makes b a folder too.
    EXPECT_EQ(1, EnsureDirectoryExists(dir.filePath("c/d")));
    EXPECT_TRUE(QFileInfo(dir.filePath("c")).isDir());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("c/d")));
    EXPECT_EQ(1, EnsureDirectoryExists(dir.filePath("a/b/")));  // nothing to create
    EXPECT_EQ(0, EnsureDirectoryExists("nofolder"));
    TestFiles::WriteAll(dir.filePath("file"), "x");
    // An ordinary file stands where a folder is needed, so nothing can be created below it.
    EXPECT_EQ(0, EnsureDirectoryExists(dir.filePath("file/sub/")));

    QString folder = "unchanged";
    // With 1 as the last argument the folder is also created, and it is returned with its trailing
    // slash. A bare name has no folder part: the call below gives 0 and leaves the output as it
    // was.
    EXPECT_EQ(1, GetDirectoryFromFilePath(dir.filePath("e/f.txt"), folder, 1));
    EXPECT_EQ(dir.filePath("e/"), folder);
    EXPECT_TRUE(QFileInfo(dir.filePath("e")).isDir());
    folder = "unchanged";
    EXPECT_EQ(0, GetDirectoryFromFilePath("bare.txt", folder, 0));
    EXPECT_EQ("unchanged", folder);
}

TEST(FreeHelpersTest, UniqueNamesCountBeforeTheExtensionOfTheFileName)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("run.txt");
    // A free name comes back as formatted. Once it is taken, the counter starts at _00 and moves
    // on to _01 when that is taken as well.
    EXPECT_EQ(name, FormatUniqueFilename("%s/%s.%s", dir.path(), "run", "txt"));
    TestFiles::WriteAll(name, "x");
    EXPECT_EQ(dir.filePath("run_00.txt"), FormatUniqueFilename("%s", name));
    TestFiles::WriteAll(dir.filePath("run_00.txt"), "x");
    EXPECT_EQ(dir.filePath("run_01.txt"), FormatUniqueFilename("%s", name));

    QDir(dir.path()).mkdir("folder.d");
    TestFiles::WriteAll(dir.filePath("folder.d/plain"), "x");
    // The dot belongs to the folder, not to the file name. Searching the whole path for the
    // extension would give folder_00.d/plain.
    EXPECT_EQ(dir.filePath("folder.d/plain_00"), FormatUniqueFilename("%s", dir.filePath("folder.d/plain")));
}

TEST(FreeHelpersTest, RobustOperationsReportAndStopOnCancel)
{
    StopNowReset reset;
    QTemporaryDir dir;
    const QString source = dir.filePath("source.bin");
    // 3 << 20 is 3,145,728 bytes.
    TestFiles::WriteAll(source, QByteArray(3 << 20, 'q'));
    // Old text in the error string shows that a successful call clears it.
    QString error = "stale";
    EXPECT_EQ(1, RobustFileCopy(source, dir.filePath("copy.bin"), error, 1));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(TestFiles::ReadAll(source), TestFiles::ReadAll(dir.filePath("copy.bin")));
    EXPECT_EQ(QStringList{"copy.bin"}, QDir(dir.path()).entryList({"copy*"}));  // no partial file left

    EXPECT_EQ(0, RobustFileCopy(QString(), "x", error, 0));
    EXPECT_EQ("sourceFile == NULL", error);
    EXPECT_EQ(0, RobustFileCopy(dir.filePath("missing"), "x", error, 1));
    EXPECT_EQ("source file does not exist", error);

    // The flag is raised before the call, so the copy has to fail without leaving a target, and
    // even a file that exists is not opened.
    StopNow.store(1);
    error = "stale";
    EXPECT_EQ(0, RobustFileCopy(source, dir.filePath("never.bin"), error, 1));
    EXPECT_FALSE(QFile::exists(dir.filePath("never.bin")));
    EXPECT_EQ(nullptr, RobustFOpen(source, "rb", error, 1));
    // Has to be lowered here, or the opening expected to succeed below would be refused too.
    StopNow.store(0);

    std::FILE* f = RobustFOpen(source, "rb", error, 1);
    ASSERT_NE(nullptr, f);
    std::fclose(f);
    EXPECT_EQ(nullptr, RobustFOpen(dir.filePath("missing"), "r", error, 1));
    EXPECT_EQ("file does not exist", error);

    // With 1 as the last argument a missing file counts as deleted; with 0 the same call is a
    // failure.
    EXPECT_EQ(1, RobustFileDelete(dir.filePath("missing"), error, 1));
    EXPECT_EQ(0, RobustFileDelete(dir.filePath("missing"), error, 0));  // fails at once, no two-minute retry
    // The text ends with the errno value in brackets; ENOENT is 2.
    EXPECT_TRUE(error.endsWith("(2)")) << error.toStdString();
    EXPECT_EQ(1, RobustFileDelete(source, error, 1));
    EXPECT_FALSE(QFile::exists(source));
}

TEST(FreeHelpersTest, RenameWithoutReplacingLeavesATakenNameAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath("new.part");
    const QString target = dir.filePath("archive");
    ASSERT_TRUE(TestFiles::WriteAll(source, "new"));
    ASSERT_TRUE(TestFiles::WriteAll(target, "old"));

    QString error;
    bool taken = false;
    // Both contents are checked afterwards, because a plain POSIX rename would replace the target
    // silently.
    EXPECT_FALSE(RenameWithoutReplacing(source, target, error, &taken));
    EXPECT_TRUE(taken);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(TestFiles::ReadAll(target), "old");
    EXPECT_EQ(TestFiles::ReadAll(source), "new");

    // taken and error still hold the values of the failed attempt, so this also shows that success
    // resets them.
    EXPECT_TRUE(RenameWithoutReplacing(source, dir.filePath("archive-01"), error, &taken));
    EXPECT_FALSE(taken);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(source));
    EXPECT_EQ(TestFiles::ReadAll(dir.filePath("archive-01")), "new");

    // Any other failure is no taken name.
    EXPECT_FALSE(RenameWithoutReplacing(dir.filePath("missing"), dir.filePath("other"), error, &taken));
    EXPECT_FALSE(taken);
    EXPECT_TRUE(error.endsWith("(2)")) << error.toStdString();
}

TEST(FreeHelpersTest, DeveloperSwitchesIgnoreCase)
{
    // The prefix is matched in either case. The bare -DEV: has no name and must not make the empty
    // name count as set, and other lacks the prefix.
    SetDevFlagCommandLine({"prog", "-dev:Fast", "-DEV:", "-DEV:slow", "other"});
    EXPECT_EQ(1, IsDevFlagSet("FAST"));
    EXPECT_EQ(1, IsDevFlagSet("fast"));
    EXPECT_EQ(1, IsDevFlagSet(" Slow "));
    EXPECT_EQ(0, IsDevFlagSet("other"));
    EXPECT_EQ(0, IsDevFlagSet(""));
    EXPECT_EQ(0, IsDevFlagSet(QString()));
    // The switches outlive the test, so they are emptied for those that follow.
    SetDevFlagCommandLine({});
}

TEST(FreeHelpersTest, ErrorTexts)
{
    errno = 0;
    EXPECT_TRUE(GetLastErrorString().isEmpty());
    // errno is set directly before each call, since library calls in between may change it.
    errno = ENOENT;
    EXPECT_EQ(QString::fromLocal8Bit(std::strerror(ENOENT)) + " (2)", GetLastErrorString());
    errno = 4242;
    EXPECT_EQ("unknown error (4242)", GetLastErrorString());
    const QString text = GetMFCExceptionString(CInvalidArgException());
    EXPECT_TRUE(text.endsWith(", class=CInvalidArgException")) << text.toStdString();
    // A leading comma would mean that the description before the class name is empty.
    EXPECT_FALSE(text.startsWith(","));
}

TEST(FreeHelpersTest, ZeroedBlocksKeepAndClearTheirBytes)
{
    auto* block = static_cast<unsigned char*>(AllocZeroed(10));
    ASSERT_NE(nullptr, block);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(0, block[i]);
        // The values 1 to 10 are all different from zero, so a byte that is lost or cleared on
        // growing shows.
        block[i] = static_cast<unsigned char>(i + 1);
    }
    // Growing may move the block, so the old pointer must be replaced by the result. Bytes 0 to 9
    // are kept and 10 to 19 start as zero.
    block = static_cast<unsigned char*>(ReallocZeroed(block, 20));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(i + 1, block[i]);
    for (int i = 10; i < 20; ++i) {
        EXPECT_EQ(0, block[i]);
        // Dirties the new part, so the next steps can tell cleared bytes from bytes that were zero
        // all along.
        block[i] = 0xAA;
    }
    block = static_cast<unsigned char*>(ReallocZeroed(block, 5));
    // After shrinking to 5 and growing to 20, bytes 5 to 19 must read zero. Memory reused as it
    // stood would show the old 6 to 10 and 0xAA.
    block = static_cast<unsigned char*>(ReallocZeroed(block, 20));
    for (int i = 5; i < 20; ++i)
        EXPECT_EQ(0, block[i]) << i;
    // A size of 0 gives null, and block must not be used or freed after this call.
    EXPECT_EQ(nullptr, ReallocZeroed(block, 0));
    FreeZeroed(nullptr);
}

TEST(FreeHelpersTest, ConsoleProgramOutputIsCaptured)
{
    unsigned long exitCode = 99;
    CStringArray output;
    // Both output streams end up in one array, a line per entry, and the exit code 3 does not make
    // the call fail: 1 means that the program ran.
    ASSERT_EQ(1, RunConsoleAppSilently({"/bin/sh", "-c", "echo out; echo 'two words' 1>&2; exit 3"}, exitCode, output));
    EXPECT_EQ(3u, exitCode);
    EXPECT_EQ((std::vector<QString>{"out", "two words"}), output.values());
    // The array still holds two lines from the first run, yet one is expected, so each run
    // replaces the content.
    EXPECT_EQ(1, RunConsoleAppSilently({"/bin/echo", "a;b", "$(x)"}, exitCode, output));
    EXPECT_EQ((std::vector<QString>{"a;b $(x)"}), output.values());  // arguments reach it untouched by a shell
    EXPECT_EQ(0, RunConsoleAppSilently({"/no/such/program"}, exitCode, output));
    EXPECT_EQ(0, RunConsoleAppSilently({}, exitCode, output));
}

TEST(FreeHelpersTest, WaitingDeliversPostedEvents)
{
    int delivered = 0;
    MessageWindow window(QStringLiteral("w"), [&](unsigned, quint64, qint64) { ++delivered; });
    window.PostMessage(WM_USER + 1);
    // With 0 as the second argument the delay leaves posted messages in the queue; with 1, further
    // down, it delivers them while waiting.
    Delay(0.02, 0);
    EXPECT_EQ(0, delivered);
    ProcessWaitingMessages(&window);
    EXPECT_EQ(1, delivered);
    window.PostMessage(WM_USER + 1);
    Delay(0.05, 1);
    EXPECT_EQ(2, delivered);
    window.PostMessage(WM_USER + 1);
    ProcessWaitingMessages();
    EXPECT_EQ(3, delivered);
}

TEST(FreeHelpersTest, FoldersAreWalkedCopiedAndCleaned)
{
    QTemporaryDir dir;
    QDir root(dir.path());
    root.mkpath("src/sub/deeper");
    root.mkpath("src/empty/inner");
    TestFiles::WriteAll(dir.filePath("src/a.txt"), "a");
    TestFiles::WriteAll(dir.filePath("src/b.log"), "b");
    TestFiles::WriteAll(dir.filePath("src/sub/c.txt"), "c");
    TestFiles::WriteAll(dir.filePath("src/sub/deeper/d.txt"), "d");

    CStringArray files;
    // The pattern filters files but not the folders to descend into: sub does not match *.txt, yet
    // c.txt and d.txt are found below it.
    FindAllFilesRecursive(dir.filePath("src"), files, "*.txt");
    std::vector<QString> found = files.values();
    // Sorted because the order of a directory listing is not fixed.
    std::sort(found.begin(), found.end());
    EXPECT_EQ((std::vector<QString>{dir.filePath("src/a.txt"), dir.filePath("src/sub/c.txt"),
                                    dir.filePath("src/sub/deeper/d.txt")}),
              found);

    CStringArray names;
    EXPECT_EQ(1, GetFilesInDirectory(dir.filePath("src/*.txt"), &names, 0));
    EXPECT_EQ(std::vector<QString>{"a.txt"}, names.values());
    CStringArray folders;
    EXPECT_EQ(1, GetDirectoriesInDirectory(dir.filePath("src/s*"), &folders));
    // Folder names come without their path but with a trailing slash, whereas the file names above
    // are bare.
    EXPECT_EQ(std::vector<QString>{"sub/"}, folders.values());
    EXPECT_EQ(0, GetFilesInDirectory(dir.filePath("src/*.none"), &names, 0));

    QString error;
    ASSERT_EQ(1, CopyDir(dir.filePath("src"), dir.filePath("dst"), error, 1, 0)) << error.toStdString();
    EXPECT_EQ(QByteArray("d"), TestFiles::ReadAll(dir.filePath("dst/sub/deeper/d.txt")));
    EXPECT_EQ(0, CopyDir(dir.filePath("nothing"), dir.filePath("dst2"), error, 1, 0));
    EXPECT_EQ("directory doesn't exist, " + dir.filePath("nothing"), error);
    EXPECT_EQ(0, CopyDir(dir.filePath("src/a.txt"), dir.filePath("dst2"), error, 1, 0));
    EXPECT_EQ("directory string refers to a file, " + dir.filePath("src/a.txt"), error);

    // empty holds nothing but the empty folder inner, so it can go only after inner has been
    // removed. deeper stays because of d.txt.
    RemoveEmptySubdirectories(dir.filePath("src"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("src/empty")));
    EXPECT_TRUE(QFileInfo(dir.filePath("src/sub/deeper")).isDir());
    EXPECT_TRUE(QFileInfo(dir.filePath("src")).isDir());
}

TEST(FreeHelpersTest, OldFilesAreRemovedByLastAccess)
{
    QTemporaryDir dir;
    TestFiles::WriteAll(dir.filePath("old.tmp"), "12345");
    TestFiles::WriteAll(dir.filePath("new.tmp"), "1");
    QFile old(dir.filePath("old.tmp"));
    old.open(QIODevice::ReadWrite);
    const QDateTime twoDaysAgo = QDateTime::currentDateTime().addDays(-2);
    // The test depends on this stamp, so it ends here if the file system refuses it.
    ASSERT_TRUE(old.setFileTime(twoDaysAgo, QFileDevice::FileAccessTime));
    old.setFileTime(twoDaysAgo, QFileDevice::FileModificationTime);
    old.close();
    // Starting values other than zero show that the call adds to the totals: 1 + 1 file is 2, and
    // 10 + 5 bytes is 15.
    std::uint64_t count = 1;
    std::uint64_t bytes = 10;
    EXPECT_EQ(1, RemoveOldFiles(dir.filePath("*.tmp"), 0, &count, &bytes));
    EXPECT_EQ(2u, count);
    EXPECT_EQ(15u, bytes);
    EXPECT_FALSE(QFile::exists(dir.filePath("old.tmp")));
    EXPECT_TRUE(QFile::exists(dir.filePath("new.tmp")));
    EXPECT_EQ(0, RemoveOldFiles(dir.filePath("*.none"), 0, &count, &bytes));
}

}  // namespace

namespace {

TEST(FreeHelpersTest, CopyWithProgressShowsItAndCanBeCancelled)
{
    StopNowReset reset;
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("src/sub");
    for (int i = 0; i < 5; ++i)
        TestFiles::WriteAll(dir.filePath(QStringLiteral("src/sub/f%1.bin").arg(i)), QByteArray(1000, 'x'));
    QStringList titles;
    int lastPercent = -1;
    // The callback is process-wide and the one set here refers to local variables, so the previous
    // one must be back before the test returns.
    auto previous = QorProgress::SetHeadlessCallback([&](const QorProgress::Report& r) {
        titles << r.title;
        lastPercent = r.percent;
    });
    QString error;
    EXPECT_EQ(1, CopyDir(dir.filePath("src"), dir.filePath("dst"), error, 1, 1)) << error.toStdString();
    EXPECT_TRUE(titles.contains("Copying Files"));
    EXPECT_EQ(100, lastPercent);

    // Raises the flag from within a progress report, so the cancel comes while the copy is under
    // way, at the folder sub.
    QorProgress::SetHeadlessCallback([&](const QorProgress::Report& r) {
        if (r.message.endsWith("sub/"))
            StopNow.store(1);
    });
    EXPECT_EQ(0, CopyDir(dir.filePath("src"), dir.filePath("dst3"), error, 1, 1));
    EXPECT_EQ("User Cancelled", error);
    // Fewer than the five source files may have arrived; a folder that was never created lists
    // none and passes too.
    EXPECT_LT(QDir(dir.filePath("dst3/sub")).entryList(QDir::Files).size(), 5);
    QorProgress::SetHeadlessCallback(previous);
}

}  // namespace

/*
 * Tests ZipFile against the zip and unzip command line tools, so that archives written here are
 * read by another program and the other way round. Each test works in its own temporary folder,
 * and a scripted prompt handler records the messages a user would have seen. Most checks pair a
 * return value, where 0 means failure, with the number of prompts and the files left on disk. A
 * failed extraction must leave its destination as it was, even when an earlier entry was good. The
 * password listener is tested directly at the end, without an archive.
 */
#include "qorcore/foundation/QorPkwarePwdListener.h"
#include "qorcore/foundation/ZipFile.h"

#include "platform/Prompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

class ZipFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto prompts = std::make_unique<ScriptedPrompts>();
        // The installed handler is owned elsewhere, so this plain pointer is good only until
        // TearDown installs the former handler and the scripted one is destroyed.
        m_prompts = prompts.get();
        m_previous = QorPrompts::Install(std::move(prompts));
        QDir(m_dir.path()).mkpath(QStringLiteral("in"));
    }
    void TearDown() override { QorPrompts::Install(std::move(m_previous)); }

    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(TestFiles::WriteAll(path, bytes));
        return path;
    }
    static QByteArray Read(const QString& path) { return TestFiles::ReadAll(path); }
    // Runs a program with an argument vector; its exit code and output.
    static int Run(const QString& program, const QStringList& args, QByteArray* output = nullptr)
    {
        QProcess process;
        process.start(program, args);
        // Also false when the program could not be started, so a missing tool gives -1 just as a
        // run of more than 30 seconds does.
        if (!process.waitForFinished(30000))
            return -1;
        if (output)
            *output = process.readAllStandardOutput();
        return process.exitCode();
    }

    QTemporaryDir m_dir;
    ScriptedPrompts* m_prompts = nullptr;
    std::unique_ptr<QorPrompts> m_previous;
};

TEST_F(ZipFileTest, ArchiveMadeHereIsReadByUnzipAndUpdatedByALaterAdd)
{
    Write(QStringLiteral("in/a.log"), QByteArray(5000, 'a'));
    Write(QStringLiteral("in/b.log"), "bee");
    Write(QStringLiteral("in/c.txt"), "sea");
    const QString single = Write(QStringLiteral("single.txt"), "one");
    const QString path = m_dir.filePath(QStringLiteral("out.zip"));

    ZipFile zip(path);
    // The pattern is expanded by ZipFile, as no shell is involved. It takes a.log and b.log and
    // leaves c.txt out; the entries are stored without the folder name.
    ASSERT_EQ(zip.AddFiles(QStringList{ m_dir.filePath(QStringLiteral("in/*.log")) }, 0), 1);
    ASSERT_EQ(zip.AddFiles(QStringList{ single }, 1), 1);   // added to the existing archive

    QByteArray listing;
    ASSERT_EQ(Run(QStringLiteral("unzip"), { QStringLiteral("-Z1"), path }, &listing), 0);
    QStringList names = QString::fromUtf8(listing).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Sorted so that the check does not depend on the order of entries in the archive.
    names.sort();
    EXPECT_EQ(names, (QStringList{ QStringLiteral("a.log"), QStringLiteral("b.log"), QStringLiteral("single.txt") }));
    // With -t, unzip unpacks every entry in memory and compares its CRC, which covers b.log and
    // single.txt as well.
    ASSERT_EQ(Run(QStringLiteral("unzip"), { QStringLiteral("-tq"), path }), 0);
    QByteArray content;
    ASSERT_EQ(Run(QStringLiteral("unzip"), { QStringLiteral("-p"), path, QStringLiteral("a.log") }, &content), 0);
    EXPECT_EQ(content, QByteArray(5000, 'a'));
    EXPECT_TRUE(m_prompts->shown().empty());
}

TEST_F(ZipFileTest, ExtractsAnArchiveMadeByTheZipToolWithItsPassword)
{
    Write(QStringLiteral("in/secret.txt"), "hidden words");
    const QString path = m_dir.filePath(QStringLiteral("tool.zip"));
    QProcess zip;
    // Running zip inside the folder makes the entry name plain secret.txt, without a path.
    zip.setWorkingDirectory(m_dir.filePath(QStringLiteral("in")));
    zip.start(QStringLiteral("zip"), { QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("pa55"), path,
                                       QStringLiteral("secret.txt") });
    ASSERT_TRUE(zip.waitForFinished(30000));
    ASSERT_EQ(zip.exitCode(), 0);

    const QString out = m_dir.filePath(QStringLiteral("out"));
    // A wrong password gives 0 and one prompt. The next call uses the same folder, so it also
    // shows that the failure leaves nothing in the way.
    EXPECT_EQ(ZipFile(path).ExtractFiles(out, 0, QStringLiteral("wrong")), 0);
    EXPECT_EQ(m_prompts->shown().size(), 1u);
    EXPECT_NE(ZipFile(path).ExtractFiles(out, 0, QStringLiteral("pa55")), 0);
    EXPECT_EQ(Read(out + QStringLiteral("/secret.txt")), QByteArray("hidden words"));
}

TEST_F(ZipFileTest, PasswordArchiveRoundTrip)
{
    // Written and read back by ZipFile alone; the test before this one covers a password set by
    // the zip tool.
    const QString file = Write(QStringLiteral("in/data.bin"), QByteArray(100, '\x7f'));
    const QString path = m_dir.filePath(QStringLiteral("locked.zip"));
    ASSERT_EQ(ZipFile(path).AddFiles(QStringList{ file }, 0, QStringLiteral("Kennwort")), 1);
    const QString out = m_dir.filePath(QStringLiteral("out"));
    EXPECT_EQ(ZipFile(path).ExtractFiles(out, 0), 0);   // no password given
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/data.bin")));
    EXPECT_NE(ZipFile(path).ExtractFiles(out, 0, QStringLiteral("Kennwort")), 0);
    EXPECT_EQ(Read(out + QStringLiteral("/data.bin")), QByteArray(100, '\x7f'));
}

TEST_F(ZipFileTest, RefusesEntriesOutsideTheFolderAndIgnoresNonArchives)
{
    // An archive whose entry climbs out of the destination, made with the zip tool from a nested folder.
    QDir(m_dir.path()).mkpath(QStringLiteral("deep/er"));
    Write(QStringLiteral("deep/escape.txt"), "out");
    const QString path = m_dir.filePath(QStringLiteral("slip.zip"));
    QProcess zip;
    zip.setWorkingDirectory(m_dir.filePath(QStringLiteral("deep/er")));
    zip.start(QStringLiteral("zip"), { QStringLiteral("-q"), path, QStringLiteral("../escape.txt") });
    ASSERT_TRUE(zip.waitForFinished(30000));
    QByteArray listing;
    Run(QStringLiteral("unzip"), { QStringLiteral("-Z1"), path }, &listing);
    // Makes sure the zip tool kept the leading "../" in the entry name; without it the refusal
    // below would prove nothing.
    ASSERT_TRUE(listing.startsWith("../")) << listing.constData();

    // Two levels deep, so the climbing entry would land in target/escape.txt, still inside the
    // temporary folder where it can be looked for.
    const QString out = m_dir.filePath(QStringLiteral("target/inner"));
    EXPECT_EQ(ZipFile(path).ExtractFiles(out, 0), 0);
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("target/escape.txt"))));
    EXPECT_EQ(m_prompts->shown().size(), 1u);

    m_prompts->clear();
    const QString text = Write(QStringLiteral("plain.zip"), "not a zip archive at all");
    // A file that is no archive and a path that does not exist both fail silently, unlike the
    // refused entry above, which prompts once.
    EXPECT_EQ(ZipFile(text).ExtractFiles(out, 0), 0);
    EXPECT_EQ(ZipFile(m_dir.filePath(QStringLiteral("none.zip"))).ExtractFiles(out, 0), 0);
    EXPECT_TRUE(m_prompts->shown().empty());

    // With no source file found, the archive must not be created either.
    EXPECT_EQ(ZipFile(m_dir.filePath(QStringLiteral("new.zip"))).AddFiles(
                  QStringList{ m_dir.filePath(QStringLiteral("missing.txt")) }, 0), 0);
    ASSERT_EQ(m_prompts->shown().size(), 1u);
    EXPECT_EQ(m_prompts->shown()[0].text, QStringLiteral("File not found!"));
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("new.zip"))));
}

TEST_F(ZipFileTest, ADamagedEntryLeavesTheDestinationAsItWas)
{
    // Two stored (uncompressed) entries, so that the second one's data can be found in the archive and spoiled:
    // its CRC no longer matches.
    const QByteArray second = "the second entry's data";
    Write(QStringLiteral("in/first.txt"), "new first");
    Write(QStringLiteral("in/second.txt"), second);
    const QString path = m_dir.filePath(QStringLiteral("damaged.zip"));
    QProcess zip;
    zip.setWorkingDirectory(m_dir.filePath(QStringLiteral("in")));
    zip.start(QStringLiteral("zip"), { QStringLiteral("-q0"), path, QStringLiteral("first.txt"),
                                       QStringLiteral("second.txt") });
    ASSERT_TRUE(zip.waitForFinished(30000));
    ASSERT_EQ(zip.exitCode(), 0);
    QByteArray bytes = Read(path);
    const qsizetype at = bytes.indexOf(second);
    // The data has to occur exactly once, or the change below might hit something other than the
    // second entry's content.
    ASSERT_GT(at, 0);
    ASSERT_EQ(bytes.indexOf(second, at + 1), -1);
    // Turns the "s" of "second" into "X". The length stays the same, so the sizes and offsets in
    // the archive still hold and only the CRC gives the damage away.
    bytes[at + 4] = 'X';
    ASSERT_TRUE(TestFiles::WriteAll(path, bytes));

    QDir(m_dir.path()).mkpath(QStringLiteral("dest"));
    const QString dest = m_dir.filePath(QStringLiteral("dest"));
    Write(QStringLiteral("dest/first.txt"), "old first");
    Write(QStringLiteral("dest/keep.txt"), "kept");
    // Hidden entries are listed too, so a leftover folder with a dotted name would also show up in
    // the later comparisons.
    const QStringList before = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    EXPECT_EQ(ZipFile(path).ExtractFiles(dest, 0), 0);
    EXPECT_EQ(m_prompts->shown().size(), 1u);
    // The first entry is intact and comes first in the archive, yet its new content must not reach
    // the destination once the second has failed.
    EXPECT_EQ(Read(dest + QStringLiteral("/first.txt")), QByteArray("old first"));
    EXPECT_EQ(Read(dest + QStringLiteral("/keep.txt")), QByteArray("kept"));
    EXPECT_EQ(QDir(dest).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{ QStringLiteral("first.txt"), QStringLiteral("keep.txt") }));
    // No staging folder is left beside the destination.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);

    // A destination that did not exist is not made by a failed extraction.
    const QString fresh = m_dir.filePath(QStringLiteral("fresh/inner"));
    EXPECT_EQ(ZipFile(path).ExtractFiles(fresh, 0), 0);
    EXPECT_FALSE(QFileInfo::exists(fresh));

    // The same archive undamaged replaces the file, adds the new one and keeps the rest.
    bytes[at + 4] = second[4];
    ASSERT_TRUE(TestFiles::WriteAll(path, bytes));
    EXPECT_NE(ZipFile(path).ExtractFiles(dest, 0), 0);
    EXPECT_EQ(Read(dest + QStringLiteral("/first.txt")), QByteArray("new first"));
    EXPECT_EQ(Read(dest + QStringLiteral("/second.txt")), second);
    EXPECT_EQ(Read(dest + QStringLiteral("/keep.txt")), QByteArray("kept"));
    // Compared with the list taken at the start, this also shows that the failed extraction into
    // fresh/inner left no "fresh" folder behind.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

TEST_F(ZipFileTest, AnEntryThatCannotTakeItsPlaceChangesNothing)
{
    Write(QStringLiteral("in/a.txt"), "a");
    Write(QStringLiteral("in/b.txt"), "b");
    const QString path = m_dir.filePath(QStringLiteral("two.zip"));
    ASSERT_EQ(ZipFile(path).AddFiles(QStringList{ m_dir.filePath(QStringLiteral("in/*.txt")) }, 0), 1);
    // In the destination, a folder stands where the archive's second file would go.
    QDir(m_dir.path()).mkpath(QStringLiteral("dest/b.txt"));
    // The first entry could replace this file without trouble. Its old content must survive
    // because the second entry, though undamaged, has no place to go.
    Write(QStringLiteral("dest/a.txt"), "old a");
    const QString dest = m_dir.filePath(QStringLiteral("dest"));

    EXPECT_EQ(ZipFile(path).ExtractFiles(dest, 0), 0);
    EXPECT_EQ(m_prompts->shown().size(), 1u);
    EXPECT_EQ(Read(dest + QStringLiteral("/a.txt")), QByteArray("old a"));
    EXPECT_TRUE(QFileInfo(dest + QStringLiteral("/b.txt")).isDir());
}

TEST(QorPkwarePwdListener, AnswersOnlyTheRequestsItShould)
{
    QorPkwarePwdListener* listener = QorPkwarePwdListener::Create();
    QByteArray reply;
    // The same request is answered with 0 in the first case below, so the refusal here is due to
    // the missing password alone.
    EXPECT_EQ(listener->OnPasswordRequest(nullptr, 0, 1, 0, 0, reply), 3);   // no password stored
    listener->SetPassword("pw");
    // An answer of 0 hands over the password and 3 refuses. With flags 1 only attempt 0 is
    // answered; with flags 2 the options decide, so attempt 2 passes with options 1 and fails with
    // options 0; with flags 0 nothing is given.
    const struct { unsigned flags, options, attempt; int answer; } cases[] = {
        { 1, 0, 0, 0 },   // first attempt
        { 1, 0, 1, 3 },   // a retry with bit 0 set
        { 2, 1, 2, 0 },   // asked again by the other rule
        { 2, 0, 2, 3 },
        { 2, 1, 4, 3 },   // past the third attempt
        { 0, 1, 0, 3 },
    };
    for (const auto& c : cases) {
        // Emptied each time, so a refused request is seen to leave the reply alone and not to keep
        // the password from the case before.
        reply.clear();
        EXPECT_EQ(listener->OnPasswordRequest(nullptr, 5, c.flags, c.options, c.attempt, reply), c.answer)
            << c.flags << " " << c.options << " " << c.attempt;
        EXPECT_EQ(reply, c.answer == 0 ? QByteArray("pw") : QByteArray());
    }
    EXPECT_EQ(listener->QueryInterface(27), listener);
    EXPECT_EQ(listener->QueryInterface(26), nullptr);
    // Create starts the count at 1 and QueryInterface does not raise it, so this first AddRef
    // gives 2. Two releases then end the object's life, and it must not be used after the second.
    EXPECT_EQ(listener->AddRef(), 2);
    EXPECT_EQ(listener->Release(), 1);
    EXPECT_EQ(listener->Release(), 0);   // destroyed
}

} // namespace

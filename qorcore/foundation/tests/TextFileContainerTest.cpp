/*
 * Exercises TextFileContainer, a list of text lines with a reading cursor and a list of messages,
 * against small files in temporary folders. The tests go from loading and walking, through saving
 * and appending, to failures, the archived form and the replaceable route for file access. Saved
 * files are compared as raw bytes, since both the one-byte characters and the CR LF line ends
 * matter. The prompt handler and the safe mode route are shared by the whole process, so a test
 * that swaps one in puts the former one back.
 */
#include "qorcore/foundation/TextFileContainer.h"

#include "platform/CArchive.h"
#include "platform/Exceptions.h"
#include "platform/Prompts.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

TEST(TextFileContainerTest, LoadsLinesAndWalksThem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("three.txt");
    // CR LF and a bare LF both end a line, and the final CR LF does not add an empty fourth one.
    // The byte E9 is read as the character U+00E9.
    TestFiles::WriteAll(path, "one\r\ntwo\n\xE9t\xE9\r\n");
    TextFileContainer text;
    ASSERT_TRUE(text.LoadFromFile(path));
    EXPECT_EQ(3, text.GetLineCount());
    QString line;
    EXPECT_TRUE(text.GetNextLine(line));
    EXPECT_EQ("one", line);
    EXPECT_TRUE(text.GetNextLine(line));
    EXPECT_EQ("two", line);
    EXPECT_TRUE(text.GetNextLine(line));
    EXPECT_EQ(QString::fromUtf8("\u00e9t\u00e9"), line);
    EXPECT_FALSE(text.GetNextLine(line));
    EXPECT_TRUE(text.GetLineRelativeToLast(0, line));
    EXPECT_EQ(QString::fromUtf8("\u00e9t\u00e9"), line);
    EXPECT_FALSE(text.GetLineRelativeToLast(3, line));
    EXPECT_FALSE(text.IncrementCurrentLine(1));
    EXPECT_TRUE(text.IncrementCurrentLine(-3));
    EXPECT_EQ(0, text.GetCurrentLineIndex());
    EXPECT_FALSE(text.ReplaceLine(3, "x"));
    EXPECT_TRUE(text.ReplaceCurrentLine("ONE"));
    EXPECT_TRUE(text.PreviewNextLine(line));
    EXPECT_EQ("ONE", line);
}

TEST(TextFileContainerTest, SavesAndAppendsWithCrLf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.txt");
    TextFileContainer text;
    text.AddLine("a");
    text.AddLine("%d|%s|%.2f", 3, QString("x"), 1.5);
    text.AddBlankLine();
    // Goes in front of the lines already added. The blank line stays last and is saved as a bare
    // CR LF.
    text.InsertLine(0, "first %d", 0);
    ASSERT_TRUE(text.SaveToFile(path, 1));
    EXPECT_EQ(QByteArray("first 0\r\na\r\n3|x|1.50\r\n\r\n"), TestFiles::ReadAll(path));
    TextFileContainer more;
    more.AddLine(QString::fromUtf8("\u00fc"));
    ASSERT_TRUE(more.AppendToFile(path));
    EXPECT_EQ(QByteArray("first 0\r\na\r\n3|x|1.50\r\n\r\n\xFC\r\n"), TestFiles::ReadAll(path));
}

TEST(TextFileContainerTest, UnwritableCharacterFailsBeforeTheFileIsTouched)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.txt");
    TestFiles::WriteAll(path, "old\r\n");
    TextFileContainer text;
    // The euro sign has no one-byte form in the saved file. That is reported by an exception,
    // whereas a folder that does not exist makes SaveToFile return false.
    text.AddLine(QString::fromUtf8("\u20ac"));
    EXPECT_THROW(text.SaveToFile(path), CFileException);
    EXPECT_EQ(QByteArray("old\r\n"), TestFiles::ReadAll(path));
}

TEST(TextFileContainerTest, FailedOpenLeavesAMessage)
{
    QTemporaryDir dir;
    TextFileContainer text;
    // A failed load still empties the container, so this line must be gone afterwards.
    text.AddLine("stale");
    const QString missing = dir.filePath("missing.txt");
    EXPECT_FALSE(text.LoadFromFile(missing));
    EXPECT_EQ(0, text.GetLineCount());
    CStringArray results;
    ASSERT_TRUE(text.GetResults(results));
    ASSERT_EQ(1, results.GetSize());
    EXPECT_EQ("Unable to open file: " + missing, results[0]);
    EXPECT_FALSE(text.SaveToFile(dir.filePath("no/such/folder.txt")));

    auto scripted = std::make_unique<ScriptedPrompts>();
    ScriptedPrompts* prompts = scripted.get();
    auto previous = QorPrompts::Install(std::move(scripted));
    // Messages from the failed load would otherwise appear in the prompt text checked below.
    text.ClearResults();
    text.SeekToBegin();
    text.IncrementCurrentLine(0);
    text.MarkError("bad value");
    text.Errors().Add("second");
    text.PopResultsMessage("Export failed");
    // Taking the scripted handler back keeps it alive in mine; prompts points to it and is read
    // below.
    auto mine = QorPrompts::Install(std::move(previous));
    ASSERT_EQ(1u, prompts->shown().size());
    EXPECT_EQ("Export failed\nLine 0: bad value\nsecond\n", prompts->shown()[0].text);
}

TEST(TextFileContainerTest, StoredFormRoundTripsAndStartsWithItsVersion)
{
    TextFileContainer text;
    text.AddLine("a");
    text.AddLine("b");
    text.IncrementCurrentLine(1);
    text.MarkError("e");
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        CArchive ar(&buffer, CArchive::store);
        text.Serialize(ar);
        ar.Close();
    }
    const QByteArray bytes = buffer.data();
    // The length is given because the first byte is zero: without it the literal would be read as
    // a C string and come out empty.
    EXPECT_EQ(QByteArray("\x00\x01\x00\x00\x00\x02\x00", 7), bytes.left(7));
    QByteArray copy = bytes;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    CArchive ar(&in, CArchive::load);
    TextFileContainer back;
    back.Serialize(ar);
    EXPECT_TRUE(back == text);
    EXPECT_EQ(1, back.GetCurrentLineIndex());
    CStringArray results;
    ASSERT_TRUE(back.GetResults(results));
    EXPECT_EQ("Line 1: e", results[0]);

    TextFileContainer other;
    other.AddLine("a");
    other.AddLine("b");
    EXPECT_TRUE(other == text);  // cursor and errors do not count
    other.AddLine("c");
    EXPECT_TRUE(other != text);
}

// Reports success without touching the disk and counts all three operations in one number.
class RecordingRoute : public TextFileSafeModeRoute
{
public:
    bool IsSessionOpen() const override { return true; }
    bool Load(TextFileContainer&, const QString&) override { return ++calls, true; }
    bool Save(TextFileContainer&, const QString&, int) override { return ++calls, true; }
    bool Append(TextFileContainer&, const QString&) override { return ++calls, true; }
    int calls = 0;
};

TEST(TextFileContainerTest, SafeModeRouteIsTakenUnlessSwitchedOff)
{
    QTemporaryDir dir;
    RecordingRoute route;
    // The setting is static but the route is a local object, so the former route has to be back in
    // place before this function returns.
    TextFileSafeModeRoute* previous = TextFileContainer::SetSafeModeRoute(&route);
    TextFileContainer text;
    text.SaveToFile(dir.filePath("x.txt"));
    EXPECT_EQ(1, route.calls);
    text.DisableSafeMode();
    TextFileContainer copy(text);
    copy.SaveToFile(dir.filePath("y.txt"));
    EXPECT_EQ(2, route.calls);  // the switch is not copied
    text.SaveToFile(dir.filePath("z.txt"));
    EXPECT_EQ(2, route.calls);
    EXPECT_TRUE(QFile::exists(dir.filePath("z.txt")));
    TextFileContainer::SetSafeModeRoute(previous);
}

}  // namespace

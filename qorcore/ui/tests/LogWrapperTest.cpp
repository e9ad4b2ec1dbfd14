/*
 * Checks the log from a single entry up to whole files: how details are kept, how entries are
 * trimmed, copied and searched, and how a log is written as HTML, XML, text and archive bytes.
 * Entries are added at the end, so index 0 is the oldest, though the summary list and the HTML run
 * newest first. The archive tests compare against bytes written by hand and then damage stored
 * bytes to see that a failed load leaves the log as it was.
 */
#include "qorcore/ui/LogWrapper.h"

#include "ArchiveBytes.h"
#include "platform/Prompts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

#include <sstream>

namespace {

CStringArray Lines(std::initializer_list<const char*> texts)
{
    CStringArray lines;
    for (const char* text : texts)
        lines.Add(QLatin1String(text));
    return lines;
}

// Summaries in stored order, oldest first, which lets the tests compare a whole log in one line.
std::vector<QString> Summaries(const LogWrapper& log)
{
    std::vector<QString> summaries;
    for (qint64 i = 0; i < log.GetNumEntries(); ++i)
        summaries.push_back(log.GetEntry(i)->Summary());
    return summaries;
}

TEST(LogEntry, DetailsAreKeptCompressedAndReadBack)
{
    LogEntry entry;
    CStringArray lines;
    // An entry that was never given details reports 0 from both calls.
    EXPECT_EQ(entry.GetDetails(lines), 0);
    EXPECT_EQ(entry.CheckDetails(), 0);

    CStringArray many;
    for (int i = 0; i < 200; ++i)
        many.Add(QStringLiteral("pose %1: residual 0.0125 mm").arg(i));
    entry.SetDetails(many);
    EXPECT_EQ(entry.CheckDetails(), 1);
    ASSERT_EQ(entry.GetDetails(lines), 1);
    EXPECT_EQ(lines, many);

    // Setting an empty array removes the details, and the entry reports 0 again.
    entry.SetDetails(CStringArray());
    EXPECT_EQ(entry.CheckDetails(), 0);
}

TEST(LogEntry, StoredFormByHand)
{
    // Version 0: version, significance byte, 64-bit time, the summary "Hi", then the plain lines "a" and "b".
    const QByteArray version0 = TestBytes::Hex("00 64 e803000000000000 fffeff02 48006900"
                                               "0200 fffeff01 6100 fffeff01 6200");
    LogEntry old;
    ASSERT_TRUE(TestBytes::LoadObject(version0, old));
    // The significance byte 64 is 100 in decimal and loads as NORMAL.
    EXPECT_EQ(old.GetSignificance(), LogEntry::NORMAL);
    EXPECT_EQ(old.TimeStamp().GetTime(), 1000);
    EXPECT_EQ(old.Summary(), QStringLiteral("Hi"));
    CStringArray lines;
    ASSERT_EQ(old.GetDetails(lines), 1);
    EXPECT_EQ(lines, Lines({ "a", "b" }));

    // Stored again it is version 1, the significance's low byte first, the details as the memory file (its
    // 32-bit form marker 1 and its length, here 0).
    LogEntry entry;
    entry.SetSignificance(LogEntry::FILE_OPERATION);
    entry.SetTimeStamp(CTime(1000));
    entry.SetSummary(QStringLiteral("Hi"));
    const QByteArray stored = TestBytes::StoreObject(entry);
    // Compared as hex text so that a mismatch can be read in the failure message.
    EXPECT_EQ(stored.toHex(), TestBytes::Hex("01 e1 e803000000000000 fffeff02 48006900 01000000 00000000").toHex());

    old.SetSignificance(LogEntry::HIGH);
    LogEntry back;
    // The details came in as plain version 0 lines and are now stored in the version 1 form, so
    // this shows that an old entry survives the conversion.
    ASSERT_TRUE(TestBytes::LoadObject(TestBytes::StoreObject(old), back));
    EXPECT_EQ(back.GetSignificance(), LogEntry::HIGH);
    ASSERT_EQ(back.GetDetails(lines), 1);
    EXPECT_EQ(lines, Lines({ "a", "b" }));
}

TEST(LogWrapper, AddingTruncatingAndTrimming)
{
    LogWrapper log;
    CStringArray many;
    for (int i = 0; i < 600; ++i)
        many.Add(QString::number(i));
    log.AddEntry(QStringLiteral("long"), many, LogEntry::HIGH);
    CStringArray kept;
    ASSERT_EQ(log.GetEntry(0)->GetDetails(kept), 1);
    // Of the 600 lines the first 500 stay, at indexes 0 to 499, and the marker is added as number
    // 501.
    ASSERT_EQ(kept.GetSize(), 501);
    EXPECT_EQ(kept[499], QStringLiteral("499"));
    EXPECT_EQ(kept[500], QStringLiteral("... TRUNCATED ..."));

    log.AddEntry(CStringArray());
    EXPECT_EQ(log.GetNumEntries(), 1) << "no lines, no entry";
    log.AddEntry(Lines({ "summary", "detail" }));
    // When only lines are given, the first becomes the summary.
    EXPECT_EQ(log.GetEntry(1)->Summary(), QStringLiteral("summary"));

    // Two entries are there already, so the log now has ten, the last named "9".
    for (int i = 2; i < 10; ++i)
        log.AddEntry(QString::number(i));
    log.ClearAllButMostRecent(3);
    EXPECT_EQ(Summaries(log), (std::vector<QString>{ "7", "8", "9" }));
    // Asking to keep more than there are leaves all three in place.
    log.ClearAllButMostRecent(5);
    EXPECT_EQ(log.GetNumEntries(), 3);

    CStringArray newestFirst;
    log.GetLogSummary(newestFirst);
    EXPECT_EQ(newestFirst, Lines({ "9", "8", "7" }));

    LogWrapper copy;
    // Takes the two most recent entries and keeps their order.
    copy.CopyLog(log, 2);
    EXPECT_EQ(Summaries(copy), (std::vector<QString>{ "8", "9" }));
}

TEST(LogWrapper, SearchWrapsAroundOnce)
{
    LogWrapper empty;
    // Both are passed in as the starting point and changed to the place found. A detail of -1
    // stands for the entry's summary, and 0 is its first detail line.
    int entry = 0, detail = -1;
    EXPECT_FALSE(empty.Search(QStringLiteral("*"), entry, detail, false));

    LogWrapper log;
    log.AddEntry(QStringLiteral("target"));
    log.AddEntry(QStringLiteral("other"), Lines({ "x", "deep target line" }));
    log.AddEntry(QStringLiteral("third"));

    // Only the starting entry's summary matches: the search goes round and finds it.
    entry = 0;
    detail = -1;
    LogWrapper single;
    single.AddEntry(QStringLiteral("match me"));
    single.AddEntry(QStringLiteral("no"));
    single.AddEntry(QStringLiteral("no"));
    // The search ignores case and accepts a match inside the text. It starts at the very summary
    // that matches, so it passes the other two entries before coming back to it.
    EXPECT_TRUE(single.Search(QStringLiteral("MATCH"), entry, detail, false));
    EXPECT_EQ(entry, 0);
    EXPECT_EQ(detail, -1);

    entry = 0;
    detail = 0; // past the first entry's summary
    ASSERT_TRUE(log.Search(QStringLiteral("target"), entry, detail, false));
    EXPECT_EQ(entry, 1);
    // The match is in "deep target line", the second detail, after "x" at 0.
    EXPECT_EQ(detail, 1);
    // The entry is still 1 from the last search, and 2 lies past its last detail. The search
    // therefore goes through "third" and wraps round to "target".
    detail = 2;
    ASSERT_TRUE(log.Search(QStringLiteral("target"), entry, detail, false));
    EXPECT_EQ(entry, 0) << "forward from the last detail wraps to the first entry";
    entry = 2;
    detail = -1;
    ASSERT_TRUE(log.Search(QStringLiteral("deep*"), entry, detail, true));
    EXPECT_EQ(entry, 1);
    EXPECT_EQ(detail, 1);
    entry = 0;
    detail = -1;
    // After one full round the search gives up, so a missing text can't loop for ever.
    EXPECT_FALSE(log.Search(QStringLiteral("absent"), entry, detail, true));
}

TEST(LogWrapper, HtmlShowsTheNewestEntriesEscaped)
{
    LogWrapper log;
    for (const char* summary : { "one", "two", "three", "four", "<b>five</b>" })
        log.AddEntry(QLatin1String(summary), LogEntry::FILE_OPERATION);
    std::ostringstream html;
    // Five entries are in the log but only the newest two may be written, which is why "three"
    // must not occur below.
    log.RenderLogToHTML(html, 2);
    const std::string text = html.str();
    // Searching backwards from position 0 can match only at the start, so this tests the opening
    // text.
    EXPECT_EQ(text.rfind("<table border=1 cellpadding=2 cellspacing=1>\n", 0), 0u);
    const auto five = text.find("&lt;b&gt;five&lt;/b&gt;");
    const auto four = text.find(">four<");
    // Both positions are checked before they are compared: npos is the largest value, so a missing
    // "four" would otherwise pass as coming later.
    ASSERT_NE(five, std::string::npos);
    ASSERT_NE(four, std::string::npos);
    EXPECT_LT(five, four) << "newest first";
    EXPECT_EQ(text.find("three"), std::string::npos);
    // The first row is white and the next one grey.
    EXPECT_LT(text.find("bgcolor=\"#FFFFFF\""), text.find("bgcolor=\"#DDDDDD\""));
    EXPECT_NE(text.find("FILE OPERATION"), std::string::npos);
    // The closing tag and its line feed are nine characters.
    EXPECT_EQ(text.substr(text.size() - 9), "</table>\n");
}

TEST(LogWrapper, XmlAndTextFiles)
{
    LogWrapper log;
    log.AddEntry(QStringLiteral("a & b"), Lines({ "x<y" }), LogEntry::MEDIUM);
    QString xml;
    QTextStream out(&xml);
    log.WriteToXML(out, QString());
    // The stream buffers its output, so it is flushed before the string is read.
    out.flush();
    // The stamp is taken from the entry itself, so the expected text does not depend on when the
    // test runs.
    const QString stamp = log.GetEntry(0)->TimeStamp().Format(QStringLiteral("%Y%m%d@%H%M%S"));
    EXPECT_EQ(xml, QStringLiteral("<LogWrapper>\n\t<Entries>\n\t\t<LogEntry timestamp=\"%1\" significance=\"MEDIUM\" "
                                  "summary=\"a &amp; b\">\n\t\t\t<Details>\n\t\t\t\t<detail>x&lt;y</detail>\n"
                                  "\t\t\t</Details>\n\t\t</LogEntry>\n\t</Entries>\n</LogWrapper>\n")
                       .arg(stamp));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    ASSERT_EQ(log.WriteToTextFile(path), 1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // The line begins with a time that varies, so only its end is compared. Details follow on
    // lines of their own after a tab.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("  a & b")));
    EXPECT_EQ(lines[1], QStringLiteral("\tx<y"));

    auto prompts = std::make_unique<ScriptedPrompts>();
    // Install takes ownership, so a plain pointer is kept to read the prompts. It is good only
    // until the previous prompts are put back at the end.
    ScriptedPrompts* shown = prompts.get();
    auto previous = QorPrompts::Install(std::move(prompts));
    EXPECT_EQ(log.WriteToTextFile(dir.filePath(QStringLiteral("no/such/dir/log.txt"))), 0);
    ASSERT_EQ(shown->shown().size(), 1u);
    EXPECT_EQ(shown->shown()[0].text, QStringLiteral("Unable to open file for writing."));
    QorPrompts::Install(std::move(previous));
}

TEST(LogWrapper, TextFileMirrorsNewEntriesAndRollsOver)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("events.log"));
    {
        QFile big(path);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // 100 bytes is over the limit of 50 given below, so enabling the mirror has to move this
        // file aside. The inner block closes the file first, so all its bytes are written.
        big.write(QByteArray(100, 'x'));
    }
    LogWrapper log;
    log.EnableTextFileLogging(path, 50);
    EXPECT_EQ(QFile(path + QStringLiteral(".backup")).size(), 100);
    log.AddEntry(QStringLiteral("first"));
    // Entries added after this go to the log alone.
    log.DisableTextFileLogging();
    log.AddEntry(QStringLiteral("not mirrored"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("  first\n"));
    EXPECT_FALSE(text.contains("not mirrored"));

    LogWrapper failing;
    failing.EnableTextFileLogging(dir.filePath(QStringLiteral("no/such/dir/x.log")), 1000);
    // A mirror file that can't be opened is reported as an entry in the log itself.
    ASSERT_EQ(failing.GetNumEntries(), 1);
    EXPECT_EQ(failing.GetEntry(0)->GetSignificance(), LogEntry::FILE_OPERATION);
    EXPECT_TRUE(failing.GetEntry(0)->Summary().startsWith(QStringLiteral("Could not open Text log file: ")));
}

TEST(LogWrapper, StoredFormRoundTripAndFailedLoadKeepsTheLog)
{
    LogWrapper log;
    log.AddEntry(QStringLiteral("kept"), Lines({ "d1", "d2" }), LogEntry::LOW);
    log.AddEntry(QStringLiteral("second"));
    const QByteArray bytes = TestBytes::StoreObject(log);
    EXPECT_EQ(bytes.left(3).toHex(), QByteArray("000200")) << "version 0, then a 16-bit count";

    LogWrapper back;
    ASSERT_TRUE(TestBytes::LoadObject(bytes, back));
    EXPECT_EQ(Summaries(back), (std::vector<QString>{ "kept", "second" }));
    CStringArray lines;
    back.GetEntry(0)->GetDetails(lines);
    EXPECT_EQ(lines, Lines({ "d1", "d2" }));

    // The second entry has no details, so it ends in eight bytes of form marker and length. Losing
    // five of them breaks the load inside the last entry, after the first has been read.
    TestBytes::LoadDamaged(bytes.left(bytes.size() - 5), [&](CArchive& ar) {
        EXPECT_THROW(back.Serialize(ar), CArchiveException);
    });
    // The two entries from the earlier load are still there, so a failed load must not have
    // touched them.
    EXPECT_EQ(back.GetNumEntries(), 2);

    // Two entries, the second a back reference to the first (index 1 is the entry's class, 2 the entry): the
    // entry would be owned twice, so the log is refused.
    LogWrapper one;
    one.AddEntry(QStringLiteral("only"));
    QByteArray repeated = TestBytes::StoreObject(one);
    ASSERT_EQ(repeated.left(3).toHex(), QByteArray("000100"));
    // Byte 0 is the version and byte 1 the low half of the count, so the log now claims two
    // entries.
    repeated[1] = 2;
    // The 16-bit tag 2 takes the place of a second entry.
    repeated.append(QByteArray::fromHex("0200"));
    TestBytes::LoadDamaged(repeated, [&](CArchive& ar) {
        EXPECT_THROW(back.Serialize(ar), CArchiveException);
    });
    EXPECT_EQ(back.GetNumEntries(), 2);

    // Version 0, one entry, and that entry the null object tag.
    TestBytes::LoadDamaged(QByteArray::fromHex("0001000000"), [&](CArchive& ar) {
        EXPECT_THROW(back.Serialize(ar), CArchiveException);
    });
    EXPECT_EQ(back.GetNumEntries(), 2);
}

} // namespace

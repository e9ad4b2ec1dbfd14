/*
 * Checks the string helpers against inputs and expected results: comma-separated rows, point
 * names, numbered names, wildcards, stored strings, paths, times, HTML and character sets. Many
 * helpers write to an output passed by reference and report success as 1 or 0. Several outputs are
 * therefore filled beforehand, to show whether a call replaces them, appends to them or leaves
 * them alone when it fails. The small functions at the top build input arrays and expected lists
 * that can be compared directly.
 */
#include "qorcore/foundation/StringHelper.h"

#include "platform/CArchive.h"
#include "platform/Exceptions.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

CStringArray Items(std::initializer_list<const char*> texts)
{
    CStringArray a;
    for (const char* t : texts)
        a.Add(QString::fromUtf8(t));
    return a;
}

// A vector compares with == by size, order and content, which EXPECT_EQ needs.
std::vector<QString> Values(const CStringArray& a)
{
    return a.values();
}

std::vector<QString> V(std::initializer_list<const char*> texts)
{
    std::vector<QString> v;
    for (const char* t : texts)
        v.push_back(QString::fromUtf8(t));
    return v;
}

TEST(StringHelperTest, CsvRowsAreSplitByTheQuotingRules)
{
    struct Row
    {
        const char* row;
        std::vector<QString> items;
    };
    // A trailing comma adds an empty last item, but a last item of spaces only is dropped. An
    // empty row has no items, while a lone comma has two. Commas inside quotes do not split, and a
    // doubled quote stands for one.
    const Row rows[] = {
        {"a,b,c", V({"a", "b", "c"})},
        {"a,,b", V({"a", "", "b"})},
        {"a,b,", V({"a", "b", ""})},
        {"\"x,y\",z", V({"x,y", "z"})},
        {"a\"\"b", V({"a\"b"})},
        {"a,b,   ", V({"a", "b"})},
        {"", V({})},
        {",", V({"", ""})},
        // An unbalanced quote keeps everything after it in the last item: nothing is lost.
        {"a,\"b,c", V({"a", "b,c"})},
    };
    for (const Row& r : rows) {
        CStringArray items;
        EXPECT_EQ(1, StringHelper::GetCSVItems(QString::fromUtf8(r.row), items));
        EXPECT_EQ(r.items, Values(items)) << r.row;
    }

    QString item;
    // The index starts at 0, so 2 is the last item and 3 is past the end. That is an ordinary
    // failure, while a negative index throws.
    EXPECT_EQ(1, StringHelper::GetCSVItem("a,b,c", 2, item));
    EXPECT_EQ("c", item);
    EXPECT_EQ(0, StringHelper::GetCSVItem("a,b,c", 3, item));
    EXPECT_THROW(StringHelper::GetCSVItem("a", -1, item), CInvalidArgException);
}

TEST(StringHelperTest, CsvExTrimsAndSkipsCommentsAndEmptyRows)
{
    CStringArray items;
    // Spaces are trimmed inside the quotes too: " b " becomes b.
    EXPECT_EQ(1, StringHelper::GetCSVItemsEx("  a , \" b \" ,c  ", items));
    EXPECT_EQ(V({"a", "b", "c"}), Values(items));
    // The array still holds three items from the call above, so the check that follows shows that
    // a skipped row clears it.
    EXPECT_EQ(0, StringHelper::GetCSVItemsEx("// comment, here", items));
    EXPECT_TRUE(items.IsEmpty());
    EXPECT_EQ(0, StringHelper::GetCSVItemsEx(" , , ", items));
    EXPECT_TRUE(items.IsEmpty());
    EXPECT_EQ(0, StringHelper::GetCSVItemsEx(QString(), items));
}

TEST(StringHelperTest, CsvWritingQuotesOnlyItemsWithCommasAndReadsBack)
{
    QString row = "start:";
    StringHelper::SetCSVItemsIntoRow(Items({"a,b", "say \"hi\"", "plain"}), row);
    // The row is appended to, not replaced. Only the item with a comma is put in quotes, but
    // quotes inside an item are doubled either way.
    EXPECT_EQ("start:\"a,b\",say \"\"hi\"\",plain", row);

    QString again;
    // Starts from an empty row, because a prefix would be read back as part of the first item.
    StringHelper::SetCSVItemsIntoRow(Items({"a,b", "say \"hi\"", "plain"}), again);
    CStringArray back;
    StringHelper::GetCSVItems(again, back);
    EXPECT_EQ(V({"a,b", "say \"hi\"", "plain"}), Values(back));
}

TEST(StringHelperTest, PointNamesAreTakenApartAndAssembled)
{
    QString c = "old", g, p;
    // The form with three outputs needs both separators. An empty collection is allowed, as in
    // ::A::P1, but a blank group is not.
    EXPECT_EQ(0, StringHelper::DissectPointName("A::P1", c, g, p));
    EXPECT_EQ(1, StringHelper::DissectPointName("::A::P1", c, g, p));
    EXPECT_EQ("", c);
    EXPECT_EQ("A", g);
    EXPECT_EQ("P1", p);
    EXPECT_EQ(1, StringHelper::DissectPointName("C::G 1::P 2", c, g, p));
    EXPECT_EQ("C", c);
    EXPECT_EQ("G 1", g);
    EXPECT_EQ(0, StringHelper::DissectPointName("C:: ::P", c, g, p));
    // The form with two outputs takes the same name without a collection.
    EXPECT_EQ(1, StringHelper::DissectPointName("A::P1", g, p));
    EXPECT_EQ("A", g);
    EXPECT_EQ("P1", p);

    // The part between the two single colons is not returned.
    EXPECT_EQ(1, StringHelper::DissectOptionalCollectionAndGroupName("C:x:G", c, g));
    EXPECT_EQ("C", c);
    EXPECT_EQ("G", g);
    EXPECT_EQ(0, StringHelper::DissectOptionalCollectionAndGroupName(QString(), c, g));

    QString name;
    // A blank collection is left out together with its separator.
    StringHelper::AssembleFullTargetName("  ", "G", "P", name);
    EXPECT_EQ("G::P", name);
    StringHelper::AssembleFullTargetName("C", "G", "P", name);
    EXPECT_EQ("C::G::P", name);
}

TEST(StringHelperTest, NamesIncrement)
{
    struct Row
    {
        const char* name;
        int step;
        const char* expected;
    };
    // A name without a number counts from 0, and leading zeros keep the width: P007 gives P008 and
    // run09 gives run10. A suffix _0 first becomes _1; the next step raises the number before the
    // $ and returns to _0, so P1$A_1 gives P2$A_0.
    const Row rows[] = {
        {"run", 1, "run1"},     {"run9", 1, "run10"},      {"run09", 1, "run10"}, {"P007", 1, "P008"},
        {"P1", -3, "P0.1000"},  {"P5", 0, "P5"},           {"12", 5, "17"},
        {"P1$A_0", 1, "P1$A_1"}, {"P1$A_1", 1, "P2$A_0"},  {"P1$A", 1, "P2$A_0"},
    };
    for (const Row& r : rows) {
        QString name = QString::fromUtf8(r.name);
        EXPECT_EQ(1, StringHelper::IncrementTargetName(name, r.step)) << r.name;
        EXPECT_EQ(QString::fromUtf8(r.expected), name) << r.name;
    }
    QString empty;
    EXPECT_EQ(0, StringHelper::IncrementName(empty, 1));

    // There is no carry: after Z another A is appended, so AZ becomes AZA. A lower-case a becomes
    // A.
    const std::pair<const char*, const char*> alpha[] = {{"", "A"}, {"AZ", "AZA"}, {"a", "A"}, {"B", "C"}};
    for (const auto& [in, out] : alpha) {
        QString name = QString::fromUtf8(in);
        StringHelper::IncrementAlpha(name);
        EXPECT_EQ(QString::fromUtf8(out), name);
    }
}

TEST(StringHelperTest, NamesCompareIgnoringSpacesCaseAndNumberWidth)
{
    // Returns 1 for equal names, unlike the ordering comparison below, where 0 means equal.
    EXPECT_EQ(1, StringHelper::NameCompare("Point 1", "point1"));
    EXPECT_EQ(0, StringHelper::NameCompare("A", "B"));

    struct Row
    {
        const char* a;
        const char* b;
        int expected;
    };
    // With equal text the numbers decide, so P10 comes after P9. Different texts give 100 or -100,
    // a bare number sorts before a name with text, and an empty name gives -5.
    const Row rows[] = {
        {"P10", "P9", 1}, {"P2", "P10", -1}, {"p 2", "P2", 0}, {"", "P1", -5},
        {"7", "P1", -1},  {"P1", "7", 1},    {"A1", "B1", -100}, {"B1", "A1", 100},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.expected, StringHelper::NumberedNameCompare(r.a, r.b)) << r.a << " " << r.b;

    int last = 0;
    double value = 0;
    // The dash belongs to the text and is not a sign: the value is 5, and last is 1, the index of
    // the dash.
    StringHelper::DivideNumberedName("P-5", last, value);
    EXPECT_EQ(1, last);
    EXPECT_EQ(5.0, value);

    QString text;
    std::int64_t number = 0;
    int digits = 0;
    StringHelper::DivideNumberedName("run007", text, number, digits);
    EXPECT_EQ("run", text);
    EXPECT_EQ(7, number);
    // The digit count keeps the width of 007, which the number 7 alone would lose.
    EXPECT_EQ(3, digits);
}

TEST(StringHelperTest, SubstringsAndTokens)
{
    QString l, r;
    // Splits at the first separator only; later ones stay in the right part.
    EXPECT_EQ(1, StringHelper::SplitString("a=b=c", "=", l, r));
    EXPECT_EQ("a", l);
    EXPECT_EQ("b=c", r);
    // Set to a known text to show that a failed split leaves the outputs alone.
    l = "keep";
    EXPECT_EQ(0, StringHelper::SplitString("abc", "=", l, r));
    EXPECT_EQ("keep", l);

    QString between;
    int end = -1;
    EXPECT_EQ(1, StringHelper::GetStringBetween("x[ab]y[cd]", "[", "]", between, 0, &end));
    EXPECT_EQ("ab", between);
    // The index of the closing bracket in x[ab]y[cd].
    EXPECT_EQ(4, end);
    // Nothing between the marks counts as not found.
    EXPECT_EQ(0, StringHelper::GetStringBetween("x[]y", "[", "]", between));
    // The opening mark used is the one at index 3, not the one at 0, so the text is b>c.
    EXPECT_EQ(1, StringHelper::GetStringBetween("<a><b>c</>", "<", "</>", between, 1));
    EXPECT_EQ("b>c", between);

    QString result;
    int start = -1;
    EXPECT_EQ(1, StringHelper::RemoveStringBetweenIncludingBounds("keep<!-- x -->tail", "<!--", "-->", result, start));
    EXPECT_EQ("keeptail", result);
    // The position where the text was cut out, which is the length of "keep".
    EXPECT_EQ(4, start);

    // The marks are found without regard to case, and the result keeps the case of the source.
    EXPECT_EQ("BEGIN x End", StringHelper::ExtractInclusiveSubstring("pre BEGIN x End post", "begin", "end"));
    EXPECT_EQ("", StringHelper::ExtractInclusiveSubstring("pre begin", "begin", "end"));

    CStringArray tokens = Items({"old"});
    StringHelper::Tokenize("a;;b; c", ";", tokens);
    // The old entry is gone and the empty token is skipped, but the space before c stays.
    EXPECT_EQ(V({"a", "b", " c"}), Values(tokens));
    StringHelper::Tokenize(QString(), ";", tokens);
    // A null text leaves the array as it was, so callers cannot rely on it being cleared.
    EXPECT_EQ(3, tokens.GetSize());

    CStringArray lines;
    StringHelper::MultiLineStringToArray("one\r\n\r\ntwo\n", lines);
    // Blank lines are dropped, so going to an array and back does not restore the original text.
    EXPECT_EQ(V({"one", "two"}), Values(lines));
    QString joined;
    StringHelper::ArrayToMultiLineString(lines, joined);
    EXPECT_EQ("one\r\ntwo\r\n", joined);
    StringHelper::ArrayToSingleString(lines, joined);
    EXPECT_EQ("one; two", joined);
}

TEST(StringHelperTest, TextTestsAndEdits)
{
    EXPECT_TRUE(StringHelper::IsBlank(""));
    EXPECT_TRUE(StringHelper::IsBlank("   "));
    // Only spaces count as blank; a tab does not.
    EXPECT_FALSE(StringHelper::IsBlank(" \t "));
    EXPECT_EQ(1, StringHelper::isPrintableString("abc ~"));
    EXPECT_EQ(0, StringHelper::isPrintableString("a\tb"));
    // No digit is required, so the mere beginnings of a number pass. Exponents, leading spaces and
    // a minus after the digits do not.
    for (const char* ok : {"", "-", ".", "-1.5", "12"})
        EXPECT_EQ(1, StringHelper::IsValidNumString(ok)) << ok;
    for (const char* bad : {"1-", "1.2.3", "1e5", " 1"})
        EXPECT_EQ(0, StringHelper::IsValidNumString(bad)) << bad;

    QString t = "a-b_c-d";
    EXPECT_EQ(3, StringHelper::RemoveCharacters("-_", t));
    EXPECT_EQ("abcd", t);
    t = "a-b_c";
    EXPECT_EQ(2, StringHelper::ReplaceCharacters("-_", "+x", t));
    // Both characters become +, the first one of the replacement text; the x is not paired with
    // the underscore.
    EXPECT_EQ("a+b+c", t);

    QString s;
    StringHelper::AppendString(s, 5000000000ULL);
    StringHelper::AppendString(s, static_cast<unsigned short>(7));
    StringHelper::AppendString(s, -3);
    StringHelper::AppendString(s, 1.5);
    // The four calls append without a separator: 5000000000, 7, -3 and 1.500000. The first value
    // does not fit in 32 bits.
    EXPECT_EQ("50000000007-31.500000", s);

    EXPECT_EQ("a&lt;b", StringHelper::PurifyXMLString("a<b"));
    EXPECT_EQ("a &amp; b", StringHelper::PurifyXMLString("a & b"));
    // The tab becomes a question mark, but the line end is dropped. Characters outside ASCII
    // become question marks too.
    EXPECT_EQ("?x&quot;&apos;&gt;", StringHelper::PurifyXMLString("\tx\"'>\r\n"));
    EXPECT_EQ("caf?", StringHelper::PurifyXMLString(QString::fromUtf8("caf\u00e9")));

    QString fn = "9a b$c-1";
    StringHelper::MakeStringValidCFunctionName(fn, '_');
    // The leading digit is replaced, not moved behind an underscore, and the $ is kept.
    EXPECT_EQ("_a_b$c_1", fn);
}

TEST(StringHelperTest, StringArrays)
{
    CStringArray a = Items({"b", "B", "a", "b"});
    // With 1 case matters, so b and B both stay; with 0 they are duplicates. The first occurrence
    // is the one kept.
    StringHelper::RemoveDuplicateStrings(a, 1);
    EXPECT_EQ(V({"b", "B", "a"}), Values(a));
    StringHelper::RemoveDuplicateStrings(a, 0);
    EXPECT_EQ(V({"b", "a"}), Values(a));

    CStringArray s = Items({"b", "a", "B"});
    // Here the flag sets the direction and not the treatment of case: 0 sorts upward by character
    // code, capitals first, and 1 sorts downward.
    StringHelper::SortStringArray(s, 0);
    EXPECT_EQ(V({"B", "a", "b"}), Values(s));
    StringHelper::SortStringArray(s, 1);
    EXPECT_EQ(V({"b", "a", "B"}), Values(s));

    EXPECT_EQ(1, StringHelper::CompareStringArrays(Items({"A", "b"}), Items({"a", "B"}), 0));
    EXPECT_EQ(0, StringHelper::CompareStringArrays(Items({"A", "b"}), Items({"a", "B"}), 1));
    // Arrays of different length are unequal even when one begins with the other.
    EXPECT_EQ(0, StringHelper::CompareStringArrays(Items({"a"}), Items({"a", "b"}), 1));

    CStringArray add = Items({"Name"});
    // With case ignored "name" counts as present; the next call minds case and adds it. A null
    // text is not added.
    StringHelper::AddToStringArrayIfNotAlreadyPresent(add, "name", 0);
    StringHelper::AddToStringArrayIfNotAlreadyPresent(add, "name", 1);
    StringHelper::AddToStringArrayIfNotAlreadyPresent(add, QString(), 1);
    EXPECT_EQ(V({"Name", "name"}), Values(add));
}

TEST(StringHelperTest, WildcardSetsTakeBracketsAndDashesAsMembers)
{
    struct Row
    {
        const char* pattern;
        const char* text;
        bool expected;
    };
    // A closing bracket right after [ or [! is a member of the set, and so is a dash at either
    // end. A range written backwards, as in c-a, matches nothing between its ends.
    const Row rows[] = {
        {"[]]", "]", true},   {"[-a]", "-", true},   {"[a-]", "-", true},  {"[c-a]", "b", false},
        {"[!a]x", "bx", true}, {"[!]]", "]", false}, {"a*", "a", true},    {"a**b", "ab", true},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.expected, StringHelper::WildCardMatch(r.pattern, r.text)) << r.pattern << " " << r.text;
}

TEST(StringHelperTest, WildcardsMatchStarsSetsAndAnywhere)
{
    struct Row
    {
        const char* pattern;
        const char* text;
        bool ignoreCase;
        bool anywhere;
        bool expected;
    };
    // A star has to give characters back when the rest fails to match: in *?x against abx it may
    // take only the a. A bracket without its partner is an ordinary character, so [ab matches
    // itself.
    const Row rows[] = {
        {"*.txt", "log.txt", false, false, true},  {"*.txt", "log.TXT", false, false, false},
        {"*.txt", "log.TXT", true, false, true},   {"a?c", "abc", false, false, true},
        {"a?c", "ac", false, false, false},        {"*?x", "abx", false, false, true},
        {"[a-c]1", "b1", false, false, true},      {"[!a-c]1", "b1", false, false, false},
        {"[!a-c]1", "z1", false, false, true},     {"mid", "a middle", false, true, true},
        {"mid", "a middle", false, false, false},  {"*a*b*c*", "xxaxxbxxcxx", false, false, true},
        {"[ab", "[ab", false, false, true},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.expected, StringHelper::WildCardTest(r.pattern, r.text, r.ignoreCase, r.anywhere))
            << r.pattern << " " << r.text;
}

TEST(StringHelperTest, CompactStringFormHasItsLengthPrefixes)
{
    auto store = [](const QString& text) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        CArchive ar(&buffer, CArchive::store);
        // Serialize takes a reference it can also load into, so it needs a string that is not
        // const.
        QString copy = text;
        StringHelper::Serialize(ar, copy);
        // Closing flushes the archive; before that the buffer may lack the last bytes.
        ar.Close();
        return buffer.data();
    };
    // One length byte, then UTF-16 in little-endian order. The literal is split because A is a hex
    // digit and would be read as part of the escape.
    EXPECT_EQ(QByteArray("\x02" "A\0B\0", 5), store("AB"));
    EXPECT_EQ(QByteArray("\x00", 1), store(""));
    const QByteArray long254 = store(QString(254, QLatin1Char('x')));
    // FE and FF mark longer length fields, so 254 is the first length that needs one: FE, then 254
    // in 16 bits.
    EXPECT_EQ(QByteArray("\xFE\xFE\x00", 3), long254.left(3));
    EXPECT_EQ(3 + 2 * 254, long254.size());
    const QByteArray big = store(QString(70000, QLatin1Char('y')));
    // FF and a 32-bit length: 70000 is 0x11170, stored as 70 11 01 00.
    EXPECT_EQ(QByteArray("\xFF\x70\x11\x01\x00", 5), big.left(5));

    for (const QString& text : {QString("AB"), QString(254, QLatin1Char('x')), QString(70000, QLatin1Char('y'))}) {
        QByteArray bytes = store(text);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        CArchive ar(&buffer, CArchive::load);
        QString back;
        StringHelper::Serialize(ar, back);
        EXPECT_EQ(text, back);
    }

    // Declares five units but delivers one. The load must throw and leave the target string alone.
    QByteArray truncated("\x05" "A\0", 3);
    QBuffer buffer(&truncated);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    QString back = "unchanged";
    EXPECT_THROW(StringHelper::Serialize(ar, back), CArchiveException);
    EXPECT_EQ("unchanged", back);
}

TEST(StringHelperTest, PathsSplitAtSlashes)
{
    // Only the last extension is cut off.
    EXPECT_EQ("run.old", StringHelper::ExtractBasenameFromPath("/data/run.old.bin"));
    EXPECT_EQ("README", StringHelper::ExtractBasenameFromPath("/data/README"));
    EXPECT_EQ("file.txt", StringHelper::ExtractFilenameFromPathname("/a/b/file.txt"));
    EXPECT_EQ("bare", StringHelper::ExtractFilenameFromPathname("bare"));

    QString ext;
    EXPECT_TRUE(StringHelper::ExtractExtensionFromPathname("/dir.x/file", ext));
    // The extension is everything after the last dot of the whole path, even when that dot is in a
    // folder name.
    EXPECT_EQ("x/file", ext);
    EXPECT_FALSE(StringHelper::ExtractExtensionFromPathname("/dir/file", ext));

    QString dir = "unchanged", file;
    // Without a slash nothing is split off and dir keeps its text; with one, the directory
    // includes the slash.
    EXPECT_EQ(0, StringHelper::ExtractDirectoryAndFilenameFromPath("bare.txt", dir, file));
    EXPECT_EQ("unchanged", dir);
    EXPECT_EQ(1, StringHelper::ExtractDirectoryAndFilenameFromPath("/a/b.txt", dir, file));
    EXPECT_EQ("/a/", dir);
    EXPECT_EQ("b.txt", file);

    QString p;
    StringHelper::EnsureTrailingBS(p);
    EXPECT_EQ("/", p);
    p = "/a/";
    StringHelper::EnsureTrailingBS(p);
    StringHelper::EnsureNoTrailingBS(p);
    // Adding to a path that already ends in a slash must not double it, or removing one would
    // leave /a/ here.
    EXPECT_EQ("/a", p);

    QString purified = "C:/a?b";
    // A path keeps its slashes and loses the colon and the question mark; a file name loses both
    // kinds of slash. The result tells whether anything was changed.
    EXPECT_TRUE(StringHelper::PurifyPathname(purified));
    EXPECT_EQ("C/ab", purified);
    QString name = "a/b\\c";
    EXPECT_TRUE(StringHelper::PurifyFilename(name));
    EXPECT_EQ("abc", name);
    QString clean = "abc";
    EXPECT_FALSE(StringHelper::PurifyFilename(clean));

    QTemporaryDir tmp;
    // The folder x does not exist, so the .. has to be resolved from the text. The next check
    // shows that case matters.
    EXPECT_EQ(0, StringHelper::ComparePaths(tmp.path() + "/x/..", tmp.path()));
    EXPECT_NE(0, StringHelper::ComparePaths(tmp.path() + "/a", tmp.path() + "/A"));
}

TEST(StringHelperTest, TimesAndFormats)
{
    struct Interval
    {
        double seconds;
        const char* text;
    };
    // Below a minute the value is rounded to tenths; above it the two largest units are shown and
    // the rest is cut. 90061 s is 1 day, 1 hour, 1 minute and 1 second, shown as days and hours.
    const Interval intervals[] = {{0, "0.0 sec"},          {42.26, "42.3 sec"},     {125.7, "2 min, 5 sec"},
                                  {3725, "1 hrs, 2 min"},  {86399, "23 hrs, 59 min"}, {90061, "1 days, 1 hrs"}};
    for (const Interval& i : intervals) {
        QString text;
        StringHelper::GetTimeIntervalString(i.seconds, text);
        EXPECT_EQ(QString::fromUtf8(i.text), text) << i.seconds;
    }

    EXPECT_EQ("1023 bytes", StringHelper::FormatNumBytes(1023));
    EXPECT_EQ("1.00 kB", StringHelper::FormatNumBytes(1024));
    EXPECT_EQ("1000.00 MB", StringHelper::FormatNumBytes(1048575999ULL));  // below the GB threshold
    // A GB here is 1000 MB of 1048576 bytes each; dividing by 1024 MB would give 0.98.
    EXPECT_EQ("1.00 GB", StringHelper::FormatNumBytes(1048576000ULL));

    // Seven characters less three dots leave two at each end. With a limit of 4 the text is simply
    // cut.
    EXPECT_EQ("ab...ij", StringHelper::LimitStringLengthUsingEllipsesInTheMiddle("abcdefghij", 7));
    EXPECT_EQ("abcd", StringHelper::LimitStringLengthUsingEllipsesInTheMiddle("abcdefghij", 4));
    EXPECT_EQ("short", StringHelper::LimitStringLengthUsingEllipsesInTheMiddle("short", 5));

    CTime t;
    EXPECT_FALSE(StringHelper::GetCTimeFromString("13/40/2020 10:00", t));
    EXPECT_FALSE(StringHelper::GetCTimeFromString("3/7/24", t));
    // The month comes first. Two-digit years fall in either century: 24 is 2024 and, further down,
    // 97 is 1997.
    ASSERT_TRUE(StringHelper::GetCTimeFromString("3/7/24 9:05", t));
    EXPECT_EQ(CTime(2024, 3, 7, 9, 5, 0).GetTime(), t.GetTime());
    EXPECT_EQ("03/07/24 09:05:00", StringHelper::GetStringFromCTime(t));
    EXPECT_EQ("2024-3-7_9.5.0", StringHelper::GetFilenameCompatibleDateAndTime(t));
    ASSERT_TRUE(StringHelper::GetCTimeFromString("2/30/21 0:00", t));
    // A day past the month's end rolls over: February 2021 has 28 days, so the 30th becomes March
    // 2.
    EXPECT_EQ(CTime(2021, 3, 2, 0, 0, 0).GetTime(), t.GetTime());
    ASSERT_TRUE(StringHelper::GetCTimeFromString("12/31/97 23:59:58", t));
    EXPECT_EQ(1997, t.GetYear());
    EXPECT_THROW(StringHelper::GetStringFromCTime(CTime(-1)), CInvalidArgException);
}

TEST(StringHelperTest, HtmlTableSkipsEmptyCellsAndEscapesText)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // The first string is the title and each later one is a row. The empty cell in "a,,b" is
    // skipped, so b moves into the second column. An array without a title throws.
    EXPECT_EQ(1, StringHelper::WriteHTMLTable(Items({"T<1>", "a,,b\n", "c,d"}), out));
    EXPECT_EQ(QByteArray("<br><p> <big><strong>T&lt;1&gt;</strong></big></p><div align=\"left\"><table border=\"1\" "
                         "cellpadding=\"2\">\n<tr><td><p align=\"right\">a</td><td><p align=\"right\">b</td></tr>"
                         "<tr><td><p align=\"right\">c</td></tr></table>\n"),
              out.data());
    EXPECT_THROW(StringHelper::WriteHTMLTable(CStringArray(), out), CInvalidArgException);
}

TEST(StringHelperTest, CharacterSetConversions)
{
    QByteArray utf8;
    EXPECT_EQ(1, StringHelper::StringConvertUCS2toUTF8(QString::fromUtf8("\u00e9\u20ac"), utf8));
    EXPECT_EQ(QByteArray("\xC3\xA9\xE2\x82\xAC"), utf8);
    EXPECT_EQ(0, StringHelper::StringConvertUCS2toUTF8(QString(), utf8));
    QString text;
    EXPECT_EQ(1, StringHelper::StringConvertUTF8toUCS2("\xC3\xA9", text));
    EXPECT_EQ(QString::fromUtf8("\u00e9"), text);
    // A sequence cut short fails and also empties the output, which still held the text of the
    // call before.
    EXPECT_EQ(0, StringHelper::StringConvertUTF8toUCS2("\xC3", text));
    EXPECT_TRUE(text.isEmpty());
    // The euro sign is byte 80 in Windows-1252; a character without a place there becomes a
    // question mark.
    EXPECT_EQ(QByteArray("\x80?", 2), StringHelper::ConvertToANSI(QString::fromUtf8("\u20ac\u4e00")));

    char narrow[4];
    // Four bytes hold three characters and the terminator, so the text is cut to fit.
    string_convert_TCHAR_to_ANSI(L"abcdef", narrow, sizeof narrow);
    EXPECT_STREQ("abc", narrow);
    wchar_t wide[8];
    // The size counts wide characters, not bytes; sizeof would overstate the room.
    string_convert_ANSI_to_TCHAR("xy", wide, 8);
    EXPECT_STREQ(L"xy", wide);
}

}  // namespace

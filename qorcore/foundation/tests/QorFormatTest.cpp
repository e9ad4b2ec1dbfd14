/*
 * Checks printf-style formatting with typed arguments and number reading in the manner of scanf.
 * The formatting cases are worked out while their table is built, and a loop then compares
 * expected with actual text. Malformed formats have to give readable text instead of using
 * arguments that are not there, and a failed read has to leave its target alone.
 */
#include "qorcore/foundation/QorFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

struct Row
{
    QString expected;
    QString actual;
};

TEST(QorFormatTest, ConversionsMatchTheCLibrary)
{
    // Needs more than 32 bits, so a conversion that cut the value would show.
    const std::int64_t big = 1234567890123LL;
    // Arguments keep their own width instead of growing to int as in a C call: a 16-bit -1 under
    // %u gives 65535, an 8-bit -1 under %x gives ff. A number is converted to suit the conversion,
    // so 2 under %f gives 2.000000 and 12 under %s gives 12. Each star takes one argument before
    // the value: 6, 2 and 1.5 give 1.50 in a field of six.
    const Row rows[] = {
        {"plain text", QorFormat("plain text")},
        {"100%", QorFormat("100%%")},
        {"42|-7|+5| 5", QorFormat("%d|%i|%+d|% d", 42, -7, 5, 5)},
        {"   42|42   |00042", QorFormat("%5d|%-5d|%05d", 42, 42, 42)},
        {"1234567890123|1234567890123", QorFormat("%I64d|%lld", big, big)},
        {"4294967295|ffffffff|FFFFFFFF", QorFormat("%u|%x|%X", -1, -1, -1)},
        {"65535|ff", QorFormat("%u|%x", std::int16_t(-1), std::int8_t(-1))},
        {"18446744073709551615", QorFormat("%I64u", std::numeric_limits<std::uint64_t>::max())},
        {"0x1f|17", QorFormat("%#x|%o", 31, 15)},
        {"3.141593|3.14|  3.1|3.142e+00|3.142E+00", QorFormat("%f|%.2f|%5.1f|%.3e|%.3E", 3.14159265, 3.14159265,
                                                                 3.14159265, 3.14159265, 3.14159265)},
        {"1.2345678901234567e+02", QorFormat("%.16e", 123.45678901234567)},
        {"0.0001|1e+10|100", QorFormat("%g|%g|%lf", 0.0001, 1e10, 100.0).replace("100.000000", "100")},
        {"  1.50|1.5   ", QorFormat("%*.*f|%-*g", 6, 2, 1.5, 6, 1.5)},
        {"2.000000", QorFormat("%f", 2)},
        {"abc|  abc|abc  |ab", QorFormat("%s|%5s|%-5s|%.2s", QString("abc"), "abc", L"abc", QString("abc"))},
        {"wide|narrow", QorFormat("%ls|%S", L"wide", "narrow")},
        {"x|A|\u00e9", QorFormat("%c|%c|%c", 'x', 65, QChar(0xe9))},
        {"Gr\u00fc\u00dfe 7", QorFormat("%s %d", QString::fromUtf8("Gr\u00fc\u00dfe"), 7)},
        {"12|2.5", QorFormat("%s|%s", 12, 2.5)},
        {"(null)", QorFormat("%s", static_cast<const char*>(nullptr))},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.expected, r.actual);
}

TEST(QorFormatTest, MalformedFormatsNeverReadPastTheArguments)
{
    // One argument serves the first conversion; the second finds none and stays in the text as
    // written.
    EXPECT_EQ("a=1 b=%d", QorFormat("a=%d b=%d", 1));
    // Unknown conversions are copied, and so is %n, which in C would write through a pointer.
    EXPECT_EQ("%q|%n", QorFormat("%q|%n", 1, 2));
    EXPECT_EQ("end %", QorFormat("end %"));
    EXPECT_EQ("end %5.", QorFormat("end %5."));
    // A text under a number conversion is printed as text, and surplus arguments are ignored.
    EXPECT_EQ("text", QorFormat("%d", QString("text")));
    EXPECT_EQ("1", QorFormat("%d", 1, 2, 3));
}

TEST(QorFormatTest, ReadNumbersLikeScanf)
{
    struct DoubleRow
    {
        const char* text;
        bool ok;
        double value;
    };
    // Leading blanks are skipped and reading stops at the first character that does not fit, so
    // 1,5 gives 1.
    const DoubleRow doubles[] = {
        {"1.5", true, 1.5},      {"  -2.5e3xyz", true, -2500.0}, {"\t7", true, 7.0},
        {".5", true, 0.5},       {"abc", false, 99.0},           {"", false, 99.0},
        {"   ", false, 99.0},    {"1,5", true, 1.0},             {"+3", true, 3.0},
    };
    for (const DoubleRow& r : doubles) {
        // 99 is the mark for an untouched target: the rows that fail expect it back.
        double v = 99.0;
        EXPECT_EQ(r.ok, QorReadDouble(QString::fromLatin1(r.text), v)) << r.text;
        EXPECT_EQ(r.value, v) << r.text;
    }

    struct IntRow
    {
        const char* text;
        bool ok;
        int value;
    };
    // One above the largest int is refused, not wrapped or clamped, and 3.9 gives 3 because
    // reading stops at the point.
    const IntRow ints[] = {
        {"42", true, 42},          {"  -17 rest", true, -17},  {"3.9", true, 3},
        {"x1", false, 99},         {"", false, 99},            {"2147483647", true, 2147483647},
        {"2147483648", false, 99}, {"-99999999999999999999", false, 99},
    };
    for (const IntRow& r : ints) {
        int v = 99;
        EXPECT_EQ(r.ok, QorReadInt(QString::fromLatin1(r.text), v)) << r.text;
        EXPECT_EQ(r.value, v) << r.text;
    }
}

}  // namespace

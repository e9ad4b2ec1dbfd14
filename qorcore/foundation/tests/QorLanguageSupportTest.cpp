/*
 * These tests look texts up by their English wording, either through Get, which fills a string and
 * returns a code, or through operator[], which returns the text. They cover a fresh table, a table
 * in test mode and the global table.
 */
#include "qorcore/foundation/QorLanguageSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(QorLanguageSupportLookup, WithoutALanguageEveryTextIsEnglish)
{
    QorLanguageSupport table;
    QString out = QStringLiteral("untouched");
    // An empty key leaves the output alone, whereas an unknown text is copied to it with the same
    // result of 0.
    EXPECT_EQ(table.Get(QString(), out), 0);
    EXPECT_EQ(out, QStringLiteral("untouched"));
    EXPECT_EQ(table[QString()], QString());
    EXPECT_EQ(table.Get(QStringLiteral("Cancel"), out), 0);
    EXPECT_EQ(out, QStringLiteral("Cancel"));
    EXPECT_TRUE(table.GetMissingPhrases().isEmpty());
}

TEST(QorLanguageSupportLookup, TestModeMarksEverySixthCharacterAndKeepsBlanks)
{
    QorLanguageSupport table;
    table.SetLanguageTestMode(true);
    EXPECT_EQ(table.dlgFontName, QStringLiteral("Lucida Sans Unicode"));
    // In the second case positions 0 and 6 are marked. In the third, position 6 is a blank and
    // stays, and the next mark falls at 11, not 12.
    const struct { const char* in; const char* out; } cases[] = {
        { "abcdef", "_bcdef" },
        { "abcdefghi", "_bcdef_hi" },
        { "abcdef hijklmnop", "_bcdef hijk_mnop" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(table[QString::fromLatin1(c.in)], QString::fromLatin1(c.out)) << c.in;
}

TEST(QorLanguageSupportLookup, TheGlobalTableStartsInEnglish)
{
    EXPECT_EQ(QorLang[QStringLiteral("Yes")], QStringLiteral("Yes"));
    EXPECT_EQ(QorLang.dlgFontName, QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(QorLang.dlgFontSize, 8);
}

} // namespace

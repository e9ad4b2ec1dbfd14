/*
 * Checks when the edit box shows its vertical scroll bar and what text it gives back. The rule is
 * tested first as a plain calculation with made-up line heights, then on a shown widget whose text
 * is set or typed.
 */
#include "qorcore/ui/MultiLineEdit.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

TEST(MultiLineEdit, LinesFillTheClientWhenTheirHeightsReachIt)
{
    // Ten pixels a line; an empty piece still takes a line.
    const auto tenPerLine = [](const QString& piece) { return piece.isEmpty() ? 0 : 10; };
    struct Case
    {
        const char* text;
        int clientHeight;
        bool bar;
    };
    // Three lines of 10 need 30: a client of 31 has room to spare, one of 30 does not. Empty text
    // is still one line, so its 10 reaches a client of 10.
    const Case cases[] = {
        {"a\r\nb\r\nc", 31, false},
        {"a\r\nb\r\nc", 30, true},  // exactly filled
        {"a\r\n\r\nc", 30, true},   // the empty line counts
        {"a\nb\nc\r\n", 40, true},  // bare line feeds split too; the break at the end starts a fourth line
        {"", 10, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bar, MultiLineEdit::NeedsVerticalBar(QString::fromLatin1(c.text), tenPerLine, c.clientHeight))
            << c.text << " in " << c.clientHeight;
}

TEST(MultiLineEdit, ScrollBarOnlyWhenTheLinesDoNotFit)
{
    MultiLineEdit edit;
    edit.resize(200, 300);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));

    edit.SetText({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    EXPECT_EQ(0, edit.IsVertBarShown());
    EXPECT_EQ(Qt::ScrollBarAlwaysOff, edit.verticalScrollBarPolicy());

    QStringList forty;
    for (int i = 0; i < 40; ++i)
        forty << QString::number(i);
    // Forty lines overflow 300 pixels with any line taller than 7.5.
    edit.SetText(forty);
    EXPECT_EQ(1, edit.IsVertBarShown());
    EXPECT_EQ(Qt::ScrollBarAlwaysOn, edit.verticalScrollBarPolicy());
    EXPECT_EQ(Qt::ScrollBarAlwaysOff, edit.horizontalScrollBarPolicy());
}

TEST(MultiLineEdit, TypingChecksTheScrollBarAfterTheKeyAndGetTextDropsTheFinalBreak)
{
    MultiLineEdit edit;
    edit.resize(200, 120);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    edit.SetText({QStringLiteral("a"), QStringLiteral("b")});
    QStringList lines;
    edit.GetText(lines);
    EXPECT_EQ((QStringList{QStringLiteral("a"), QStringLiteral("b")}), lines);
    EXPECT_EQ(0, edit.IsVertBarShown());

    edit.moveCursor(QTextCursor::End);
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(&edit, Qt::Key_Return);
        QTest::keyClicks(&edit, QStringLiteral("x"));
    }
    QTest::keyClick(&edit, Qt::Key_Return);
    QApplication::processEvents(); // the check posted by the last key
    EXPECT_EQ(1, edit.IsVertBarShown());

    // The same list is passed again without clearing it; 22 entries show that GetText replaces the
    // content rather than adding to it.
    edit.GetText(lines);
    ASSERT_EQ(22, lines.size());
    EXPECT_EQ(QStringLiteral("x"), lines.last());
}

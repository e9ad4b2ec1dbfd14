/*
 * Checks the helpers that turn control fonts bold and the request that gives the next message box
 * the language font. Both work on state shared by the whole process: the bold fonts that
 * BoldFontCount counts, and the font name and size in QorLang. The tests therefore compare counts
 * instead of expecting fixed ones, and put QorLang back when they end.
 */
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/ui/DialogHelper.h"
#include "qorcore/ui/DlgFontCode.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

TEST(DialogHelper, ControlsWithTheSameFontShareOneBoldFont)
{
    QFont odd(QStringLiteral("DejaVu Sans"));
    odd.setPointSize(17); // a size no other test makes bold
    QLabel first, second;
    first.setFont(odd);
    second.setFont(odd);
    // Bold fonts made by earlier tests are already in this count, so only the difference matters.
    const int before = DialogHelper::BoldFontCount();
    DialogHelper::MakeControlBold(&first);
    DialogHelper::MakeControlBold(&second);
    // A null control has to be accepted and must not add a font, or the count below would be off.
    DialogHelper::MakeControlBold(nullptr);
    EXPECT_EQ(DialogHelper::BoldFontCount(), before + 1);
    EXPECT_TRUE(first.font().bold());
    EXPECT_EQ(first.font(), second.font());
}

TEST(DialogHelper, GroupBoxTitlesTurnBoldButNotTheirControls)
{
    QWidget dialog;
    auto* outer = new QGroupBox(QStringLiteral("Outer"), &dialog);
    auto* label = new QLabel(QStringLiteral("inside"), outer);
    auto* inner = new QGroupBox(QStringLiteral("Inner"), outer);
    auto* deep = new QLabel(QStringLiteral("deeper"), inner);
    auto* outside = new QLabel(QStringLiteral("outside"), &dialog);
    // Qt hands a widget's font down to children that set none of their own, so a bold box would
    // normally make its labels bold too. The nested box has to turn bold while both labels stay
    // plain.
    DialogHelper::MakeAllGroupBoxesBold(&dialog);
    EXPECT_TRUE(outer->font().bold());
    EXPECT_TRUE(inner->font().bold());
    EXPECT_FALSE(label->font().bold());
    EXPECT_FALSE(deep->font().bold());
    EXPECT_FALSE(outside->font().bold());
}

TEST(DlgFontCode, OnlyTheNextMessageBoxTakesTheLanguageFont)
{
    const QString oldName = QorLang.dlgFontName;
    const int oldSize = QorLang.dlgFontSize;
    QorLang.dlgFontName = QStringLiteral("DejaVu Serif");
    QorLang.dlgFontSize = 15;

    // The arguments differ from the font in QorLang, so 15 points and DejaVu Serif further down
    // show which source was used.
    DlgFontCode::SetHookForMessageBoxWithFont(QStringLiteral("ignored"), 3);
    DlgFontCode::SetHookForMessageBoxWithFont(QStringLiteral("ignored"), 3); // still the one request
    EXPECT_TRUE(DlgFontCode::MessageBoxHookPending());
    QDialog other; // not a message box: left alone
    other.show();
    EXPECT_NE(other.font().pointSize(), 15);

    QMessageBox box(QMessageBox::Information, QStringLiteral("Note"), QStringLiteral("Saved."));
    // exec() blocks in its own event loop, so the accept is queued beforehand and runs once that
    // loop starts.
    QTimer::singleShot(0, &box, [&box] { box.accept(); });
    box.exec();
    EXPECT_EQ(box.font().pointSize(), 15);
    EXPECT_EQ(box.font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_FALSE(DlgFontCode::MessageBoxHookPending());

    QMessageBox later(QMessageBox::Information, QStringLiteral("Note"), QStringLiteral("Again."));
    QTimer::singleShot(0, &later, [&later] { later.accept(); });
    later.exec();
    EXPECT_NE(later.font().pointSize(), 15);

    QorLang.dlgFontName = oldName;
    QorLang.dlgFontSize = oldSize;
}

/*
 * Checks that preparing a dialog with a font reaches its controls and records the template number,
 * and that an empty font name or a zero size is refused with the dialog left unchanged.
 */
#include "qorcore/ui/DlgFontCode.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

TEST(DlgFontCode, PreparedDialogAndItsControlsTakeTheLanguageFont)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(QStringLiteral("Status"));
    layout->addWidget(label);
    // The label sets no font and became the dialog's child through the layout, so it takes the new
    // font by inheritance.
    ASSERT_TRUE(DlgFontCode::PreModalWithFont(dialog, 102, 13, QStringLiteral("DejaVu Sans")));
    EXPECT_EQ(dialog.font().pointSize(), 13);
    EXPECT_EQ(dialog.font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(label->font().pointSize(), 13);
    EXPECT_EQ(DlgFontCode::TemplateId(dialog), 102u);
}

TEST(DlgFontCode, NoFontLeavesTheDialogAsItWas)
{
    QDialog dialog;
    const QFont before = dialog.font();
    EXPECT_FALSE(DlgFontCode::PreModalWithFont(dialog, 102, 8, QString()));
    EXPECT_FALSE(DlgFontCode::PreModalWithFont(dialog, 102, 0, QStringLiteral("DejaVu Sans")));
    EXPECT_EQ(dialog.font(), before);
    EXPECT_EQ(DlgFontCode::TemplateId(dialog), 0u);
}

} // namespace

/*
 * Checks which texts of a dialog, menu or tab widget the translation replaces in place and which
 * it leaves alone. A QorLanguageSupport table supplies the texts, and QorWidgetTranslation applies
 * them to the widgets. In test mode the table swaps some letters for underscores, so "Settings"
 * becomes "_ettin_s" and a changed text proves a visit without a language file. A second table
 * with one real entry covers the normal lookup.
 */
#include "qorcore/ui/QorWidgetTranslation.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

TEST(QorLanguageSupportWidgets, ButtonsGroupBoxesAndLabelsAreTranslatedEditFieldsAreNot)
{
    QorLanguageSupport table;
    table.SetLanguageTestMode(true);   // every text passes, so each control shows whether it was visited
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Settings"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* group = new QGroupBox(QStringLiteral("Units"));
    auto* inner = new QVBoxLayout(group);
    auto* check = new QCheckBox(QStringLiteral("Robot"));
    inner->addWidget(check);
    auto* label = new QLabel(QStringLiteral("Name:"));
    // Same text as the check box, so an unchanged "Robot" shows that edit fields are skipped, not
    // that the text cannot be translated.
    auto* edit = new QLineEdit(QStringLiteral("Robot"));
    auto* button = new QPushButton(QStringLiteral("Cancel"));
    // The list type is spelled out because the four pointers have different types and could not be
    // deduced as one.
    for (QWidget* w : std::initializer_list<QWidget*>{ group, label, edit, button })
        layout->addWidget(w);

    QorWidgetTranslation::Translate(table, &dialog, 0);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Settings"));   // the caption only when asked
    EXPECT_EQ(group->title(), QStringLiteral("_nits"));
    EXPECT_EQ(check->text(), QStringLiteral("_obot"));
    EXPECT_EQ(label->text(), QStringLiteral("_ame:"));
    EXPECT_EQ(button->text(), QStringLiteral("_ancel"));
    EXPECT_EQ(edit->text(), QStringLiteral("Robot"));
    QorWidgetTranslation::Translate(table, &dialog, 1);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("_ettin_s"));

    // With a language, only texts that have a translation change.
    QTemporaryDir dir;
    // Declared after dir, so the table is destroyed before its temporary folder is removed.
    QorLanguageSupport german;
    german.OnNewFile(dir.filePath(QStringLiteral("de.lan")));
    german.AddMap(QStringLiteral("Cancel"), QStringLiteral("Abbrechen"));
    // The test-mode passes left "_ancel" and "_ame:" here. The originals must be back, or the
    // entry for "Cancel" would find no match.
    button->setText(QStringLiteral("Cancel"));
    label->setText(QStringLiteral("Name:"));
    QorWidgetTranslation::Translate(german, &dialog, 1);
    EXPECT_EQ(button->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(label->text(), QStringLiteral("Name:"));
}

TEST(QorLanguageSupportWidgets, MenusKeepTheirSubmenusAndTabsAreTranslated)
{
    QorLanguageSupport table;
    table.SetLanguageTestMode(true);
    QMenu menu;
    QMenu* file = menu.addMenu(QStringLiteral("File"));
    QAction* open = file->addAction(QStringLiteral("Open"));
    file->addSeparator();
    QMenu* recent = file->addMenu(QStringLiteral("Recent"));
    QAction* entry = recent->addAction(QStringLiteral("Robot"));

    QorWidgetTranslation::TranslateMenu(table, &menu);
    // A null menu must be accepted and do nothing.
    QorWidgetTranslation::TranslateMenu(table, nullptr);
    EXPECT_EQ(file->menuAction()->text(), QStringLiteral("_ile"));
    // A submenu's text sits on its menu action. Changing it must leave the action tied to the same
    // QMenu.
    EXPECT_EQ(file->menuAction()->menu(), file);
    EXPECT_EQ(open->text(), QStringLiteral("_pen"));
    EXPECT_EQ(recent->menuAction()->text(), QStringLiteral("_ecent"));
    EXPECT_EQ(entry->text(), QStringLiteral("_obot"));
    // Index 1 lies between Open and Recent; the separator must come through the walk as a
    // separator.
    EXPECT_TRUE(file->actions()[1]->isSeparator());

    QTabWidget sheet;
    sheet.addTab(new QWidget, QStringLiteral("Robot"));
    sheet.addTab(new QWidget, QStringLiteral("Units"));
    QorWidgetTranslation::Translate(table, sheet);
    EXPECT_EQ(sheet.tabText(0), QStringLiteral("_obot"));
    EXPECT_EQ(sheet.tabText(1), QStringLiteral("_nits"));
}

} // namespace

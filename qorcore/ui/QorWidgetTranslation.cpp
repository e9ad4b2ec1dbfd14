/*
 * Looks up each visible text in the translation table and replaces it when the table has an entry;
 * other texts stay as they are, except in test mode. Dialog children at any depth and nested
 * submenus are covered.
 */
#include "qorcore/ui/QorWidgetTranslation.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>

void QorWidgetTranslation::Translate(QorLanguageSupport& table, QWidget* dialog, int captionToo)
{
    if (!dialog)
        return;
    QString out;
    if (captionToo && table.Get(dialog->windowTitle(), out))
        dialog->setWindowTitle(out);
    // In test mode a text is set even when the lookup fails. The variable is therefore loaded with
    // the present text first, so a lookup that leaves it alone cannot put in the previous widget's
    // text. The caption does not follow test mode.
    const bool testMode = table.IsTestMode();
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
        if (auto* button = qobject_cast<QAbstractButton*>(child)) {
            out = button->text();
            if (table.Get(button->text(), out) || testMode)
                button->setText(out);
        } else if (auto* group = qobject_cast<QGroupBox*>(child)) {
            out = group->title();
            if (table.Get(group->title(), out) || testMode)
                group->setTitle(out);
        } else if (auto* label = qobject_cast<QLabel*>(child)) {
            out = label->text();
            if (table.Get(label->text(), out) || testMode)
                label->setText(out);
        }
    }
}

void QorWidgetTranslation::Translate(QorLanguageSupport& table, QTabWidget& sheet)
{
    // Tab texts are limited as the platform's tab items are.
    for (int i = 0; i < sheet.count(); ++i) {
        QString out;
        // The cut applies to the lookup key as well as to the result, so a longer tab text is
        // looked up by its first 1023 characters.
        if (table.Get(sheet.tabText(i).left(1023), out))
            sheet.setTabText(i, out.left(1023));
    }
}

void QorWidgetTranslation::TranslateMenu(QorLanguageSupport& table, QMenu* menu)
{
    if (!menu)
        return;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        QString out;
        if (table.Get(action->text(), out))
            action->setText(out);   // the action keeps its submenu
        // Submenus are visited even when the item's own text has no translation.
        if (QMenu* sub = action->menu())
            TranslateMenu(table, sub);
    }
}

/*
 * Opens the language dialogs on request of the translation table and passes newly found missing
 * phrases to the editor while it is open.
 */
#include "qorcore/ui/QorLanguageDialogSet.h"

#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/ui/LanguageDialogs.h"

void QorLanguageDialogSet::ShowEditor(QorLanguageSupport& table)
{
    // The QPointer becomes null when the editor is destroyed, so the next request builds a new
    // one; otherwise the existing window only comes to the front.
    if (!m_editor) {
        m_editor = new DQorLanguageEditor(table);
        m_editor->show();
    }
    m_editor->raise();
    m_editor->activateWindow();
}

void QorLanguageDialogSet::ShowPicker(QorLanguageSupport& table)
{
    if (!m_picker) {
        m_picker = new DQorLanguagePicker(table);
        m_picker->show();
    }
    m_picker->raise();
    m_picker->activateWindow();
}

bool QorLanguageDialogSet::RunSettings(QorLanguageSupport& table)
{
    DQorLangSettings dialog(table);
    return dialog.exec() == QDialog::Accepted;
}

void QorLanguageDialogSet::OnMissingPhraseAdded(const QString& english, qsizetype index)
{
    if (m_editor)
        m_editor->AddPendingMissingEntry(english, index);
}

QorLanguageDialogSet& QorLanguageDialogSet::Instance()
{
    static QorLanguageDialogSet set;
    return set;
}

void QorLanguageDialogSet::Install()
{
    // QorLang is given a plain pointer, which the function-local static in Instance keeps valid
    // after this call.
    QorLang.SetDialogs(&Instance());
}

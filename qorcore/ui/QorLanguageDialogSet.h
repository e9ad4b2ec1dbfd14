#pragma once
// The language dialogs as the translation table reaches them: the picker and the editor (one of each, modeless)
// and the modal settings dialog.
#include "qorcore/foundation/QorLanguageDialogs.h"

#include "qorcore/ui/LanguageDialogs.h"

#include <QPointer>


class QorLanguageDialogSet : public QorLanguageDialogs
{
public:
    void ShowEditor(QorLanguageSupport& table) override;
    void ShowPicker(QorLanguageSupport& table) override;
    bool RunSettings(QorLanguageSupport& table) override;
    void OnMissingPhraseAdded(const QString& english, qsizetype index) override;

    DQorLanguageEditor* Editor() const { return m_editor; }
    DQorLanguagePicker* Picker() const { return m_picker; }

    // The process's set, installed into QorLang.
    static QorLanguageDialogSet& Instance();
    static void Install();

private:
    QPointer<DQorLanguageEditor> m_editor;
    QPointer<DQorLanguagePicker> m_picker;
};

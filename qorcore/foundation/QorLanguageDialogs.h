#pragma once
// The language dialogs (translation editor, language picker, language settings) as the translation table reaches
// them. The user-interface toolkit installs its dialogs with QorLanguageSupport::SetDialogs; without them the
// table still works, and the operations that need a dialog report that none is there.
#include <QString>

class QorLanguageSupport;

class QorLanguageDialogs
{
public:
    virtual ~QorLanguageDialogs() = default;
    // Brings up the modeless translation editor (or the one already open).
    virtual void ShowEditor(QorLanguageSupport& table) = 0;
    // Brings up the modeless language picker (or the one already open).
    virtual void ShowPicker(QorLanguageSupport& table) = 0;
    // Runs the modal language settings dialog; true when it closed with OK (it applies its changes itself).
    virtual bool RunSettings(QorLanguageSupport& table) = 0;
    // A phrase was added to the missing phrases at index; an open editor lists it.
    virtual void OnMissingPhraseAdded(const QString& english, qsizetype index) = 0;
};

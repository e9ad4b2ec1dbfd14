#pragma once
// Gives a dialog, right before it is shown, the dialog font that the user chose for the current language (the
// face name and point size of QorLang). Dialogs here are built in code, so the "template" is the dialog object
// itself: its identifier is recorded with it and the font is applied to it and, through Qt's font propagation,
// to every control it holds.
#include <QString>

class QDialog;
class QWidget;

class DlgFontCode
{
public:
    DlgFontCode() = default;
    virtual ~DlgFontCode() = default;

    // Prepares the dialog's next modal run (exec) to use that font. A face name that is empty or a point size
    // that is not positive leaves the dialog as it was and returns false, as a missing template does.
    static bool PreModalWithFont(QDialog& dialog, unsigned templateId, int pointSize, const QString& faceName);
    // The same, then shows the dialog at once as a modeless window.
    static bool PreModelessWithFont(QDialog& dialog, unsigned templateId, int pointSize, const QString& faceName);
    // The template identifier a dialog was prepared with; 0 when it was not prepared.
    static unsigned TemplateId(const QWidget& dialog);
    // The next message box that opens on the user-interface thread takes the dialog font of QorLang (the face and
    // size given here are not used). One pending request at a time: a second call before a box opened changes
    // nothing, and only a message box ever takes the font, never another dialog.
    static void SetHookForMessageBoxWithFont(const QString& faceName, int pointSize);
    static bool MessageBoxHookPending();
};

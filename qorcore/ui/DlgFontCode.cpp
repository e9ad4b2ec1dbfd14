/*
 * Applies a dialog font in two ways: directly to a dialog, with the name and size the caller
 * gives, or through an application-wide event filter to a message box that does not exist yet,
 * with the values of QorLang. The filter works once: SetHookForMessageBoxWithFont installs it, the
 * first message box to be shown uses it up, and Pending keeps a second one from being installed
 * meanwhile.
 */
#include "qorcore/ui/DlgFontCode.h"

#include "qorcore/foundation/QorLanguageSupport.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFont>
#include <QMessageBox>
#include <QPointer>
#include <QVariant>

namespace {
constexpr const char* kTemplateProperty = "qorTemplateId";

// Watches the application's windows until the first message box is about to show, gives it the language's dialog
// font, and goes away.
class MessageBoxFontHook : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (!box)
            return false;
        // The font is read when the box opens, so a language change after the request still
        // counts. Without a usable name and size the box keeps its font, but the hook is used up
        // all the same.
        if (!QorLang.dlgFontName.trimmed().isEmpty() && QorLang.dlgFontSize > 0) {
            QFont font = box->font();
            font.setFamily(QorLang.dlgFontName.trimmed());
            font.setPointSize(QorLang.dlgFontSize);
            box->setFont(font);
            box->adjustSize(); // the box's layout grows or shrinks it to the new font
        }
        // Deletion is deferred because the filter is still running inside its own function here.
        deleteLater();
        qApp->removeEventFilter(this);
        Pending() = nullptr;
        return false;
    }

    static QPointer<MessageBoxFontHook>& Pending()
    {
        static QPointer<MessageBoxFontHook> hook;
        return hook;
    }
};

} // namespace

bool DlgFontCode::PreModalWithFont(QDialog& dialog, unsigned templateId, int pointSize, const QString& faceName)
{
    if (faceName.trimmed().isEmpty() || pointSize <= 0)
        return false;
    QFont font = dialog.font();
    font.setFamily(faceName.trimmed());
    font.setPointSize(pointSize);
    dialog.setFont(font);
    // Recorded only when the font was applied, so a refused call leaves the dialog's earlier
    // identifier, or 0, in place.
    dialog.setProperty(kTemplateProperty, QVariant::fromValue(templateId));
    return true;
}

bool DlgFontCode::PreModelessWithFont(QDialog& dialog, unsigned templateId, int pointSize, const QString& faceName)
{
    const bool prepared = PreModalWithFont(dialog, templateId, pointSize, faceName);
    dialog.setModal(false);
    // Shown even when no font was applied; the result tells only about the font.
    dialog.show();
    return prepared;
}

unsigned DlgFontCode::TemplateId(const QWidget& dialog)
{
    return dialog.property(kTemplateProperty).toUInt();
}

void DlgFontCode::SetHookForMessageBoxWithFont(const QString&, int)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || MessageBoxFontHook::Pending())
        return;
    auto* hook = new MessageBoxFontHook(qApp);
    MessageBoxFontHook::Pending() = hook;
    qApp->installEventFilter(hook);
}

bool DlgFontCode::MessageBoxHookPending()
{
    return !MessageBoxFontHook::Pending().isNull();
}

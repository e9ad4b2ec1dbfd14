#pragma once
// Small pieces every dialog of the toolkit builds with: controls that carry their control identifier, messages
// that pass through the translation table, the language's dialog font, and fonts and colours as callers give them.
#include "platform/Types.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <memory>

class QDialog;
class QHBoxLayout;
class QPushButton;
class QSettings;
class QWidget;
struct QorFontDescription;

namespace dialogkit {

// The identifiers of the standard buttons.
enum StandardButton { IDOK = 1, IDCANCEL = 2 };

// Gives the control its identifier and returns it, so controls can be made and named in one expression.
template <typename Control>
Control* WithId(Control* control, int controlId);

QPushButton* Button(QWidget* parent, int controlId, const QString& text);

// The default OK button at the left and Cancel at the right edge, wired to the dialog's accept and reject.
struct OkCancel
{
    QHBoxLayout* row;
    QPushButton* ok;
    QPushButton* cancel;
};
OkCancel OkCancelRow(QDialog& dialog);
// A message box of the given type (Prompt::MB_...) with the translated text; returns the button pressed.
int Message(const QString& english, unsigned type = 0);
// A message already built from translated parts.
int MessageText(const QString& text, unsigned type = 0);
// Prepares the dialog with the dialog font of the current language.
void UseLanguageFont(QDialog& dialog, unsigned templateId);
// A dialog the user must answer: no system menu, no close box.
void RemoveSystemMenu(QDialog& dialog);
QFont FontFrom(const QorFontDescription& font, const QFont& base);
QColor ColourFrom(COLORREF colour);
// The application's profile opened at the section; null without an application object.
std::unique_ptr<QSettings> Profile(const QString& section);
// Lets the control's text use the colour.
void SetTextColour(QWidget& control, COLORREF colour);

} // namespace dialogkit

#include "qorcore/ui/QorDataExchange.h"

template <typename Control>
Control* dialogkit::WithId(Control* control, int controlId)
{
    QorDataExchange::SetControlId(*control, controlId);
    return control;
}

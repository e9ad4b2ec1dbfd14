/*
 * Provides shared building blocks for dialogs: buttons with identifiers, translated messages, and
 * conversions of stored fonts and colours into Qt ones. The functions keep no state of their own;
 * language data comes from QorLang and message boxes go through QorPrompts.
 */
#include "qorcore/ui/DialogKit.h"

#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/foundation/QorProfile.h"
#include "qorcore/foundation/QorUserPrompter.h"
#include "qorcore/ui/DlgFontCode.h"

#include "platform/Prompts.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QPalette>
#include <QPushButton>
#include <QSettings>
#include <cstdlib>

namespace dialogkit {

QPushButton* Button(QWidget* parent, int controlId, const QString& text)
{
    return WithId(new QPushButton(text, parent), controlId);
}

OkCancel OkCancelRow(QDialog& dialog)
{
    OkCancel buttons;
    buttons.ok = Button(&dialog, IDOK, QStringLiteral("OK"));
    buttons.ok->setDefault(true);
    buttons.cancel = Button(&dialog, IDCANCEL, QStringLiteral("Cancel"));
    QObject::connect(buttons.ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(buttons.cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // The row has no parent yet; the caller must add it to a layout of the dialog, which then
    // takes ownership.
    buttons.row = new QHBoxLayout;
    buttons.row->addWidget(buttons.ok);
    buttons.row->addStretch(1);
    buttons.row->addWidget(buttons.cancel);
    return buttons;
}

int Message(const QString& english, unsigned type)
{
    // The English text is the lookup key, so text with values already filled in goes through
    // MessageText instead.
    return MessageText(QorLang[english], type);
}

int MessageText(const QString& text, unsigned type)
{
    return QorPrompts::Instance().MessageBox(text, QString(), type);
}

void UseLanguageFont(QDialog& dialog, unsigned templateId)
{
    DlgFontCode::PreModalWithFont(dialog, templateId, QorLang.dlgFontSize, QorLang.dlgFontName);
}

void RemoveSystemMenu(QDialog& dialog)
{
    // Qt hides a visible window when its flags change, so call this before the dialog is shown.
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

QFont FontFrom(const QorFontDescription& font, const QFont& base)
{
    QFont out = base;
    if (!font.faceName.isEmpty())
        out.setFamily(font.faceName);
    // The sign of the height is dropped: -13 and 13 both give 13 pixels, and 0 keeps the base
    // font's size.
    if (font.height != 0)
        out.setPixelSize(std::abs(font.height));
    if (font.weight > 0)
        out.setWeight(QFont::Weight(std::clamp(font.weight, 1, 1000)));
    out.setItalic(font.italic);
    return out;
}

// For example, 0x00FF8040 gives red 64, green 128 and blue 255.
QColor ColourFrom(COLORREF colour)
{
    // The colour is stored red in the low byte, as the platform keeps it.
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

std::unique_ptr<QSettings> Profile(const QString& section)
{
    if (!QCoreApplication::instance())
        return nullptr;
    return QorProfile::Open(section);
}

void SetTextColour(QWidget& control, COLORREF colour)
{
    QPalette palette = control.palette();
    // Labels draw with WindowText and edit fields with Text, so both roles are set.
    palette.setColor(QPalette::WindowText, ColourFrom(colour));
    palette.setColor(QPalette::Text, ColourFrom(colour));
    control.setPalette(palette);
}

} // namespace dialogkit

/*
 * Provides a swatch button, a list, an edit field and a label that show colours given as COLORREF
 * values. The button and the label paint themselves from their stored colours, while the list and
 * the edit field copy theirs into the palette and leave the painting to Qt. A click on the button
 * runs through OnClickedEx to SelectColor, which asks the picker or the standard dialog and passes
 * a changed colour to SetColor.
 */
#include "qorcore/ui/ColorControls.h"

#include "platform/HandlerCall.h"
#include "qorcore/ui/DialogKit.h"

#include <QColorDialog>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

// Alpha is dropped, and an invalid QColor comes out as black.
COLORREF ColorRefFrom(const QColor& colour)
{
    return MakeColorRef(colour.red(), colour.green(), colour.blue());
}

// ---- CColorBox ----

CColorBox::CColorBox(QWidget* parent) : CColorBox(0, parent) {}

CColorBox::CColorBox(COLORREF colour, QWidget* parent) : QPushButton(parent), m_swatchColor(colour)
{
    // Connected first, so the owner's own click handlers run after the colour dialog has closed.
    connect(this, &QPushButton::clicked, this, GuardedSlot(this, &CColorBox::OnClickedEx, "CColorBox: OnClickedEx"));
}

void CColorBox::SetColor(COLORREF colour)
{
    m_swatchColor = colour;
    Redraw();
}

void CColorBox::SetSelected(int selected)
{
    m_showSelected = selected;
    Redraw();
}

// Only schedules a paint, so several setters in a row cost one redraw.
void CColorBox::Redraw()
{
    update();
}

// An empty function brings the standard colour dialog back, as SelectColor tests the picker before
// using it.
void CColorBox::SetColourPicker(ColourPicker picker)
{
    m_picker = std::move(picker);
}

// The dialog's custom colours are shared by the whole application, so the caller's 16 are loaded
// before it opens and read back afterwards. With a null array the shared ones are left as they
// are.
std::optional<COLORREF> CColorBox::AskWithColourDialog(QWidget* owner, COLORREF initial, COLORREF* custom)
{
    if (custom)
        for (int i = 0; i < kCustomColours; ++i)
            QColorDialog::setCustomColor(i, dialogkit::ColourFrom(custom[i]));
    const QColor chosen = QColorDialog::getColor(dialogkit::ColourFrom(initial), owner);
    // Comes before the cancel check, so the caller's array is refreshed even when no colour was
    // chosen.
    if (custom)
        for (int i = 0; i < kCustomColours; ++i)
            custom[i] = ColorRefFrom(QColorDialog::customColor(i));
    if (!chosen.isValid())
        return std::nullopt;
    return ColorRefFrom(chosen);
}

int CColorBox::SelectColor()
{
    // The dialog is modal to this button's window, so the window cannot be closed under it; the guard covers a
    // button deleted by other means while the dialog ran.
    QPointer<CColorBox> self(this);
    const std::optional<COLORREF> chosen = m_picker ? m_picker(window(), m_swatchColor, m_customColors)
                                                    : AskWithColourDialog(window(), m_swatchColor, m_customColors);
    // The guard must be tested first, since the last test reads a member. Cancelling and choosing
    // the same colour both end here without a redraw.
    if (!self || !chosen || *chosen == m_swatchColor)
        return 0;
    SetColor(*chosen);
    return 1;
}

// The lock covers clicks only; a direct call of SelectColor still opens the dialog.
void CColorBox::OnClickedEx()
{
    if (m_allowChange)
        SelectColor();
}

// Works from the outside in: a 2 pixel margin, a 1 pixel selection frame, a 2 pixel button frame,
// then the swatch. A 40 x 20 button has its outline at (2,2) sized 36 x 16, its frame at (3,3)
// sized 34 x 14 and its swatch at (5,5) sized 30 x 10.
void CColorBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colours = palette();
    const QColor face = colours.color(QPalette::Button);
    const QRect whole = rect();

    // The margin around the frame, with the focus rectangle in it.
    const QRect outline = whole.adjusted(2, 2, -2, -2);
    // Clipping the inside away keeps the fill and the focus rectangle in the margin.
    painter.setClipRegion(QRegion(whole).subtracted(QRegion(outline)));
    painter.fillRect(whole, face);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = whole;
        focus.backgroundColor = face;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
    painter.setClipping(false);

    // The selection frame, dark when the button is shown selected and invisible otherwise.
    painter.setPen(QPen(colours.color(m_showSelected ? QPalette::Shadow : QPalette::Button), 1));
    painter.setBrush(Qt::NoBrush);
    // An outline drawn with a 1 pixel pen reaches one pixel past the rectangle's width and height,
    // hence the shrinking.
    painter.drawRect(outline.adjusted(0, 0, -1, -1));

    // The push-button frame around the swatch.
    const QRect frame = outline.adjusted(1, 1, -1, -1);
    const QRect swatch = frame.adjusted(2, 2, -2, -2);
    // The style paints a whole panel; the clip lets only the 2 pixel ring around the swatch
    // through.
    painter.setClipRegion(QRegion(frame).subtracted(QRegion(swatch)));
    QStyleOptionButton button;
    button.initFrom(this);
    button.rect = frame;
    // initFrom knows nothing of the pressed state, so it is added by hand.
    button.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    if (!isEnabled())
        button.state &= ~QStyle::State_Enabled;
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &button, &painter, this);
    painter.setClipping(false);

    // The swatch, checkered with the button face when the button is disabled.
    if (!swatch.isEmpty()) {
        QImage pixels(swatch.size(), QImage::Format_RGB32);
        pixels.fill(dialogkit::ColourFrom(m_swatchColor));
        if (!isEnabled()) {
            const QRgb faceRgb = face.rgb();
            // The parity counts in button coordinates: with the swatch at (5,5) the first pixel
            // sums to 10 and takes the face colour, the next sums to 11 and keeps the swatch
            // colour.
            for (int y = 0; y < pixels.height(); ++y)
                for (int x = 0; x < pixels.width(); ++x)
                    if ((swatch.x() + x + swatch.y() + y) % 2 == 0)
                        pixels.setPixel(x, y, faceRgb);
        }
        painter.drawImage(swatch.topLeft(), pixels);
    }

    const QString caption = text();
    if (caption.isEmpty())
        return;
    QRect textRect = swatch;
    // Growing the rectangle by 2 on the right and bottom moves the centred text by 1 pixel, so the
    // caption follows the press.
    if (isDown())
        textRect.adjust(0, 0, 2, 2);
    const QString shown = fontMetrics().elidedText(caption, Qt::ElideRight, textRect.width());
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    if (isEnabled()) {
        painter.setPen(colours.color(QPalette::ButtonText));
        painter.drawText(textRect, flags, shown);
    } else {
        // A light copy one pixel down and right, drawn under the dark text, gives the disabled
        // caption its etched look.
        painter.setPen(colours.color(QPalette::Light));
        painter.drawText(textRect.translated(1, 1), flags, shown);
        painter.setPen(colours.color(QPalette::Disabled, QPalette::WindowText));
        painter.drawText(textRect, flags, shown);
    }
}

// ---- ColorListBox ----

ColorListBox::ColorListBox(QWidget* parent) : QListWidget(parent)
{
    // Puts the default colours into the palette, so they show before any setter is called.
    ApplyColours();
}

void ColorListBox::SetBackColor(COLORREF colour)
{
    m_backColor = colour;
    ApplyColours();
}

void ColorListBox::SetForeColor(COLORREF colour)
{
    m_foreColor = colour;
    ApplyColours();
}

void ColorListBox::ApplyColours()
{
    // Selected entries keep the highlight colours; only the plain ones take the list's own.
    QPalette colours = palette();
    // setColor without a group sets the active, inactive and disabled groups together.
    colours.setColor(QPalette::Base, dialogkit::ColourFrom(m_backColor));
    colours.setColor(QPalette::Window, dialogkit::ColourFrom(m_backColor));
    colours.setColor(QPalette::Text, dialogkit::ColourFrom(m_foreColor));
    setPalette(colours);
}

// ---- Edit and static ----

ControlColours::ControlColours(const QWidget& control)
    : background(ColorRefFrom(control.palette().color(QPalette::Button)))
{}

// Edit fields take their background and text from Base and Text, labels from Window and
// WindowText, so both pairs are set. Setting each group keeps the colours the same when the
// control is disabled or its window loses the focus.
void ControlColours::ApplyTo(QWidget& control) const
{
    QPalette colours = control.palette();
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        colours.setColor(group, QPalette::Base, dialogkit::ColourFrom(background));
        colours.setColor(group, QPalette::Window, dialogkit::ColourFrom(background));
        colours.setColor(group, QPalette::Text, dialogkit::ColourFrom(text));
        colours.setColor(group, QPalette::WindowText, dialogkit::ColourFrom(text));
    }
    control.setPalette(colours);
}

// m_colours reads the palette of the finished QLineEdit base, so the field starts with black text
// on the button face colour.
NewColorEdit::NewColorEdit(QWidget* parent) : QLineEdit(parent), m_colours(*this)
{
    m_colours.ApplyTo(*this);
}

void NewColorEdit::SetTextColor(COLORREF colour)
{
    m_colours.text = colour;
    m_colours.ApplyTo(*this);
    repaint();
}

void NewColorEdit::SetBkColor(COLORREF colour)
{
    m_colours.background = colour;
    m_colours.ApplyTo(*this);
    repaint();
}

// SetReadOnly(0) stores white as the background, so a later SetReadOnly(1) keeps white and does
// not go back to the button face.
int NewColorEdit::SetReadOnly(int readOnly)
{
    SetBkColor(readOnly == 1 ? m_colours.background : MakeColorRef(255, 255, 255));
    setReadOnly(readOnly != 0);
    return 1;
}

NewColorStatic::NewColorStatic(QWidget* parent) : NewColorStatic(QString(), parent) {}

// m_colours is declared before m_defaultBackground and so is ready when the default is copied from
// it. SetDefaultBkColor returns to this starting colour.
NewColorStatic::NewColorStatic(const QString& text, QWidget* parent)
    : QLabel(text, parent), m_colours(*this), m_defaultBackground(m_colours.background)
{}

void NewColorStatic::SetTextColor(COLORREF colour)
{
    if (colour == m_colours.text)
        return;
    m_colours.text = colour;
    repaint();
}

void NewColorStatic::SetBkColor(COLORREF colour)
{
    if (colour == m_colours.background)
        return;
    m_colours.background = colour;
    repaint();
}

void NewColorStatic::SetDefaultBkColor()
{
    SetBkColor(m_defaultBackground);
}

void NewColorStatic::SetDefaultTextColor()
{
    m_colours.text = 0;
}

void NewColorStatic::paintEvent(QPaintEvent*)
{
    // Painted from the stored colours rather than the palette, so a colour set without a redraw shows only when
    // the control next paints.
    QPainter painter(this);
    painter.fillRect(rect(), dialogkit::ColourFrom(m_colours.background));
    // Follows the fill, which would otherwise cover the frame.
    drawFrame(&painter);
    // drawItemText takes its colour from a palette role. Changing a local copy avoids setPalette,
    // which would ask for another paint from inside this one.
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, dialogkit::ColourFrom(m_colours.text));
    // Swaps left and right alignment for right-to-left layouts.
    int flags = int(QStyle::visualAlignment(layoutDirection(), alignment()));
    if (wordWrap())
        flags |= Qt::TextWordWrap;
    style()->drawItemText(&painter, contentsRect().adjusted(margin(), margin(), -margin(), -margin()), flags, colours,
                          isEnabled(), text(), QPalette::WindowText);
}

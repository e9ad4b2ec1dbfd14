#pragma once
// Controls in colours of the owner's choosing:
// - CColorBox: a push button showing a colour swatch; a click lets the user pick a new colour;
// - ColorListBox: a list box with its own text and background colours;
// - NewColorEdit and NewColorStatic: an edit field and a static text with their own text and background colours.
// Colours are COLORREF values (red in the low byte, then green, then blue).
#include "platform/Types.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <functional>
#include <optional>

// RGB(r, g, b) as a COLORREF.
constexpr COLORREF MakeColorRef(int red, int green, int blue)
{
    return COLORREF(red & 0xFF) | (COLORREF(green & 0xFF) << 8) | (COLORREF(blue & 0xFF) << 16);
}
COLORREF ColorRefFrom(const QColor& colour);

class CColorBox : public QPushButton
{
    Q_OBJECT
public:
    // Asks the user for a colour: the owner window, the colour to start from and the 16 custom colours (null when
    // the caller keeps none; the picker may change them). Empty when the user cancelled.
    using ColourPicker = std::function<std::optional<COLORREF>(QWidget* owner, COLORREF initial, COLORREF* custom)>;
    static constexpr int kCustomColours = 16;

    explicit CColorBox(QWidget* parent = nullptr);
    explicit CColorBox(COLORREF colour, QWidget* parent = nullptr);

    void SetColor(COLORREF colour);
    COLORREF GetColor() const { return m_swatchColor; }
    void SetSelected(int selected);
    int GetSelected() const { return m_showSelected; }
    void SetAllowChange(int allow) { m_allowChange = allow; }
    int GetAllowChange() const { return m_allowChange; }
    // The caller keeps the 16 colours alive while the button may open the colour dialog.
    void SetCustomColors(COLORREF* colours) { m_customColors = colours; }
    void Redraw();
    // Lets the user choose; 1 when a different colour was chosen (and is now shown), else 0.
    int SelectColor();

    // The colour dialog of the system by default; tests put a scripted one in.
    void SetColourPicker(ColourPicker picker);
    static std::optional<COLORREF> AskWithColourDialog(QWidget* owner, COLORREF initial, COLORREF* custom);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnClickedEx();

    COLORREF m_swatchColor = 0;
    int m_allowChange = 1;
    int m_showSelected = 0;
    COLORREF* m_customColors = nullptr;
    ColourPicker m_picker;
};

class ColorListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit ColorListBox(QWidget* parent = nullptr);

    void SetBackColor(COLORREF colour);
    COLORREF GetBackColor() const { return m_backColor; }
    void SetForeColor(COLORREF colour);
    COLORREF GetForeColor() const { return m_foreColor; }

private:
    void ApplyColours();

    COLORREF m_backColor = MakeColorRef(200, 0, 0);
    COLORREF m_foreColor = 0;
};

// Text and background colours of an edit or static control; the background starts as the button face colour.
class ControlColours
{
public:
    explicit ControlColours(const QWidget& control);
    COLORREF text = 0;
    COLORREF background = 0;
    // Both colours into the control's palette.
    void ApplyTo(QWidget& control) const;
};

class NewColorEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit NewColorEdit(QWidget* parent = nullptr);

    // Each is shown at once.
    void SetTextColor(COLORREF colour);
    void SetBkColor(COLORREF colour);
    COLORREF GetTextColor() const { return m_colours.text; }
    COLORREF GetBkColor() const { return m_colours.background; }
    // Writable fields turn white; a read-only one keeps the background it has. 1 when done.
    int SetReadOnly(int readOnly);

private:
    ControlColours m_colours;
};

class NewColorStatic : public QLabel
{
    Q_OBJECT
public:
    explicit NewColorStatic(QWidget* parent = nullptr);
    explicit NewColorStatic(const QString& text, QWidget* parent = nullptr);

    // Each redraws at once, and only when the colour changes.
    void SetTextColor(COLORREF colour);
    void SetBkColor(COLORREF colour);
    void SetDefaultBkColor();
    // Black again from the next paint on.
    void SetDefaultTextColor();
    COLORREF GetTextColor() const { return m_colours.text; }
    COLORREF GetBkColor() const { return m_colours.background; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ControlColours m_colours;
    COLORREF m_defaultBackground;
};

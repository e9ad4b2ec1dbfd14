#pragma once
// An edit field for a list of lines that shows its vertical scroll bar only when the lines do not fit. Long lines
// wrap, so there is never a horizontal bar.
#include <QPlainTextEdit>
#include <QStringList>
#include <functional>

class MultiLineEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    // Posted to the field itself after each key, so the check sees the text the key made.
    static const unsigned UWM_CHECKTEXT;

    explicit MultiLineEdit(QWidget* parent = nullptr);

    void SetStyles();
    // The lines become the text; the scroll bar is set for them first.
    void SetText(const QStringList& lines);
    void SetTextAndStyles(const QStringList& lines);
    // Every line of the text; an empty last line (a final line break) is left out.
    void GetText(QStringList& lines) const;

    // Sets the vertical bar for the text (lines broken by "\r\n" or "\n").
    void CheckScrolling(const QString& text);
    void ShowHorizScrollBar(int show);
    void ShowVertScrollBar(int show);
    int IsHorizBarShown() const { return m_horzBarShown; }
    int IsVertBarShown() const { return m_vertBarShown; }

    // Whether lines of these heights fill the client height: each piece between line feeds is one entry (a
    // trailing carriage return dropped); an empty one still takes a line's height.
    static bool NeedsVerticalBar(const QString& text, const std::function<int(const QString&)>& height,
                                 int clientHeight);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnCheckText();

    int m_horzBarShown = 0;
    int m_vertBarShown = 1;
};

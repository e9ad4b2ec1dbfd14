/*
 * Text reaches the scroll-bar check by two routes: SetText measures the new lines before it shows
 * them, and a key press posts a message to the field, which measures the whole text once the key
 * has been handled. Both meet in CheckScrolling, which supplies the font and the wrapping width.
 * The decision itself lies in NeedsVerticalBar, which gets its heights through a function and so
 * needs no widget.
 */
#include "qorcore/ui/MultiLineEdit.h"

#include "platform/MessageWindow.h"
#include "platform/RegisteredMessages.h"

#include <QCoreApplication>
#include <QTextBlock>
#include <limits>

const unsigned MultiLineEdit::UWM_CHECKTEXT =
    RegisterWindowMessage(QStringLiteral("UWM_CHECKTEXT_MSG-{D53C7065_FD4C_138A_BC72_01A0253651C0}"));

MultiLineEdit::MultiLineEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    SetStyles();
}

void MultiLineEdit::SetStyles()
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Set by hand because the policy above bypasses ShowHorizScrollBar, which relies on this flag
    // to decide whether there is anything to change.
    m_horzBarShown = 0;
    ShowVertScrollBar(1);
}

void MultiLineEdit::SetText(const QStringList& lines)
{
    CheckScrolling(lines.join(QStringLiteral("\r\n")));
    setPlainText(lines.join(QLatin1Char('\n')));
}

void MultiLineEdit::SetTextAndStyles(const QStringList& lines)
{
    SetStyles();
    SetText(lines);
}

void MultiLineEdit::GetText(QStringList& lines) const
{
    lines.clear();
    // A Qt document has at least one block, so an empty field yields one empty line here and,
    // after the removal below, an empty list. Only one empty line goes: "a", "", "" comes back as
    // "a", "".
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines << block.text();
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
}

bool MultiLineEdit::NeedsVerticalBar(const QString& text, const std::function<int(const QString&)>& height,
                                     int clientHeight)
{
    long long total = 0;
    for (QString piece : text.split(QLatin1Char('\n'))) {
        if (piece.endsWith(QLatin1Char('\r')))
            piece.chop(1);
        total += height(piece.isEmpty() ? QStringLiteral("\r") : piece);
    }
    // An exact fit counts as full: three lines of 16 in a height of 48 show the bar.
    return total >= clientHeight;
}

void MultiLineEdit::CheckScrolling(const QString& text)
{
    // A wrapped line takes as many lines as it wraps into.
    const int margin = int(document()->documentMargin());
    const int textWidth = std::max(1, viewport()->width() - 2 * margin);
    const QFontMetrics metrics(font());
    const auto height = [&](const QString& piece) {
        return metrics.boundingRect(QRect(0, 0, textWidth, std::numeric_limits<int>::max() / 2),
                                    Qt::TextWordWrap | Qt::TextExpandTabs, piece)
            .height();
    };
    ShowVertScrollBar(NeedsVerticalBar(text, height, viewport()->height() - 2 * margin) ? 1 : 0);
}

void MultiLineEdit::ShowHorizScrollBar(int show)
{
    if (show == m_horzBarShown)
        return;
    m_horzBarShown = show;
    setHorizontalScrollBarPolicy(show ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void MultiLineEdit::ShowVertScrollBar(int show)
{
    m_vertBarShown = show;
    setVerticalScrollBarPolicy(show ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void MultiLineEdit::keyPressEvent(QKeyEvent* event)
{
    // Posting before the base call works because the event waits for the event loop, which runs
    // after this handler has inserted the character.
    QCoreApplication::postEvent(this, new MessageEvent(UWM_CHECKTEXT, 0, 0));
    QPlainTextEdit::keyPressEvent(event);
}

bool MultiLineEdit::event(QEvent* event)
{
    if (event->type() == MessageEvent::eventType() &&
        static_cast<const MessageEvent*>(event)->message == UWM_CHECKTEXT) {
        OnCheckText();
        return true;
    }
    return QPlainTextEdit::event(event);
}

void MultiLineEdit::OnCheckText()
{
    // The line after the last one counts too: the caret may stand on it.
    CheckScrolling(toPlainText() + QStringLiteral("\r\n"));
}

/*
 * Draws a short prompt in a yellow box near the mouse cursor, either with a QPainter or through a
 * RenderContext2D. Both DrawPrompt overloads hand their own text measure to MakeLayout, which
 * wraps the text, places the box and keeps it inside the view; they then draw the box and, over
 * it, the lines. MakeLayout touches no widget or device, so its result depends on its arguments
 * alone.
 */
#include "qorcore/ui/CursorPrompter.h"

#include "qorcore/graphics/RenderContext2D.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QWidget>
#include <algorithm>

// Wraps greedily at spaces, then shifts the box back into the area. Text that fits the full width
// stays on one line; otherwise words beyond kMaxLines lines are dropped without a mark.
CursorPrompter::Layout CursorPrompter::MakeLayout(const QString& text, const QPoint& cursor, bool cursorInView,
                                                  const QSize& area, const std::function<int(const QString&)>& width,
                                                  int lineHeight)
{
    Layout layout;
    layout.lineHeight = lineHeight;
    int x = cursorInView ? cursor.x() + 10 : 5;
    int y = cursorInView ? cursor.y() + 20 : 5;
    const QString trimmed = text.trimmed();
    const int W = area.width();
    const int H = area.height();
    int blockWidth = 0;
    if (width(trimmed) <= W) {
        layout.lines << trimmed;
        blockWidth = width(trimmed);
    } else {
        QString rest = trimmed;
        while (!rest.isEmpty() && layout.lines.size() < kMaxLines) {
            QString line;
            while (!rest.isEmpty()) {
                const qsizetype space = rest.indexOf(QLatin1Char(' '));
                const QString word = space < 0 ? rest : rest.left(space);
                // The test is skipped while the line is empty, so each pass takes at least one
                // word and the outer loop must end.
                if (!line.isEmpty() && width(line + word) > W)
                    break;
                rest = space < 0 ? QString() : rest.mid(space + 1);
                line += word;
                if (space >= 0)
                    line += QLatin1Char(' ');
                if (width(line) > W)
                    break; // a single word wider than the view stands alone on its line
            }
            layout.lines << line;
            blockWidth = std::max(blockWidth, width(line));
        }
    }
    // Lines are one pixel apart, with no gap after the last: three lines of height 14 give 3 * 15
    // - 1 = 44.
    const int blockHeight = int(layout.lines.size()) * (lineHeight + 1) - 1;
    // The 6 is three pixels of padding on each side. In a view 200 wide, a block of 100 with the
    // cursor at 150 starts at 160, would reach 266, and so moves to 94; its last column is then
    // 199.
    if (W < blockWidth + x + 6)
        x = W - blockWidth - 6;
    if (H < y + blockHeight + 6)
        y = H - blockHeight - 6;
    // A block larger than the view would get a negative origin; clamping keeps the start of the
    // text visible and lets the end run out.
    x = std::max(x, 0);
    y = std::max(y, 0);
    layout.box = QRect(QPoint(x, y), QPoint(x + blockWidth + 5, y + blockHeight + 5));
    layout.firstLine = QPoint(x + 3, y + 3);
    return layout;
}

// Measures with the painter's current font, which also draws the lines, so the wrapping matches
// what appears.
int CursorPrompter::DrawPrompt(const QString& text, const QPoint& cursor, QPainter& painter, const QWidget& view,
                               const QColor& outline) const
{
    const QFontMetrics metrics(painter.font());
    const bool cursorInView = QApplication::widgetAt(QCursor::pos()) == &view;
    const Layout layout = MakeLayout(
        text, cursor, cursorInView, view.size(), [&](const QString& t) { return metrics.horizontalAdvance(t); },
        metrics.height());
    // The caller goes on painting with this painter, so pen and brush are put back at the end.
    painter.save();
    painter.setPen(outline);
    painter.setBrush(QColor(255, 255, 128));
    painter.drawRect(layout.box);
    painter.setPen(Qt::black);
    for (int i = 0; i < layout.lines.size(); ++i) {
        const QPoint topLeft = layout.firstLine + QPoint(0, i * (layout.lineHeight + 1));
        painter.drawText(QRect(topLeft, QSize(view.width(), layout.lineHeight)), Qt::AlignLeft | Qt::AlignTop,
                         layout.lines.at(i));
    }
    painter.restore();
    return 1;
}

// The font must be selected before anything is measured, because the line height and the wrapping
// come from the context's text extents.
int CursorPrompter::DrawPrompt(const QString& text, const QPoint& cursor, const QWidget& view,
                               RenderContext2D& context, COLORREF outline) const
{
    context.SetFont(context.GetPrompterFont());
    context.SetTextAlign(RenderContext2D::kAlignLeft | RenderContext2D::kAlignTop);
    const bool cursorInView = QApplication::widgetAt(QCursor::pos()) == &view;
    const int lineHeight = context.GetTextExtent(text.trimmed()).height();
    const Layout layout = MakeLayout(
        text, cursor, cursorInView, QSize(context.Width(), context.Height()),
        [&](const QString& t) { return context.GetTextExtent(t).width(); }, lineHeight);
    // Red is the lowest byte here, so this is 255, 255, 128, the same yellow as in the painter
    // version.
    context.SetBackgroundColor(0x80FFFF);
    context.SetForegroundColor(outline);
    context.Rect(layout.box, 1, 1, 0, QPoint());
    context.SetTextColor(0);
    for (int i = 0; i < layout.lines.size(); ++i)
        context.TextOutW(layout.firstLine.x(), layout.firstLine.y() + i * (layout.lineHeight + 1), layout.lines.at(i));
    return 1;
}

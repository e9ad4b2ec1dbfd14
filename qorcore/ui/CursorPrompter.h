#pragma once
// A small yellow prompt box with wrapped text beside the mouse cursor, drawn over a view.
#include "platform/Types.h"

#include <QColor>
#include <QRect>
#include <QStringList>
#include <functional>

class QPainter;
class QWidget;
class RenderContext2D;

class CursorPrompter
{
public:
    static constexpr int kMaxLines = 10;

    // Where the box goes and the lines it shows.
    struct Layout
    {
        QStringList lines;
        QRect box;          // filled and outlined
        QPoint firstLine;   // top-left of the first line; each further line is lineHeight + 1 lower
        int lineHeight = 0;
    };

    CursorPrompter() = default;
    virtual ~CursorPrompter() = default;

    // Draws the prompt for the cursor point (view coordinates) with the painter that paints the view; the box is
    // outlined in the outline colour. Returns 1.
    int DrawPrompt(const QString& text, const QPoint& cursor, QPainter& painter, const QWidget& view,
                   const QColor& outline) const;

    // Draws the prompt over an OpenGL view through its 2-D render context, in the context's prompter font; the
    // box is outlined in the outline colour. Returns 1.
    int DrawPrompt(const QString& text, const QPoint& cursor, const QWidget& view, RenderContext2D& context,
                   COLORREF outline) const;

    // The layout in an area of that size. cursorInView tells whether the screen cursor is over the view (else the
    // box goes to the top-left corner); width measures a text.
    static Layout MakeLayout(const QString& text, const QPoint& cursor, bool cursorInView, const QSize& area,
                             const std::function<int(const QString&)>& width, int lineHeight);
};

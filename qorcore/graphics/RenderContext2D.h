#pragma once
// Overlays drawn in window pixel coordinates (origin top-left, y down) over an OpenGL view: text with alignment and
// padding, text wrapped in a rectangle, rectangles with optional rounded corners, and lines, with a current font,
// colours and alignment kept between calls.
// Fonts are texture fonts kept per OpenGL context: five named slots and a small cache by face and size.
//
// Rectangles are given by their corner coordinates (left, top, right, bottom) and their width is right - left,
// as the drawing code of the views has them.
#include "platform/Types.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/graphics/FontEngine.h"
#include "qorcore/graphics/GLRCLocalStorage.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

#include <map>
#include <memory>
#include <utility>
#include <vector>

class GLGDIFont;
class QWidget;

// The fonts of one OpenGL context.
class RenderContext2DLSB : public GLRCLocalStorageBlock
{
    DECLARE_DYNCREATE(RenderContext2DLSB)
public:
    struct Slot
    {
        std::shared_ptr<GLGDIFont> font;
        QString face; // upper case
        int size = -1;
        unsigned long lastUse = 0;
    };
    static constexpr int kSlots = 6;
    static constexpr int kCacheSlot = 5;
    static constexpr std::size_t kCacheSize = 5;

    RenderContext2DLSB() = default;
    ~RenderContext2DLSB() override;

    // The owning handle of a font this block holds, to keep it alive while a context draws with it.
    std::shared_ptr<GLGDIFont> Share(const GLGDIFont* font) const;
    // Records a draw with the font in the first slot that holds it, else in its cache record.
    void MarkUsed(const GLGDIFont* font);

    Slot fontSlots[kSlots];
    std::map<std::pair<QString, int>, Slot> cache;
};

class RenderContext2D
{
public:
    using LSB = RenderContext2DLSB;

    enum : int {
        kAlignLeft = 0x01,
        kAlignCenter = 0x02,
        kAlignRight = 0x04,
        kAlignBottom = 0x08,
        kAlignVCenter = 0x10,
        kAlignTop = 0x20
    };
    enum : unsigned {
        DT_CENTER = 0x1,
        DT_RIGHT = 0x2,
        DT_VCENTER = 0x4,
        DT_WORDBREAK = 0x10,
        DT_SINGLELINE = 0x20,
        DT_CALCRECT = 0x400,
        DT_NOPREFIX = 0x800
    };

    // The window's client area at this moment and its resolution; a new context is made after it changes size.
    explicit RenderContext2D(const QWidget* window);
    // A drawing area without a window (off-screen rendering): the client rectangle and the pixels per inch.
    explicit RenderContext2D(const QRect& clientRect, int logicalPixelsPerInch = 96);
    virtual ~RenderContext2D();
    RenderContext2D(const RenderContext2D&) = default;
    RenderContext2D& operator=(const RenderContext2D&) = default;

    // Makes the font current for measuring and drawing; returns the previous one. A font this context's fonts
    // provided stays alive while it is current here, even when its slot or cache place is given to another.
    GLGDIFont* SetFont(GLGDIFont* font);
    GLGDIFont* GetFont() const { return m_font; }
    void SetForegroundColor(COLORREF c) { m_foreground = c; }
    COLORREF GetForegroundColor() const { return m_foreground; }
    void SetBackgroundColor(COLORREF c) { m_background = c; }
    COLORREF GetBackgroundColor() const { return m_background; }
    void SetTextColor(COLORREF c) { m_textColor = c; }
    COLORREF GetTextColor() const { return m_textColor; }
    void SetAlpha(double alpha) { m_alpha = alpha; }
    double GetAlpha() const { return m_alpha; }
    void SetLineWidth(int width) { m_lineWidth = width; }
    int GetLineWidth() const { return m_lineWidth; }
    // Bit 0: long dashes; else bit 1: short dashes; else bit 2: dash-dot; otherwise solid.
    void SetLineStyle(int style) { m_lineStyle = style; }
    int GetLineStyle() const { return m_lineStyle; }
    void SetTextAlign(int flags) { m_textAlign = flags; }
    int GetTextAlign() const { return m_textAlign; }
    void SetTextPadding(int x, int y)
    {
        m_paddingX = x;
        m_paddingY = y;
    }
    QPoint GetTextPadding() const { return QPoint(m_paddingX, m_paddingY); }
    // Enlarges fonts made for the prompter and the padding measured with a text (1 by default).
    void SetScaleFactor(double scale) { m_scale = scale; }
    double GetScaleFactor() const { return m_scale; }
    const QRect& GetClientRect() const { return m_clientRect; }
    int Width() const { return m_clientRect.right() - m_clientRect.left(); }
    int Height() const { return m_clientRect.bottom() - m_clientRect.top(); }
    QPoint GetCurrentPosition() const { return m_position; }

    // Fonts of the current OpenGL context, or null when none can be made.
    GLGDIFont* GetLabelFont(const LOGFONT& lf);
    GLGDIFont* GetSnifferFont();
    GLGDIFont* GetDemoFont();
    GLGDIFont* GetPrompterFont();
    GLGDIFont* GetFPSMonFont();
    GLGDIFont* GetCachedFont(const QString& face, int size);

    // The current font's extent of the text plus twice the padding; (0, 0) without a font or text.
    QSize GetTextExtent(const QString& text) const;
    void TextOutW(double x, double y, const QString& text);
    template <typename... Args>
    void TextOutFmt(double x, double y, const QString& format, const Args&... args)
    {
        TextOutW(x, y, QorFormat(format, args...));
    }
    void DrawTextW(const QString& text, QRect& r, unsigned flags);
    void Rect(const QRect& r, int fill, int border, int rounded, const QPoint& cornerSize);
    void MoveTo(const QPoint& p) { m_position = p; }
    void LineTo(const QPoint& p);
    void PolyLine(const QPoint* points, int count);

    // The outline Rect draws, in OpenGL coordinates (y up).
    std::vector<QPointF> RectOutline(const QRect& r, bool rounded, const QPoint& cornerSize) const;
    // The window y as OpenGL has it.
    double FlipY(double y) const { return Height() - y - 1; }

    // The font block of the current OpenGL context.
    static LSB* GetLSB();
    // Face names for which no font could be made in this process.
    static bool IsBadFace(const QString& face);

private:
    GLGDIFont* GetFont(int slot, const QString& face, int size);
    void SendColor(COLORREF c) const;
    void ApplyLineStyle() const;
    static void ResetLineStyle();
    int PixelsPerInchDiv(int pixels) const;

    QRect m_clientRect;
    int m_logicalPixelsPerInch = 96;
    GLGDIFont* m_font = nullptr;
    std::shared_ptr<GLGDIFont> m_fontHold;
    int m_textAlign = kAlignLeft | kAlignTop;
    COLORREF m_foreground = 0xFFFFFF;
    COLORREF m_background = 0;
    COLORREF m_textColor = 0xFFFFFF;
    double m_alpha = 1.0;
    int m_lineWidth = 1;
    QPoint m_position;
    int m_lineStyle = 0;
    int m_paddingX = 2;
    int m_paddingY = 0;
    double m_scale = 1.0;
};

// Saves the drawing state of a context (not its font) and puts it back when it goes out of scope.
class RenderContext2DStateSaver
{
public:
    explicit RenderContext2DStateSaver(RenderContext2D& context);
    virtual ~RenderContext2DStateSaver();
    RenderContext2DStateSaver(const RenderContext2DStateSaver&) = delete;
    RenderContext2DStateSaver& operator=(const RenderContext2DStateSaver&) = delete;

private:
    RenderContext2D& m_context;
    int m_textAlign;
    COLORREF m_foreground, m_background, m_textColor;
    double m_alpha;
    int m_lineWidth;
    QPoint m_position;
    int m_lineStyle;
    QPoint m_padding;
};

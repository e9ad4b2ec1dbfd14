/*
 * Draws text, rectangles and lines over an OpenGL view from window coordinates, flipping y because
 * OpenGL counts upwards. Fonts come from a block kept for the current OpenGL context: the getters
 * end in GetFont, which finds or makes a texture font in a slot or in the small cache. A caller
 * passes the result to SetFont, and measuring and drawing then use that current font and do
 * nothing without one. Colours go through the OpenGL class and so through its cache. The code sets
 * no projection, so the caller must have one in place that maps units to pixels with y up.
 */
#include "qorcore/graphics/RenderContext2D.h"

#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/graphics/GLGDIFont.h"
#include "qorcore/graphics/OpenGL.h"

#include <GL/glew.h>

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QWidget>

#include <algorithm>
#include <cmath>

IMPLEMENT_DYNCREATE(RenderContext2DLSB, GLRCLocalStorageBlock)

namespace {

// Written in upper case because GetFont compares it with normalised names to tell whether the
// fallback itself has failed.
const QString kFallbackFace = QStringLiteral("LUCIDA SANS UNICODE");

QMap<QString, QString>& FontFaceOverrideMap()
{
    static QMap<QString, QString> map;
    return map;
}

// Holds normalised names and is shared by all contexts. GetFont adds a face when creating it
// fails, so the failed attempt is not repeated.
QSet<QString>& BadFontFaceMap()
{
    static QSet<QString> set;
    return set;
}

GLRCLocalStorage& Storage()
{
    static GLRCLocalStorage storage(RUNTIME_CLASS(RenderContext2DLSB));
    return storage;
}

// Gives one key for the different spellings of a face: " @Arial" becomes "ARIAL". On Windows a
// leading @ marks the vertical variant of a font.
QString Normalise(const QString& face)
{
    QString n = face;
    n.remove(QLatin1Char('@'));
    return n.trimmed().toUpper();
}

} // namespace

RenderContext2DLSB::~RenderContext2DLSB() = default;

// Finds the owner by address. A font that did not come from this block gives null, and then
// whoever made it must keep it alive while it is in use.
std::shared_ptr<GLGDIFont> RenderContext2DLSB::Share(const GLGDIFont* font) const
{
    if (!font)
        return nullptr;
    for (const Slot& slot : fontSlots)
        if (slot.font.get() == font)
            return slot.font;
    for (const auto& entry : cache)
        if (entry.second.font.get() == font)
            return entry.second.font;
    return nullptr;
}

// The time recorded here decides which cached font GetCachedFont gives up first.
void RenderContext2DLSB::MarkUsed(const GLGDIFont* font)
{
    for (Slot& slot : fontSlots) {
        if (slot.font.get() == font) {
            slot.lastUse = QorNextUseTick();
            return;
        }
    }
    for (auto& entry : cache) {
        if (entry.second.font.get() == font) {
            entry.second.lastUse = QorNextUseTick();
            return;
        }
    }
}

RenderContext2D::RenderContext2D(const QWidget* window)
{
    if (window) {
        // The second point is the size itself, not size - 1, because Width() is right - left. For
        // a window 800 wide, right() is 800 and Width() gives 800; building the rectangle from a
        // QSize would give 799.
        m_clientRect = QRect(QPoint(0, 0), QPoint(window->width(), window->height()));
        m_logicalPixelsPerInch = window->logicalDpiY() > 0 ? window->logicalDpiY() : 96;
    }
}

RenderContext2D::RenderContext2D(const QRect& clientRect, int logicalPixelsPerInch)
    : m_clientRect(clientRect), m_logicalPixelsPerInch(logicalPixelsPerInch > 0 ? logicalPixelsPerInch : 96)
{}

RenderContext2D::~RenderContext2D() = default;

RenderContext2D::LSB* RenderContext2D::GetLSB()
{
    return GetBlock<LSB>(Storage());
}

bool RenderContext2D::IsBadFace(const QString& face)
{
    return BadFontFaceMap().contains(Normalise(face));
}

GLGDIFont* RenderContext2D::SetFont(GLGDIFont* font)
{
    GLGDIFont* previous = m_font;
    m_font = font;
    // Holds a share of the font, so that GetFont may refill its slot, or GetCachedFont drop its
    // record, while this context still draws with it. The returned pointer carries no such share.
    m_fontHold = GetLSB()->Share(font);
    return previous;
}

// Turns pixels into points, 72 to the inch: 16 pixels at 96 per inch give 12. The sign is dropped
// because a LOGFONT height may be negative.
int RenderContext2D::PixelsPerInchDiv(int pixels) const
{
    return std::abs(QorMulDiv(pixels, 72, m_logicalPixelsPerInch));
}

GLGDIFont* RenderContext2D::GetLabelFont(const LOGFONT& lf)
{
    return GetFont(0, lf.lfFaceName, PixelsPerInchDiv(lf.lfHeight));
}

GLGDIFont* RenderContext2D::GetSnifferFont()
{
    // The size follows the height of the drawing area: 1000 pixels give 40, which is 30 points at
    // 96 per inch. When the height changes enough to alter the size, GetFont makes the font in
    // this slot anew.
    return GetFont(1, kFallbackFace, PixelsPerInchDiv(Height() / 25));
}

GLGDIFont* RenderContext2D::GetDemoFont()
{
    return GetFont(2, kFallbackFace, PixelsPerInchDiv(Height() / 20));
}

GLGDIFont* RenderContext2D::GetPrompterFont()
{
    return GetFont(3, QorLang.dlgFontName, int(std::lround(10 * m_scale)));
}

GLGDIFont* RenderContext2D::GetFPSMonFont()
{
    return GetFont(4, kFallbackFace, 16);
}

// Tries the requested face and, if it cannot be made, goes round once more with the fallback face.
// The result is borrowed: the slot or the cache record owns the font. Null means a bad slot, an
// empty face, a size below 1, or that the fallback failed too.
GLGDIFont* RenderContext2D::GetFont(int slot, const QString& requestedFace, int size)
{
    QString face = requestedFace;
    for (;;) {
        if (slot < 0 || slot >= LSB::kSlots || face.isEmpty() || size <= 0)
            return nullptr;
        face = Normalise(face);
        if (face.isEmpty())
            return nullptr;
        QMap<QString, QString>& overrides = FontFaceOverrideMap();
        // Fills the table on first use; later calls find its single entry and leave it.
        if (overrides.size() != 1) {
            overrides.clear();
            overrides.insert(Normalise(QStringLiteral("MS Sans Serif")),
                             Normalise(QStringLiteral("Microsoft Sans Serif")));
        }
        // The override comes before the check for bad faces, so it is the replacement's name that
        // is checked, and later recorded if it fails.
        face = overrides.value(face, face);
        if (BadFontFaceMap().contains(face))
            face = kFallbackFace;

        LSB* lsb = GetLSB();
        // GetCachedFont has already looked, but under the name before override and fallback, so
        // the search is repeated with the final one.
        if (slot == LSB::kCacheSlot) {
            auto cached = lsb->cache.find({ face, size });
            if (cached != lsb->cache.end())
                return cached->second.font.get();
        }
        LSB::Slot& s = lsb->fontSlots[slot];
        // A named slot holds one font, so asking for another face or size replaces it.
        if (s.font && s.face == face && s.size == size)
            return s.font.get();
        // A context still drawing with the old font keeps its own handle on it (see SetFont).
        s = LSB::Slot();

        auto font = std::make_shared<GLGDIFont>();
        if (font->Create(face, size)) {
            s.font = font;
            s.face = face;
            s.size = size;
            s.lastUse = QorNextUseTick();
            // The cache slot is only a place to build in: the finished record is copied to the
            // cache and the slot emptied, which leaves the cache as the owner.
            if (slot == LSB::kCacheSlot) {
                lsb->cache[{ face, size }] = s;
                s = LSB::Slot();
            }
            return font.get();
        }
        // Ends the loop; without this test a missing fallback face would be tried for ever.
        if (face == kFallbackFace)
            return nullptr;
        // One failure rules the face out for every size and every context until the process ends.
        BadFontFaceMap().insert(face);
        face = kFallbackFace;
    }
}

// Returns the cached font for this face and size or makes room and creates it. Finding a font does
// not renew its time of use; drawing with it does, through MarkUsed.
GLGDIFont* RenderContext2D::GetCachedFont(const QString& requestedFace, int size)
{
    if (requestedFace.isNull() || size < 1)
        return nullptr;
    const QString face = Normalise(requestedFace);
    LSB* lsb = GetLSB();
    auto cached = lsb->cache.find({ face, size });
    if (cached != lsb->cache.end())
        return cached->second.font.get();
    // Makes room before the new font is added: with kCacheSize 5 it removes records until at most
    // four remain, the one drawn with longest ago first.
    while (lsb->cache.size() > LSB::kCacheSize - 1) {
        auto oldest = std::min_element(lsb->cache.begin(), lsb->cache.end(), [](const auto& a, const auto& b) {
            return a.second.lastUse < b.second.lastUse;
        });
        lsb->cache.erase(oldest);
    }
    return GetFont(LSB::kCacheSlot, face, size);
}

QSize RenderContext2D::GetTextExtent(const QString& text) const
{
    if (!m_font || text.isEmpty())
        return QSize(0, 0);
    QSize extent;
    m_font->GetTextExtent(text, extent);
    // Padding counts on both sides and grows with the scale: a horizontal padding of 2 adds 4 to
    // the width at scale 1 and 6 at scale 1.5.
    return QSize(extent.width() + int(std::lround(2 * m_paddingX * m_scale)),
                 extent.height() + int(std::lround(2 * m_paddingY * m_scale)));
}

// A COLORREF has red in its lowest byte, so 0x00FF6400 is sent as about (0, 0.39, 1). The alpha
// comes from the context, not from the colour.
void RenderContext2D::SendColor(COLORREF c) const
{
    OpenGL::glColor4f(float(c & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float((c >> 16) & 0xFF) / 255.0f,
                      float(m_alpha));
}

// Places one line of text relative to (x, y) by the alignment bits. If several bits of one
// direction are set, the first one tested wins: bottom, top, then centre; left, right, then
// centre.
void RenderContext2D::TextOutW(double x, double y, const QString& text)
{
    if (!m_font || text.isEmpty())
        return;
    QSize extent;
    m_font->GetTextExtent(text, extent);
    const double cx = extent.width();
    const double cy = extent.height();
    const int px = int(m_paddingX + 0.5);
    const int py = int(m_paddingY + 0.5);
    // The font draws from the top-left of the line; e starts at the lower edge for text standing on y.
    double e = Height() - y - 1 + cy;
    if (m_textAlign & kAlignBottom)
        e += py;
    else if (m_textAlign & kAlignTop)
        e -= cy + py;
    else if (m_textAlign & kAlignVCenter)
        e -= cy / 2;
    if (m_textAlign & kAlignLeft)
        x += px;
    else if (m_textAlign & kAlignRight)
        x = x - cx - px;
    else if (m_textAlign & kAlignCenter)
        x -= cx / 2;
    SendColor(m_textColor);
    glMatrixMode(GL_MODELVIEW);
    // The font's position is set by a translation, and the push and pop keep it from shifting
    // whatever is drawn next. The matrix mode stays at modelview afterwards.
    glPushMatrix();
    glTranslated(x, e, 0);
    m_font->TextOutW(text);
    glPopMatrix();
    GetLSB()->MarkUsed(m_font);
}

// Draws text in a rectangle or, with DT_CALCRECT, only adjusts the rectangle to the text.
// DT_NOPREFIX is required and a flag outside the allowed set, such as DT_VCENTER, makes the call
// do nothing. The context's text alignment is changed and stays so; RenderContext2DStateSaver can
// put it back.
void RenderContext2D::DrawTextW(const QString& text, QRect& r, unsigned flags)
{
    const unsigned allowed = DT_CENTER | DT_RIGHT | DT_WORDBREAK | DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX;
    if (!m_font || text.isEmpty() || r.right() < r.left() || r.bottom() < r.top() || (flags & ~allowed)
        || !(flags & DT_NOPREFIX))
        return;
    if ((flags & DT_WORDBREAK) && (flags & DT_SINGLELINE))
        return;
    const bool calc = flags & DT_CALCRECT;
    const bool wrap = flags & DT_WORDBREAK;
    const auto widthOf = [&](const QString& t) {
        QSize s;
        m_font->GetTextExtent(t, s);
        return t.isEmpty() ? 0 : s.width();
    };
    if (calc && !wrap) {
        r.setRight(r.left() + widthOf(text) - 1);
    } else if (calc) {
        // Words are not split, so the rectangle must hold the widest one. It is widened if needed
        // but never narrowed: with left 10, a widest word of 50 and padding 2, needed is 54 and
        // right becomes at least 63.
        int widest = 0;
        for (const QString& word : text.split(QRegularExpression(QStringLiteral("[ \n]")), Qt::SkipEmptyParts))
            widest = std::max(widest, widthOf(word));
        const int needed = widest + 2 * m_paddingX;
        if (r.right() - r.left() < needed)
            r.setRight(r.left() + needed - 1);
    }
    double x = r.left();
    if (flags & DT_CENTER) {
        m_textAlign = kAlignCenter | kAlignTop;
        // The middle is rounded to a whole pixel: left 10 and right 110 give 10 + int(50.5) = 60.
        x = r.left() + int((r.right() - r.left()) * 0.5 + 0.5);
    } else if (flags & DT_RIGHT) {
        m_textAlign = kAlignRight | kAlignTop;
        x = r.right();
    } else {
        m_textAlign = kAlignLeft | kAlignTop;
    }
    const int lineHeight = m_font->Height();
    int lines = 0;
    // Counts the line even when only measuring, so both modes break the text alike and the height
    // found matches what is drawn.
    const auto drawLine = [&](const QString& line) {
        if (!calc)
            TextOutW(x, r.top() + lines * lineHeight, line);
        ++lines;
    };
    if (!wrap) {
        drawLine(text);
    } else {
        const int available = r.right() - r.left();
        QString line;
        QString word;
        const auto placeWord = [&] {
            if (word.isEmpty())
                return;
            // A word that starts a line is taken without measuring, so one wider than the
            // rectangle gets a line to itself and runs past the edge. With 50 available, "ab "
            // followed by "cd" measuring 60 together draws the first and starts a new line with
            // "cd".
            if (line.isEmpty() || widthOf(line + word) <= available) {
                line += word;
            } else {
                drawLine(line);
                line = word;
            }
            word.clear();
        };
        // Runs one step past the last character, so that the end of the text places the last word
        // and draws the last line. An empty line between two line feeds draws nothing but still
        // takes up its height.
        for (int i = 0; i <= text.size(); ++i) {
            const bool end = i == text.size();
            const QChar c = end ? QChar() : text.at(i);
            if (!end && c != QLatin1Char(' ') && c != QLatin1Char('\n')) {
                word += c;
                continue;
            }
            placeWord();
            if (end || c == QLatin1Char('\n')) {
                drawLine(line);
                line.clear();
            } else {
                line += c;
            }
        }
    }
    // QRect counts its last row as inside, hence the - 1: top 10 and two lines of 16 give bottom
    // 41 and a height() of 32.
    if (calc)
        r.setBottom(r.top() + lines * lineHeight - 1);
}

std::vector<QPointF> RenderContext2D::RectOutline(const QRect& r, bool rounded, const QPoint& cornerSize) const
{
    const double top = FlipY(r.top());
    const double bottom = FlipY(r.bottom());
    // Taking the minimum and maximum accepts rectangles whose corners are given in the opposite
    // order.
    const double x0 = std::min(r.left(), r.right());
    const double x1 = std::max(r.left(), r.right());
    const double y0 = std::min(top, bottom);
    const double y1 = std::max(top, bottom);
    std::vector<QPointF> points;
    if (!rounded) {
        points = { { x0, y0 }, { x1, y0 }, { x1, y1 }, { x0, y1 } };
        return points;
    }
    const double w = cornerSize.x();
    const double h = cornerSize.y();
    // The corner size is the full width and height of the corner ellipse, so the radii are half of
    // it.
    const double rx = w / 2;
    const double ry = h / 2;
    const double width = std::abs(r.right() - r.left());
    const double height = std::abs(r.bottom() - r.top());
    // One turn in steps of 5 degrees draws all four corners, starting at the upper right. At 90,
    // 180 and 270 degrees the centre jumps to the next corner and the same angle is added again
    // from there, which forms the straight side. With a width of 100 and corners 20 wide, the
    // centre moves 80 to the left. The polygon closes the last side itself.
    QPointF centre(x1 - rx, y1 - ry);
    for (int t = 0; t <= 360; t += 5) {
        const double a = t * M_PI / 180.0;
        points.emplace_back(centre.x() + rx * std::cos(a), centre.y() + ry * std::sin(a));
        if (t == 90 || t == 180 || t == 270) {
            if (t == 90)
                centre.rx() -= width - w;
            else if (t == 180)
                centre.ry() -= height - h;
            else
                centre.rx() += width - w;
            points.emplace_back(centre.x() + rx * std::cos(a), centre.y() + ry * std::sin(a));
        }
    }
    return points;
}

void RenderContext2D::Rect(const QRect& r, int fill, int border, int rounded, const QPoint& cornerSize)
{
    const std::vector<QPointF> outline = RectOutline(r, rounded != 0, cornerSize);
    // Fill and border use the same points, so their edges agree. The border comes second and lies
    // over the fill.
    const auto drawPolygon = [&] {
        glBegin(GL_POLYGON);
        for (const QPointF& p : outline)
            glVertex2d(p.x(), p.y());
        glEnd();
    };
    if (fill) {
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        SendColor(m_background);
        drawPolygon();
    }
    if (border) {
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        SendColor(m_foreground);
        glLineWidth(float(m_lineWidth));
        ApplyLineStyle();
        drawPolygon();
        ResetLineStyle();
    }
}

// The lowest set bit wins, so style 3 gives long dashes. OpenGL reads the pattern from its lowest
// bit: 0x00FF draws eight pixels and skips eight, 0xCCCC skips two and draws two, and 0x1C47 draws
// runs of three, one and three with gaps of three.
void RenderContext2D::ApplyLineStyle() const
{
    if (m_lineStyle & 1) {
        glEnable(GL_LINE_STIPPLE);
        glLineStipple(1, 0x00FF);
    } else if (m_lineStyle & 2) {
        glEnable(GL_LINE_STIPPLE);
        glLineStipple(1, 0xCCCC);
    } else if (m_lineStyle & 4) {
        glEnable(GL_LINE_STIPPLE);
        glLineStipple(1, 0x1C47);
    } else {
        glDisable(GL_LINE_STIPPLE);
    }
}

// Puts back the unbroken pattern and turns stippling off, so lines drawn later by other code do
// not come out dashed.
void RenderContext2D::ResetLineStyle()
{
    glLineStipple(1, 0xFFFF);
    glDisable(GL_LINE_STIPPLE);
}

void RenderContext2D::LineTo(const QPoint& p)
{
    SendColor(m_foreground);
    glLineWidth(float(m_lineWidth));
    ApplyLineStyle();
    glBegin(GL_LINES);
    glVertex2d(m_position.x(), FlipY(m_position.y()));
    glVertex2d(p.x(), FlipY(p.y()));
    glEnd();
    ResetLineStyle();
    // The end becomes the start of the next LineTo, which is how PolyLine joins its segments.
    m_position = p;
}

void RenderContext2D::PolyLine(const QPoint* points, int count)
{
    if (!points || count < 2)
        return;
    // MoveTo and LineTo shift the current position, so it is saved and put back; a polyline does
    // not change where the caller's next LineTo starts. The last point is not joined to the first.
    const QPoint saved = m_position;
    MoveTo(points[0]);
    for (int i = 1; i < count; ++i)
        LineTo(points[i]);
    m_position = saved;
}

// Copies the values at construction and keeps a reference to the context, which must therefore
// outlive the saver. The scale factor is not among the saved values, so a change to it remains.
RenderContext2DStateSaver::RenderContext2DStateSaver(RenderContext2D& context)
    : m_context(context), m_textAlign(context.GetTextAlign()), m_foreground(context.GetForegroundColor()),
      m_background(context.GetBackgroundColor()), m_textColor(context.GetTextColor()), m_alpha(context.GetAlpha()),
      m_lineWidth(context.GetLineWidth()), m_position(context.GetCurrentPosition()),
      m_lineStyle(context.GetLineStyle()), m_padding(context.GetTextPadding())
{}

RenderContext2DStateSaver::~RenderContext2DStateSaver()
{
    m_context.SetTextAlign(m_textAlign);
    m_context.SetForegroundColor(m_foreground);
    m_context.SetBackgroundColor(m_background);
    m_context.SetTextColor(m_textColor);
    m_context.SetAlpha(m_alpha);
    m_context.SetLineWidth(m_lineWidth);
    m_context.MoveTo(m_position);
    m_context.SetLineStyle(m_lineStyle);
    m_context.SetTextPadding(m_padding.x(), m_padding.y());
}

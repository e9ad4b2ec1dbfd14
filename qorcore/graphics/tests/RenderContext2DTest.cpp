/*
 * Checks the 2D drawing context by its measurements and by the pixels it leaves in a GL frame.
 * Coordinates are window pixels with y running down, which the context flips for OpenGL, and
 * colours keep red in the low byte. Drawing goes between BeginFrame and EndFrame, while text
 * extents, text layout and outlines are computed without a frame. Fonts come from GetCachedFont,
 * whose cache and list of bad faces are static, so they are shared by the contexts and carry over
 * from one test to the next.
 */
#include "GLTestSupport.h"

#include "qorcore/graphics/GLGDIFont.h"
#include "qorcore/graphics/RenderContext2D.h"

#include <cmath>

namespace {

constexpr int kW = 160;
constexpr int kH = 100;

// The second corner is (kW, kH), so right() and bottom() are 160 and 100 although QRect's own
// width() would be 161. The context takes the differences of the corners as its size; the y flip
// in the outline test, 100 - 10 - 1, depends on that.
RenderContext2D MakeContext()
{
    return RenderContext2D(QRect(QPoint(0, 0), QPoint(kW, kH)));
}

} // namespace

TEST_F(GLTest, TextWithDefaultStateHangsBelowYAndStartsPaddingRightOfX)
{
    RenderContext2D rc = MakeContext();
    GLGDIFont* font = rc.GetCachedFont(QStringLiteral("DejaVu Sans"), 18);
    ASSERT_NE(font, nullptr);
    rc.SetFont(font);
    rc.SetTextColor(0x0000FF); // red
    BeginFrame(kW, kH);
    rc.TextOutW(10, 10, QStringLiteral("H"));
    const QImage image = EndFrame();
    const QRect ink = Ink(image, Lit);
    ASSERT_FALSE(ink.isNull());
    // The line's top is at y = 10, so "H" begins (ascent - cap height) lower; its black box starts at x + 2.
    GLYPHMETRICS m;
    FontFace face;
    LOGFONT lf;
    // 18 points at 96 dots per inch are 18 * 96 / 72 = 24 pixels of em height. The face is opened
    // separately to get the metrics of "H" without going through the context.
    lf.lfHeight = -24;
    lf.lfFaceName = QStringLiteral("DejaVu Sans");
    ASSERT_TRUE(face.Open(lf));
    ASSERT_TRUE(face.GetGlyphMetrics(u'H', m));
    EXPECT_NEAR(ink.left(), 12, 1);
    // The baseline lies Ascent() below the line's top, and gmptGlyphOriginY is the distance from
    // the baseline up to the top of the glyph's box, hence the difference.
    EXPECT_NEAR(ink.top(), 10 + font->Ascent() - m.gmptGlyphOriginY, 1);
    EXPECT_TRUE(Ink(image, [](QRgb p) { return qGreen(p) > 0 || qBlue(p) > 0; }).isNull());
}

TEST(RenderContext2DText, ExtentAddsThePaddingAndIsEmptyForNoText)
{
    RenderContext2D rc = MakeContext();
    EXPECT_EQ(rc.GetTextExtent(QStringLiteral("A")), QSize(0, 0)); // no font yet
    GLGDIFont* font = rc.GetCachedFont(QStringLiteral("DejaVu Sans"), 10);
    ASSERT_NE(font, nullptr);
    rc.SetFont(font);
    QSize raw;
    font->GetTextExtent(QStringLiteral("A"), raw);
    // The default padding is 2 on the left and 2 on the right, with none above or below.
    EXPECT_EQ(rc.GetTextExtent(QStringLiteral("A")), raw + QSize(4, 0));
    EXPECT_EQ(rc.GetTextExtent(QString()), QSize(0, 0));
    rc.SetTextPadding(1, 3);
    rc.SetScaleFactor(2.0);
    // Padding is scaled and counted on both sides: 2 * 1 * 2 = 4 across and 2 * 3 * 2 = 12 down.
    // The text's own extent is not scaled.
    EXPECT_EQ(rc.GetTextExtent(QStringLiteral("A")), raw + QSize(4, 12));
}

TEST(RenderContext2DText, DrawTextMeasuresWrappedLinesAndRefusesOtherFlags)
{
    RenderContext2D rc = MakeContext();
    GLGDIFont* font = rc.GetCachedFont(QStringLiteral("DejaVu Sans"), 10);
    ASSERT_NE(font, nullptr);
    rc.SetFont(font);
    const int h = font->Height();
    struct Case
    {
        QString text;
        // These are the Win32 DrawText flags: 0x400 measures without drawing, 0x10 breaks at
        // words, 0x800 takes & literally and 0x20 asks for a single line. The first three together
        // are accepted; leaving out 0x800 or adding another flag from the table makes the call
        // leave the rectangle alone.
        unsigned flags;
        // QRect::bottom is inclusive, so n lines from y = 10 end at 10 + n * h - 1. The trailing
        // newline counts as a second, empty line.
        int bottom; // expected r.bottom afterwards (unchanged: 40)
    } cases[] = {
        { QStringLiteral("a b\n"), 0x400 | 0x10 | 0x800, 10 + 2 * h - 1 },
        { QStringLiteral("a b"), 0x400 | 0x10 | 0x800, 10 + h - 1 },
        { QStringLiteral("a b\n"), 0x400 | 0x10, 40 },               // without the no-prefix flag
        { QStringLiteral("a b\n"), 0x400 | 0x10 | 0x800 | 0x4, 40 }, // vertical centring is not offered
        { QStringLiteral("a b\n"), 0x400 | 0x10 | 0x20 | 0x800, 40 },
    };
    for (const Case& c : cases) {
        QRect r(QPoint(0, 10), QPoint(150, 40));
        rc.DrawTextW(c.text, r, c.flags);
        EXPECT_EQ(r.bottom(), c.bottom) << c.text.toStdString() << " flags " << c.flags;
    }
    // A rectangle narrower than the widest word is widened to it plus the padding.
    QRect narrow(QPoint(0, 0), QPoint(1, 1));
    rc.DrawTextW(QStringLiteral("wide word"), narrow, 0x400 | 0x10 | 0x800);
    QSize wide, word;
    font->GetTextExtent(QStringLiteral("wide"), wide);
    font->GetTextExtent(QStringLiteral("word"), word);
    // Lines break between words but not inside them, so the longer of the two words sets the
    // width. With left at 0, the inclusive right edge is that width plus 4 of padding, minus 1.
    EXPECT_EQ(narrow.right(), std::max(wide.width(), word.width()) + 4 - 1);
}

TEST(RenderContext2DShapes, RoundedRectangleIsA76PointOutlineWithStraightEdgesBetweenTheArcs)
{
    RenderContext2D rc = MakeContext();
    const std::vector<QPointF> outline = rc.RectOutline(QRect(QPoint(20, 10), QPoint(120, 60)), true, QPoint(20, 10));
    // Four arcs of 19 points make 76: indices 0 to 18, 19 to 37, 38 to 56 and 57 to 75. An arc's
    // last point and the next arc's first share an angle but belong to different corners.
    ASSERT_EQ(outline.size(), 76u);
    // The doubled points at 90, 180 and 270 degrees are the ends of the straight edges.
    const auto length = [&](int i) {
        return std::hypot(outline[i + 1].x() - outline[i].x(), outline[i + 1].y() - outline[i].y());
    };
    // The rounding point is the full width and height of the corner ellipse, so the straight edges
    // are 100 - 20 = 80 and 50 - 10 = 40 long. The fourth edge, from point 75 back to point 0, is
    // not measured here.
    EXPECT_NEAR(length(18), 80, 1e-9);
    EXPECT_NEAR(length(37), 40, 1e-9);
    EXPECT_NEAR(length(56), 80, 1e-9);
    // y is flipped: the top of the rectangle (window y 10) is OpenGL y 100 - 10 - 1.
    EXPECT_NEAR(outline[0].x(), 120, 1e-9);
    EXPECT_NEAR(outline[18].y(), 89, 1e-9);
}

TEST_F(GLTest, RectanglesFillWithTheBackgroundAndFrameWithTheForeground)
{
    RenderContext2D rc = MakeContext();
    rc.SetBackgroundColor(0x00FF00); // green
    rc.SetForegroundColor(0x0000FF); // red
    BeginFrame(kW, kH);
    rc.Rect(QRect(QPoint(20, 20), QPoint(60, 50)), 1, 1, 0, QPoint());
    const QImage image = EndFrame();
    EXPECT_EQ(image.pixel(40, 35), qRgb(0, 255, 0));
    const QRect red = Ink(image, [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 50; });
    // The frame runs along both corners given, so red is expected at 60 and 50 themselves and not
    // one pixel before.
    EXPECT_NEAR(red.left(), 20, 1);
    EXPECT_NEAR(red.right(), 60, 1);
    EXPECT_NEAR(red.top(), 20, 1);
    EXPECT_NEAR(red.bottom(), 50, 1);
    EXPECT_EQ(image.pixel(10, 10), qRgb(0, 0, 0));
}

TEST_F(GLTest, LinesDrawFromThePositionAndPolyLineKeepsIt)
{
    RenderContext2D rc = MakeContext();
    BeginFrame(kW, kH);
    const QPoint single(70, 70);
    rc.MoveTo(QPoint(5, 5));
    // A single point makes no segment, and like the longer path below it must leave the current
    // position alone.
    rc.PolyLine(&single, 1);
    EXPECT_EQ(rc.GetCurrentPosition(), QPoint(5, 5));
    const QPoint path[] = { { 10, 20 }, { 100, 20 }, { 100, 80 } };
    rc.PolyLine(path, 3);
    EXPECT_EQ(rc.GetCurrentPosition(), QPoint(5, 5));
    rc.LineTo(QPoint(5, 90));
    EXPECT_EQ(rc.GetCurrentPosition(), QPoint(5, 90));
    const QImage image = EndFrame();
    const QRect ink = Ink(image, Lit);
    // The path spans x 10 to 100 and y 20 to 80, so the ink at x = 5, y = 5 and y = 90 can come
    // just from LineTo. Had PolyLine moved the position, the line would not start at (5, 5).
    EXPECT_NEAR(ink.left(), 5, 1);
    EXPECT_NEAR(ink.right(), 100, 1);
    EXPECT_NEAR(ink.top(), 5, 1);
    EXPECT_NEAR(ink.bottom(), 90, 1);
}

TEST_F(GLTest, UnknownFacesFallBackAndAreRememberedAsBad)
{
    RenderContext2D rc = MakeContext();
    GLGDIFont* first = rc.GetCachedFont(QStringLiteral("No Such Face 42"), 11);
    ASSERT_NE(first, nullptr);
    // Faces are compared without regard to case. A face on this list is replaced by the fallback
    // font instead of giving null.
    EXPECT_TRUE(RenderContext2D::IsBadFace(QStringLiteral("no such face 42")));
    EXPECT_EQ(rc.GetCachedFont(QStringLiteral("No Such Face 42"), 11), first);
    // The same pointer under the fallback's own name shows that the unknown face did not get a
    // separate font. The fallback name must not land on the bad list itself.
    EXPECT_EQ(rc.GetCachedFont(QStringLiteral("Lucida Sans Unicode"), 11), first);
    EXPECT_FALSE(RenderContext2D::IsBadFace(QStringLiteral("Lucida Sans Unicode")));
}

TEST_F(GLTest, CacheEvictsTheLeastRecentlyDrawnFontAndKeepsCurrentOnesAlive)
{
    RenderContext2D rc = MakeContext();
    std::vector<GLGDIFont*> fonts;
    // Five sizes are as many as the cache keeps; index i holds size 8 + i.
    for (int size = 8; size < 13; ++size)
        fonts.push_back(rc.GetCachedFont(QStringLiteral("DejaVu Sans"), size));
    BeginFrame(kW, kH);
    for (int i : { 0, 2, 3, 4 }) { // size 9 (index 1) is drawn least recently... never
        rc.SetFont(fonts[i]);
        rc.TextOutW(0, 0, QStringLiteral("x"));
    }
    // SetFont does not count as use, drawing does. Size 9 therefore stays the oldest entry, and
    // the request for size 20 evicts it rather than size 8, which was fetched earlier but has been
    // drawn.
    rc.SetFont(fonts[1]); // current here, but never drawn
    rc.GetCachedFont(QStringLiteral("DejaVu Sans"), 20);
    RenderContext2D::LSB* lsb = RenderContext2D::GetLSB();
    EXPECT_EQ(lsb->cache.size(), 5u);
    // Keys are the upper-cased face name with the size, so a lookup in the original spelling would
    // find nothing and make this check pass for the wrong reason.
    EXPECT_EQ(lsb->cache.count({ QStringLiteral("DEJAVU SANS"), 9 }), 0u);
    EXPECT_EQ(lsb->cache.count({ QStringLiteral("DEJAVU SANS"), 8 }), 1u);
    // The evicted font is still current in rc: it must still draw.
    ASSERT_TRUE(fonts[1]->IsInitialised());
    // Wipes the "x" glyphs drawn earlier in this frame. Without it the final ink check would pass
    // even if the evicted font drew nothing.
    glClear(GL_COLOR_BUFFER_BIT);
    rc.TextOutW(10, 10, QStringLiteral("M"));
    EXPECT_FALSE(Ink(EndFrame(), Lit).isNull());
}

/*
 * Checks outline text drawn through OpenGL at three levels: a CGLDC that turns selected GdiFont
 * descriptions into shared CGLFont objects, a CGLFont driven directly, and the static helpers for
 * font files. Every test supplies a 4 x 4 QImage as reference surface, because creating a font
 * against a null one is refused. Drawing happens between BeginFrame and EndFrame, and the image
 * that EndFrame returns is then examined, with Ink giving the bounding rectangle of the pixels
 * that satisfy a predicate.
 */
#include "GLTestSupport.h"

#include "qorcore/graphics/CGLFont.h"

#include <QDir>
#include <QFileInfo>

#include <array>
#include <QImage>

namespace {

// In a LOGFONT a negative height asks for the em size and a positive one for the cell height.
// Callers here pass negative values, so Sans(-24) has an em of 24 pixels.
LOGFONT Sans(int height)
{
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWeight = FW_NORMAL;
    lf.lfFaceName = QStringLiteral("DejaVu Sans");
    return lf;
}

} // namespace

TEST_F(GLTest, GLDCSelectsOneOutlineFontPerDescription)
{
    QImage reference(4, 4, QImage::Format_ARGB32);
    CGLDC dc;
    dc.SetReferenceDC(&reference);
    EXPECT_EQ(dc.TextOutW(0, 0, QStringLiteral("x")), 0);
    // a and b are separate objects with equal descriptions. Fonts looked up by object address
    // would give them one each and break the count of 2 below.
    const GdiFont a(Sans(-20)), b(Sans(-20)), c(Sans(-30));
    EXPECT_EQ(dc.SelectObject(&a), dc.DefaultFont());
    CGLFont* selected = dc.SelectedFont();
    ASSERT_NE(selected, nullptr);
    dc.SelectObject(&b);
    EXPECT_EQ(dc.SelectedFont(), selected);
    dc.SelectObject(&c);
    EXPECT_NE(dc.SelectedFont(), selected);
    EXPECT_EQ(dc.FontCount(), 2u);
    // a is selected again in each pass, so that the second pass also starts from a live outline
    // font and its null result is not left over from the first.
    for (const GdiFont* none : { static_cast<const GdiFont*>(nullptr), dc.DefaultFont() }) {
        dc.SelectObject(&a);
        dc.SelectObject(none);
        EXPECT_EQ(dc.SelectedFont(), nullptr);
        EXPECT_EQ(dc.TextOutW(0, 0, QStringLiteral("x")), 0);
    }
    GdiFont empty;
    dc.SelectObject(&empty);
    EXPECT_EQ(dc.SelectedFont(), nullptr);
}

TEST_F(GLTest, GLDCTextIsDrawnRedAtThePixelPositionAndLeavesTheColourCacheTrue)
{
    QImage reference(4, 4, QImage::Format_ARGB32);
    CGLDC dc;
    dc.SetReferenceDC(&reference);
    const GdiFont font(Sans(-24));
    dc.SelectObject(&font);
    const float white[4] = { 1, 1, 1, 1 };
    // White is current before the text and is set again after it. A cache that still believed in
    // white would skip the second call, and the rectangle would then come out in the text's
    // colour.
    OpenGL::glColor4fv(white);
    BeginFrame(120, 60);
    {
        CGLDCFrameHandler frame(QRect(QPoint(0, 0), QPoint(119, 59)));
        EXPECT_EQ(dc.TextOutW(10, 40, QStringLiteral("HI")), 1);
        // A later drawing in white must come out white, whatever the text did to the current colour.
        OpenGL::glColor4fv(white);
        glRecti(110, 50, 120, 60);
    }
    const QImage image = EndFrame();
    // The copy stops at x = 100, left of the white rectangle at 110, and the green limit rejects
    // white as well. Red above 100 lets partly covered edge pixels count.
    const QRect red = Ink(image.copy(0, 0, 100, 60), [](QRgb p) { return qRed(p) > 100 && qGreen(p) < 60; });
    ASSERT_FALSE(red.isNull());
    // y runs down: the glyphs stand on y = 40 and start at x = 10 (plus the left bearing of "H").
    CGLFontCharInfo h;
    ASSERT_EQ(dc.SelectedFont()->FetchCharInfo(u'H', h), 1);
    EXPECT_NEAR(red.left(), 10 + h.gm.gmptGlyphOriginX, 1);
    // QRect::bottom is the last row inside the rectangle, so ink standing on y = 40 ends in row
    // 39. Capitals are shorter than the 24-pixel em, which keeps the top below row 16.
    EXPECT_NEAR(red.bottom(), 39, 1);
    EXPECT_GT(red.top(), 40 - 24);
    EXPECT_EQ(image.pixel(115, 55), qRgb(255, 255, 255));
}

TEST_F(GLTest, OutlineTextDrawsNothingWithoutTextOrWithAZeroScale)
{
    QImage reference(4, 4, QImage::Format_ARGB32);
    CGLFont font;
    ASSERT_EQ(font.CreateFontW(&reference, QStringLiteral("DejaVu Sans")), 1);
    font.SetEmission(std::array<float, 4>{ 1, 1, 1, 1 }.data());
    glEnable(GL_LIGHTING);
    BeginFrame(60, 60);
    glScalef(40, 40, 1);
    glTranslatef(0.2f, 0.2f, 0);
    // The first pass has text but a zero scale, the second a good scale but no text, so each
    // isolates one reason to draw nothing. The second frame then shows that the same font still
    // draws.
    for (double xScale : { 0.0, 1.0 }) {
        font.SetXScale(xScale);
        font.SetText(xScale == 0 ? QStringLiteral("H") : QString());
        font.GLDrawText(0);
    }
    EXPECT_TRUE(Ink(EndFrame(), Lit).isNull());

    BeginFrame(60, 60);
    glScalef(40, 40, 1);
    glTranslatef(0.2f, 0.2f, 0);
    font.SetXScale(1);
    font.SetText(QStringLiteral("H"));
    font.GLDrawText(0);
    const QRect ink = Ink(EndFrame(), Lit);
    ASSERT_FALSE(ink.isNull());
    // The scale makes one em 40 pixels. The translation, applied after it, puts the origin at 0.2
    // * 40 = 8, and the bearing adds 0.1 * 40 = 4, so the ink is expected near x = 12.
    EXPECT_NEAR(ink.left(), 8 + 40 * 0.1, 4); // H's left bearing is about a tenth of the em
}

TEST_F(GLTest, MissingGlyphsBecomeQuestionMarksAndBlankFacesAreRefused)
{
    QImage reference(4, 4, QImage::Format_ARGB32);
    CGLFont font;
    EXPECT_EQ(font.CreateFontW(&reference, QStringLiteral("   ")), 0);
    EXPECT_EQ(font.CreateFontW(nullptr, QStringLiteral("DejaVu Sans")), 0);
    ASSERT_EQ(font.CreateFontW(&reference, QStringLiteral("DejaVu Sans")), 1);
    CGLFontCharInfo question, missing, h;
    ASSERT_EQ(font.FetchCharInfo(u'?', question), 1);
    ASSERT_EQ(font.FetchCharInfo(0xE000, missing), 1); // private use: no glyph in the font
    EXPECT_EQ(missing.displayList, question.displayList);
    ASSERT_EQ(font.FetchCharInfo(u'H', h), 1);
    EXPECT_NE(h.displayList, question.displayList);
    // gm holds the black box in whole pixels and gmf holds it as a fraction of the em, hence the
    // different limits.
    EXPECT_GT(h.gm.gmBlackBoxY, 5u);
    EXPECT_GT(h.gmfBlackBoxY, 0.5f);
    EXPECT_LT(h.gmfBlackBoxY, 1.0f);
    double height = 0, width = 0;
    font.GetStringMetrics(QStringLiteral("HH"), height, width);
    // The width is the sum of the cell advances, the height that of the tallest black box, with no
    // line spacing added.
    EXPECT_FLOAT_EQ(float(width), 2 * h.gmfCellIncX);
    EXPECT_FLOAT_EQ(float(height), h.gmfBlackBoxY);
}

TEST(CGLFontFiles, AFontFileIsRecordedOnceWhateverThePathSpelling)
{
    const QString file = FontFace::ResolveFile(QStringLiteral("DejaVu Sans"));
    ASSERT_FALSE(file.isEmpty());
    const QFileInfo info(file);
    // This gives a path such as fonts/dejavu/../dejavu/name.ttf: another string for the same file,
    // which canonicalFilePath reduces to one form.
    const QString roundabout =
        info.absolutePath() + QStringLiteral("/../") + info.dir().dirName() + QLatin1Char('/') + info.fileName();
    QImage reference(4, 4, QImage::Format_ARGB32);
    CGLFont a, b;
    EXPECT_EQ(a.CreateFontW(&reference, file, QStringLiteral("DejaVu Sans")), 1);
    EXPECT_EQ(b.CreateFontW(&reference, roundabout, QStringLiteral("DejaVu Sans")), 1);
    EXPECT_TRUE(CGLFont::AddedFontFiles().contains(info.canonicalFilePath()));
    // The record is static and outlives a and b, so the count of 1 also relies on no other test in
    // this process adding a different file.
    EXPECT_EQ(CGLFont::AddedFontFiles().size(), 1);
    CGLFont missing;
    EXPECT_EQ(missing.CreateFontW(&reference, QStringLiteral("/nonexistent/font.ttf"), QStringLiteral("X")), 0);
    GdiFont made;
    EXPECT_EQ(CGLFont::CreateGDIFontFromFile(file, QStringLiteral("DejaVu Sans"), -15, made, FW_BOLD), 1);
    LOGFONT lf;
    ASSERT_TRUE(made.GetLogFont(&lf));
    // The thirteen numbers follow the order of the LOGFONT fields: the height -15 comes first and
    // the weight 700, which is FW_BOLD, fifth.
    EXPECT_EQ(CGLFont::StringifyLOGFONT(lf),
              QStringLiteral("LOGFONT { -15,0,0,0,700,0,0,0,0,7,0,4,0,\"DejaVu Sans\" }"));
}

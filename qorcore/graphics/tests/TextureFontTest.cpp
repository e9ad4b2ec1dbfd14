/*
 * Checks GLGDIFont from its size arithmetic up to the pixels it draws. The tests that need OpenGL
 * either use the GLTest fixture, drawing after BeginFrame, or make a GLContext current themselves;
 * the size and creation tests do without one. Expected positions are mostly derived from the
 * font's own extents, ascent and kerning rather than fixed pixel counts, so they hold for
 * differing builds of the face.
 */
#include "GLTestSupport.h"

#include "qorcore/graphics/GLGDIFont.h"

TEST(GLGDIFontSizes, WorkAreaHasSixPixelsAroundTheBlackBoxAndTheTextureIsAPowerOfTwo)
{
    struct Case
    {
        unsigned bbx, bby;
        QSize work;
        // Six pixels on each side add 12 to both dimensions: 20x30 becomes 32x42, and the larger
        // side, 42, rounds up to 64. The last two cases straddle a boundary: 52 + 12 is exactly 64
        // and stays, 53 + 12 is 65 and doubles to 128.
        int texture;
    } cases[] = {{20, 30, {32, 42}, 64}, {1, 1, {13, 13}, 16}, {52, 4, {64, 16}, 64}, {53, 4, {65, 16}, 128}};
    for (const Case& c : cases) {
        const QSize work = GLGDIFont::WorkSize(c.bbx, c.bby);
        EXPECT_EQ(work, c.work) << c.bbx << "x" << c.bby;
        EXPECT_EQ(GLGDIFont::TextureSize(work), c.texture) << c.bbx << "x" << c.bby;
    }
}

TEST(GLGDIFontCreate, RefusesBadSizesAndUnknownFaces)
{
    GLGDIFont font;
    EXPECT_EQ(font.Create(QStringLiteral("DejaVu Sans"), 0), 0);
    EXPECT_FALSE(font.IsInitialised());
    EXPECT_EQ(font.Create(QStringLiteral("No Such Face Anywhere"), 10), 0);
    EXPECT_FALSE(font.IsInitialised());
    // The same object must still be usable after two refused calls.
    ASSERT_EQ(font.Create(QStringLiteral("DejaVu Sans"), 10), 1);
    QSize extent;
    font.GetTextExtent(QString(""), extent);
    // Empty text has no width but keeps the line height.
    EXPECT_EQ(extent, QSize(0, font.Height()));
    EXPECT_GT(font.Height(), 10);
    font.GetTextExtent(QStringLiteral("ii"), extent);
    QSize one;
    font.GetTextExtent(QStringLiteral("i"), one);
    EXPECT_EQ(extent.width(), 2 * one.width());
}

TEST_F(GLTest, TextureFontDrawsInkBelowTheTopLeftOfTheLine)
{
    GLGDIFont font;
    ASSERT_EQ(font.Create(QStringLiteral("DejaVu Sans"), 24), 1);
    BeginFrame(120, 60);
    glColor3f(1, 1, 1);
    glTranslatef(10, 50, 0); // top-left of the line, y up
    font.TextOutW(QStringLiteral("HH"));
    const QImage image = EndFrame();
    const QRect ink = Ink(image, Lit);
    ASSERT_FALSE(ink.isNull());
    QSize extent;
    // GL counts y from the bottom and image rows from the top, so y = 50 in a 60 pixel frame is
    // row 10.
    font.GetTextExtent(QStringLiteral("HH"), extent);
    // "H" stands on the baseline and reaches its cap height; its black box starts at the pen.
    const int baselineRow = 60 - 50 + font.Ascent(); // image row of the baseline
    EXPECT_NEAR(ink.left(), 10, 1);
    EXPECT_NEAR(ink.bottom(), baselineRow - 1, 1);
    EXPECT_GT(ink.top(), 60 - 50);
    EXPECT_LE(ink.right(), 10 + extent.width());
    // Texture coverage is the alpha of the current colour: white stays white, nothing else shows.
    EXPECT_TRUE(Ink(image, [](QRgb p) { return qRed(p) != qGreen(p) || qGreen(p) != qBlue(p); }).isNull());
}

TEST_F(GLTest, TextureFontEvictsTheLeastRecentlyUsedGlyphs)
{
    GLGDIFont font;
    ASSERT_EQ(font.Create(QStringLiteral("DejaVu Sans"), 8), 1);
    QString text;
    for (char16_t c = 0x100; c < 0x100 + 300; ++c)
        text += QChar(c);
    BeginFrame(8, 8);
    font.TextOutW(text.left(150));
    // The second run pushes out glyphs of the first, so 0x100, the first one used, must be gone.
    font.TextOutW(text.mid(150));
    EXPECT_LE(font.CachedGlyphCount(), std::size_t(GLGDIFont::kMaxGlyphs));
    EXPECT_FALSE(font.IsCached(0x100));
    EXPECT_TRUE(font.IsCached(0x100 + 299));
    // Using a glyph again protects it from the next evictions.
    const char16_t oldest = 0x100 + 300 - GLGDIFont::kMaxGlyphs;
    ASSERT_TRUE(font.IsCached(oldest));
    font.TextOutW(QString(QChar(oldest)));
    // 0x100 has to be loaded again and needs a slot. The oldest glyph was just used, so its
    // successor goes instead.
    font.TextOutW(QString(QChar(char16_t(0x100))));
    EXPECT_TRUE(font.IsCached(oldest));
    EXPECT_FALSE(font.IsCached(oldest + 1));
}

TEST(GLGDIFontKerning, PairsMoveThePenBetweenExactlyThoseCharactersInThatOrder)
{
    GLGDIFont font;
    ASSERT_EQ(font.Create(QStringLiteral("DejaVu Sans"), 24), 1);
    const int kern = font.Kerning(u'T', u'o');
    // With a kerning of 0 the comparisons below would pass without testing anything.
    ASSERT_LT(kern, 0) << "the test font has no kerning pair for T, o";
    EXPECT_EQ(font.Kerning(u'o', u'T'), 0);
    GLContext context;
    ASSERT_TRUE(context.MakeCurrent());
    const std::vector<int> to = font.PenPositions(QStringLiteral("To"));
    const std::vector<int> ot = font.PenPositions(QStringLiteral("oT"));
    const std::vector<int> t = font.PenPositions(QStringLiteral("T"));
    const std::vector<int> o = font.PenPositions(QStringLiteral("o"));
    ASSERT_EQ(to.size(), 2u);
    ASSERT_EQ(ot.size(), 2u);
    QSize tSize, oSize;
    font.GetTextExtent(QStringLiteral("T"), tSize);
    font.GetTextExtent(QStringLiteral("o"), oSize);
    EXPECT_EQ(to[1] - to[0], tSize.width() + kern);
    EXPECT_EQ(ot[1] - ot[0], oSize.width());
    // Kerning moves the second character only; the first starts where it would when drawn alone.
    EXPECT_EQ(to[0], t[0]);
    EXPECT_EQ(ot[0], o[0]);
}

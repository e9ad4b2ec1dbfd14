/*
 * Turns single characters into alpha textures with display lists and strings them together into
 * lines of text. Create opens the face; after that TextOutW asks PenPositions for the x of each
 * character, and both go through GetGlyph, which answers from the cache or rasterises, uploads and
 * stores a new glyph. Any call that may build or delete a glyph issues OpenGL commands, so the
 * context that owns the font's textures must be current.
 */
#include "qorcore/graphics/GLGDIFont.h"

#include <GL/glew.h>

#include <algorithm>
#include <atomic>

// The first value handed out is 1, and each call gives a larger one, so ticks of different fonts
// can be compared too.
unsigned long QorNextUseTick()
{
    static std::atomic<unsigned long> tick{0};
    return ++tick;
}

namespace {

// Values of 1 and below give 1, an exact power stays as it is, and 26 gives 32.
int RoundUpPowerOfTwo(int v)
{
    int p = 1;
    while (p < v)
        p <<= 1;
    return p;
}


constexpr int kLogicalPixelsPerInch = 96;

} // namespace

GLGDIFont::~GLGDIFont()
{
    Release();
}

// The 12 is the 6-pixel margin counted on both sides: a 10 x 14 black box needs a 22 x 26 work
// area.
QSize GLGDIFont::WorkSize(unsigned blackBoxX, unsigned blackBoxY)
{
    return QSize(int(blackBoxX) + 12, int(blackBoxY) + 12);
}

// The longer side decides, so a 22 x 26 work area gets a 32 x 32 texture.
int GLGDIFont::TextureSize(const QSize& work)
{
    return std::max(RoundUpPowerOfTwo(work.width()), RoundUpPowerOfTwo(work.height()));
}

int GLGDIFont::Create(const QString& faceName, int pointSize)
{
    // Bad arguments are turned away before Release, so the font that is already open stays usable.
    // A face that fails to open further down leaves the object empty instead.
    if (faceName.isNull() || pointSize <= 0)
        return 0;
    Release();
    LOGFONT lf;
    // A negative height asks for the character height rather than the cell height. At 12 points
    // this is 12 * 96 / 72 = 16 pixels, passed as -16.
    lf.lfHeight = -QorMulDiv(pointSize, kLogicalPixelsPerInch, 72);
    lf.lfFaceName = faceName.left(31);
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    if (!m_face.Open(lf))
        return 0;
    m_created = true;
    return 1;
}

bool GLGDIFont::IsInitialised() const
{
    return m_created && m_face.IsOpen();
}

void GLGDIFont::DeleteGlyph(Glyph& glyph)
{
    if (glyph.texture)
        glDeleteTextures(1, &glyph.texture);
    if (glyph.list)
        glDeleteLists(glyph.list, 1);
}

// Also runs from the destructor and at the start of Create, and may be called repeatedly: an empty
// cache leaves nothing to delete.
void GLGDIFont::Release()
{
    for (auto& entry : m_glyphs)
        DeleteGlyph(*entry.second);
    m_glyphs.clear();
    m_work.clear();
    m_workSize = QSize();
    m_alpha.clear();
    m_alphaSize = 0;
    m_created = false;
    m_face.Open(LOGFONT()); // closes the face (an empty face name opens nothing)
}

void GLGDIFont::GetTextExtent(const QString& text, QSize& size) const
{
    size = QSize(0, 0);
    if (text.isNull() || !IsInitialised())
        return;
    size = m_face.TextExtent(text);
    if (size.height() == 0)
        size.setHeight(m_face.Height());
}

int GLGDIFont::Kerning(char16_t first, char16_t second) const
{
    return m_face.Kerning(first, second);
}

// The pointer stays owned by the cache and is good only until that glyph is evicted or the font
// released. Null means the face could not render the character; nothing is stored then, so the
// next request tries again.
GLGDIFont::Glyph* GLGDIFont::GetGlyph(char16_t code)
{
    auto found = m_glyphs.find(code);
    if (found != m_glyphs.end()) {
        found->second->lastUse = QorNextUseTick();
        return found->second.get();
    }
    // Room is made before the insertion, which keeps the cache at kMaxGlyphs entries or fewer.
    while (m_glyphs.size() >= std::size_t(kMaxGlyphs)) {
        auto oldest = std::min_element(m_glyphs.begin(), m_glyphs.end(), [](const auto& a, const auto& b) {
            return a.second->lastUse < b.second->lastUse;
        });
        DeleteGlyph(*oldest->second);
        m_glyphs.erase(oldest);
    }
    GLYPHMETRICS metrics;
    std::vector<std::uint8_t> coverage;
    if (!m_face.RenderGlyph(code, metrics, coverage))
        return nullptr;

    // The black box sits 6 pixels in from the left and the top of the work area.
    const QSize work = WorkSize(metrics.gmBlackBoxX, metrics.gmBlackBoxY);
    // The buffer can be larger than this glyph needs, so rows in m_work are m_workSize.width()
    // apart, not work.width().
    if (m_workSize.width() < work.width() || m_workSize.height() < work.height())
        m_workSize = work;
    // Refilling with zeros removes the previous glyph and leaves the margin transparent.
    m_work.assign(std::size_t(m_workSize.width()) * m_workSize.height(), 0);
    for (unsigned row = 0; row < metrics.gmBlackBoxY; ++row)
        std::copy_n(&coverage[row * metrics.gmBlackBoxX], metrics.gmBlackBoxX,
                    &m_work[(row + 6) * std::size_t(m_workSize.width()) + 6]);

    const int t = TextureSize(work);
    // No clearing is needed when the size is unchanged, because the loop below writes every texel.
    if (m_alphaSize != t) {
        m_alpha.assign(std::size_t(t) * t, 0);
        m_alphaSize = t;
    }
    // Texture row 0 is the bottom; the glyph's top image row lands in row t - 1 and the rows below the work area
    // stay empty.
    for (int i = 0; i < t; ++i) {
        for (int j = 0; j < t; ++j) {
            std::uint8_t value = 0;
            // With a 22 x 26 work area in a 32 x 32 texture, rows 0 to 5 and columns 22 to 31 stay
            // zero; row 6 takes image row 25 and row 31 takes image row 0.
            if (i >= t - work.height() && j < work.width()) {
                const int imageRow = t - 1 - i; // 0 = the work area's top row
                value = m_work[std::size_t(imageRow) * m_workSize.width() + j];
            }
            m_alpha[std::size_t(i) * t + j] = value;
        }
    }

    auto glyph = std::make_unique<Glyph>();
    glGenTextures(1, &glyph->texture);
    glBindTexture(GL_TEXTURE_2D, glyph->texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, t, t, 0, GL_ALPHA, GL_UNSIGNED_BYTE, m_alpha.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The default minifying filter expects mipmaps, and only level 0 is uploaded. Nearest sampling
    // suits a square of t units, which maps one texel to one pixel.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glyph->list = glGenLists(1);
    if (glyph->list) {
        glNewList(glyph->list, GL_COMPILE);
        // The bind is recorded in the list, so calling the list is enough to draw with the right
        // texture.
        glBindTexture(GL_TEXTURE_2D, glyph->texture);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(0, 0);
        glTexCoord2f(1, 0);
        glVertex2f(float(t), 0);
        glTexCoord2f(1, 1);
        glVertex2f(float(t), float(t));
        glTexCoord2f(0, 1);
        glVertex2f(0, float(t));
        glEnd();
        glEndList();
    }
    glyph->textureWidth = t;
    glyph->textureHeight = t;
    glyph->metrics = metrics;
    glyph->lastUse = QorNextUseTick();
    Glyph* result = glyph.get();
    m_glyphs[code] = std::move(glyph);
    return result;
}

std::vector<int> GLGDIFont::PenPositions(const QString& text)
{
    std::vector<int> pens;
    if (text.isNull() || !IsInitialised())
        return pens;
    int pen = 0;
    char16_t previous = 0;
    for (int i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const Glyph* glyph = GetGlyph(c);
        if (!glyph)
            break;
        // Taking off the first glyph's origin puts its black box exactly at x = 0. With origin 2,
        // advance 9 and a kerning of -1 to the next character, the pens are -2 and -2 + 9 - 1 = 6.
        if (i == 0)
            pen -= glyph->metrics.gmptGlyphOriginX;
        else
            pen += m_face.Kerning(previous, c);
        pens.push_back(pen);
        pen += glyph->metrics.gmCellIncX;
        previous = c;
    }
    return pens;
}

void GLGDIFont::TextOutW(const QString& text)
{
    if (text.isNull() || !IsInitialised())
        return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    const GLboolean texturing = glIsEnabled(GL_TEXTURE_2D);
    const GLboolean blending = glIsEnabled(GL_BLEND);
    GLint blendSource = GL_ONE, blendDestination = GL_ZERO;
    glGetIntegerv(GL_BLEND_SRC, &blendSource);
    glGetIntegerv(GL_BLEND_DST, &blendDestination);
    GLint polygonModes[2] = {GL_FILL, GL_FILL};
    glGetIntegerv(GL_POLYGON_MODE, polygonModes);
    GLint textureEnvMode = GL_MODULATE;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &textureEnvMode);

    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    // This pass also builds the glyphs not yet cached, before the first one is drawn.
    const std::vector<int> pens = PenPositions(text);
    int pen = 0;
    for (std::size_t i = 0; i < pens.size(); ++i) {
        const Glyph* glyph = GetGlyph(text.at(int(i)).unicode());
        // Translations add up, so only the step from the previous pen is applied; the inner push
        // and pop keep each glyph's own offset out of that sum.
        glTranslatef(float(pens[i] - pen), 0, 0);
        pen = pens[i];
        glPushMatrix();
        glTranslatef(0, float(-glyph->textureHeight), 0);
        // The square's top now lies at y = 0 and the margin is 6 pixels, so adding 6 cancels it.
        // With an ascent of 15 and an origin y of 11, the black box starts at 11 - 15 = -4 and the
        // baseline lies at -15.
        glTranslatef(float(glyph->metrics.gmptGlyphOriginX - 6),
                     float(glyph->metrics.gmptGlyphOriginY - m_face.Ascent() + 6), 0);
        glCallList(glyph->list);
        glPopMatrix();
    }

    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, textureEnvMode);
    // The query returned separate modes for front and back, so each face is set back by itself.
    glPolygonMode(GL_FRONT, GLenum(polygonModes[0]));
    glPolygonMode(GL_BACK, GLenum(polygonModes[1]));
    glBlendFunc(GLenum(blendSource), GLenum(blendDestination));
    if (!blending)
        glDisable(GL_BLEND);
    if (!texturing)
        glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    glPopMatrix();
}

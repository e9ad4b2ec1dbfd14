/*
 * Turns the characters of a font into OpenGL display lists on first use and draws strings with
 * them, either in model units or as window pixels. Creating a font opens a face; FetchCharInfo
 * then asks that face for an outline, BuildList records it, and the result is kept in a block
 * belonging to the current OpenGL context. CGLDC keeps one CGLFont per font description and draws
 * through the pixel mode, for which CGLDCFrameHandler sets up a projection with y down. Font files
 * added along the way are held in one set shared by all fonts.
 */
#include "qorcore/graphics/CGLFont.h"

#include "qorcore/foundation/QorFormat.h"
#include "qorcore/graphics/GLStateSaver.h"
#include "qorcore/graphics/OpenGL.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <QFileInfo>
#include <QPaintDevice>

#include <array>
#include <cmath>
#include <deque>

IMPLEMENT_DYNCREATE(CGLFontLocalStorageBlock, GLRCLocalStorageBlock)
IMPLEMENT_DYNAMIC(CGLDC, CObject)
IMPLEMENT_DYNAMIC(CGLDCFrameHandler, CObject)

namespace {

// Private font files stay known until the library unloads; then they are forgotten again.
struct AddedFontFilesCleanup
{
    QSet<QString> files;
    ~AddedFontFilesCleanup()
    {
        for (const QString& f : files)
            FontFace::RemovePrivateFontFile(f);
    }
};

// The set is built on the first call and destroyed at unload, which is when its destructor forgets
// the files.
AddedFontFilesCleanup& AddedFiles()
{
    static AddedFontFilesCleanup cleanup;
    return cleanup;
}

LOGFONT FaceFont(const QString& faceName, int height, int weight)
{
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = ANSI_CHARSET;
    // Only TrueType faces qualify, because the glyphs are built from outlines and a bitmap font
    // has none.
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = ANTIALIASED_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH;
    lf.lfFaceName = faceName;
    return lf;
}

// GLU hands the tessellated pieces back through these; combined vertices live until the glyph is built.
struct Tessellation
{
    // A deque, because GLU keeps the pointers it is given and growth at the end leaves existing
    // elements where they are.
    std::deque<std::array<double, 3>> extra;
    bool failed = false;
};

void GLAPIENTRY TessBegin(GLenum type)
{
    glBegin(type);
}
void GLAPIENTRY TessEnd()
{
    glEnd();
}
void GLAPIENTRY TessVertex(void* data)
{
    glVertex3dv(static_cast<const GLdouble*>(data));
}
void GLAPIENTRY TessEdgeFlag(GLboolean)
{
    // Present so that only triangles come back.
}
// GLU calls this where contours cross or touch and a new vertex is needed. The coordinates are
// copied because the array belongs to GLU, while the returned pointer comes back later through
// TessVertex. The user pointer is the one BuildList gives to gluTessBeginPolygon.
void GLAPIENTRY TessCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* user)
{
    auto* t = static_cast<Tessellation*>(user);
    t->extra.push_back({ coords[0], coords[1], coords[2] });
    *out = t->extra.back().data();
}
// A callback cannot return a result, so the failure is noted here and BuildList looks at it after
// all faces are done.
void GLAPIENTRY TessError(GLenum, void* user)
{
    static_cast<Tessellation*>(user)->failed = true;
}

} // namespace

CGLFontLocalStorageBlock::~CGLFontLocalStorageBlock()
{
    // Lists of another context must not be touched from here; they go with that context.
    if (!m_hglrc || GLPlatform::CurrentContext() != m_hglrc)
        return;
    for (const auto& entry : glyphs)
        if (entry.second.displayList)
            glDeleteLists(entry.second.displayList, 1);
}

CGLFont::CGLFont() : m_storage(RUNTIME_CLASS(CGLFontLocalStorageBlock)) {}

CGLFont::~CGLFont() = default;

QSet<QString> CGLFont::AddedFontFiles()
{
    return AddedFiles().files;
}

// The path must name an existing file before it is made canonical, since a missing file has an
// empty canonical path. The file enters the set only once it has been registered, so the cleanup
// at unload forgets only files that really were added.
bool CGLFont::AddFontFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    // The same file under another spelling of its path is one file.
    const QString canonical = info.canonicalFilePath();
    if (!FontFace::AddPrivateFontFile(canonical))
        return false;
    AddedFiles().files.insert(canonical);
    return true;
}

// The reference device is only tested for null. The new face replaces the old one after it has
// opened, so a failed call leaves the font as it was.
int CGLFont::CreateFontW(const QPaintDevice* reference, const GdiFont& font)
{
    LOGFONT lf;
    if (!reference || !font.GetLogFont(&lf))
        return 0;
    auto face = std::make_unique<FontFace>();
    if (!face->Open(lf))
        return 0;
    m_face = std::move(face);
    return 1;
}

int CGLFont::CreateFontW(const QPaintDevice* reference, const QString& faceName)
{
    if (!reference || faceName.trimmed().isEmpty())
        return 0;
    // A negative height asks for characters 12 pixels high; a positive one would mean the height
    // of the whole text cell.
    return CreateFontW(reference, GdiFont(FaceFont(faceName, -12, FW_NORMAL)));
}

int CGLFont::CreateFontW(const QPaintDevice* reference, const QString& fontFilePath, const QString& faceName)
{
    if (!AddFontFile(fontFilePath))
        return 0;
    return CreateFontW(reference, faceName);
}

// Null names leave the font object untouched. After that check the old font is deleted first, so a
// file that cannot be added leaves the object empty.
int CGLFont::CreateGDIFontFromFile(const QString& fontFilePath, const QString& faceName, int height, GdiFont& font,
                                   int weight)
{
    if (fontFilePath.isNull() || faceName.isNull())
        return 0;
    font.DeleteObject();
    if (!AddFontFile(fontFilePath))
        return 0;
    return font.CreateFontIndirect(FaceFont(faceName, height, weight)) ? 1 : 0;
}

// Every field goes into the text, so two descriptions give the same string only when they agree in
// all of them. CGLDC relies on this when it uses the string as its map key.
QString CGLFont::StringifyLOGFONT(const LOGFONT& lf)
{
    return QorFormat(QStringLiteral("LOGFONT { %d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,\"%s\" }"), lf.lfHeight,
                     lf.lfWidth, lf.lfEscapement, lf.lfOrientation, lf.lfWeight, int(lf.lfItalic), int(lf.lfUnderline),
                     int(lf.lfStrikeOut), int(lf.lfCharSet), int(lf.lfOutPrecision), int(lf.lfClipPrecision),
                     int(lf.lfQuality), int(lf.lfPitchAndFamily), lf.lfFaceName);
}

// Records one glyph into a list that the caller has reserved. Every way out ends the recording,
// and false tells the caller to delete the list. It must not run while another list is being
// recorded, as OpenGL does not nest glNewList.
bool CGLFont::BuildList(unsigned list, const GlyphOutline& outline) const
{
    const double depth = m_fontSize;
    glNewList(list, GL_COMPILE);
    if (m_fontType == Polygons) {
        Tessellation state;
        GLUtesselator* tess = gluNewTess();
        if (!tess) {
            glEndList();
            return false;
        }
        using Callback = void(GLAPIENTRY*)();
        gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<Callback>(&TessBegin));
        gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<Callback>(&TessEnd));
        gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<Callback>(&TessVertex));
        gluTessCallback(tess, GLU_TESS_EDGE_FLAG, reinterpret_cast<Callback>(&TessEdgeFlag));
        gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&TessCombine));
        gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(&TessError));
        // With the nonzero rule overlapping contours stay filled, and an inner contour running the
        // opposite way stays a hole.
        gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
        // Front face at z = 0, back face at z = -depth when extruded.
        for (int side = 0; side < (depth > 0 ? 2 : 1); ++side) {
            const double z = side == 0 ? 0.0 : -depth;
            // GLU reads the vertices only when the polygon ends, so they must stay at fixed
            // addresses until then; a vector could move them as it grows.
            std::deque<std::array<double, 3>> points;
            glNormal3d(0, 0, side == 0 ? 1 : -1);
            // The flipped normal makes GLU wind the back face the other way round, so both faces
            // count as front-facing from outside.
            gluTessNormal(tess, 0, 0, side == 0 ? 1 : -1);
            gluTessBeginPolygon(tess, &state);
            for (const auto& contour : outline.contours) {
                gluTessBeginContour(tess);
                for (const QPointF& p : contour) {
                    points.push_back({ p.x(), p.y(), z });
                    // The first pointer is the position GLU works with, the second is what it
                    // hands to TessVertex; here they are the same three numbers.
                    gluTessVertex(tess, points.back().data(), points.back().data());
                }
                gluTessEndContour(tess);
            }
            gluTessEndPolygon(tess);
        }
        gluDeleteTess(tess);
        if (depth > 0) {
            for (const auto& contour : outline.contours) {
                glBegin(GL_QUAD_STRIP);
                // One step more than there are points, with the index wrapping, closes the wall. A
                // contour of 4 points gives 5 pairs of vertices and so 4 quads.
                for (std::size_t i = 0; i <= contour.size(); ++i) {
                    const QPointF& p = contour[i % contour.size()];
                    const QPointF& q = contour[(i + 1) % contour.size()];
                    glNormal3d(q.y() - p.y(), p.x() - q.x(), 0);
                    glVertex3d(p.x(), p.y(), 0);
                    glVertex3d(p.x(), p.y(), -depth);
                }
                glEnd();
            }
        }
        if (state.failed) {
            glEndList();
            return false;
        }
    } else {
        // Any type other than Polygons ends up here. With a depth the front and back outlines are
        // drawn as separate loops, with no edges joining them.
        for (int side = 0; side < (depth > 0 ? 2 : 1); ++side) {
            for (const auto& contour : outline.contours) {
                glBegin(GL_LINE_LOOP);
                for (const QPointF& p : contour)
                    glVertex3d(p.x(), p.y(), side == 0 ? 0.0 : -depth);
                glEnd();
            }
        }
    }
    // Like the system's outline lists, each glyph moves the pen on by its advance.
    glTranslated(outline.cellIncX, outline.cellIncY, 0);
    // The move just recorded is part of the list, so calling lists one after another sets text
    // without further positioning.
    glEndList();
    return true;
}

// Looks in the current context's block first, then builds the glyph, then falls back to the
// question mark. A built glyph keeps the type and depth that were set at that moment, so set both
// before the first use. On 0 the record is left unchanged and must not be read.
int CGLFont::FetchCharInfo(char16_t code, CGLFontCharInfo& info)
{
    auto* block = GetBlock<CGLFontLocalStorageBlock>(m_storage);
    auto found = block->glyphs.find(code);
    if (found != block->glyphs.end()) {
        info = found->second;
        return 1;
    }
    bool built = false;
    if (m_face && GLPlatform::CurrentContext()) {
        // glGenLists gives 0 when no list can be reserved, which takes the same fallback as a
        // glyph without an outline.
        if (const GLuint list = glGenLists(1)) {
            GlyphOutline outline;
            if (m_face->GetGlyphOutline(code, outline) && BuildList(list, outline)) {
                CGLFontCharInfo made;
                made.gmfBlackBoxX = outline.blackBoxX;
                made.gmfBlackBoxY = outline.blackBoxY;
                made.gmfptGlyphOriginX = outline.originX;
                made.gmfptGlyphOriginY = outline.originY;
                made.gmfCellIncX = outline.cellIncX;
                made.gmfCellIncY = outline.cellIncY;
                made.displayList = list;
                if (!m_face->GetGlyphMetrics(code, made.gm))
                    made.gm = GLYPHMETRICS();
                // Stored only after the list is complete, so the block never holds a half-built
                // glyph.
                block->glyphs[code] = made;
                info = made;
                built = true;
            } else {
                // The reserved name is given back, otherwise each failed attempt would use up one
                // list.
                glDeleteLists(list, 1);
            }
        }
    }
    if (built)
        return 1;
    // The question mark has no fallback of its own, which ends the recursion after one step.
    if (code == u'?')
        return 0;
    return FetchCharInfo(u'?', info);
}

// Results are in em units, without the scales used for drawing. An empty text has width 0 and the
// height of "N"; characters with no glyph and no fallback add nothing.
void CGLFont::GetStringMetrics(const QString& text, double& height, double& width)
{
    height = 0;
    width = 0;
    CGLFontCharInfo info;
    if (FetchCharInfo(u'N', info))
        height = info.gmfBlackBoxY;
    for (QChar c : text) {
        if (!FetchCharInfo(c.unicode(), info))
            continue;
        height = std::max(height, double(info.gmfBlackBoxY));
        width += info.gmfCellIncX;
    }
}

void CGLFont::GLDrawText(int mode)
{
    // A zero scale would flatten the text and leave a matrix without an inverse, so nothing is
    // drawn in either mode.
    if (m_text.isEmpty() || m_scale[0] == 0 || m_scale[1] == 0 || m_scale[2] == 0)
        return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    OpenGL::glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, m_emission);
    OpenGL::glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m_specular);
    OpenGL::glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, m_ambient);
    OpenGL::glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m_diffuse);
    OpenGL::glMaterialfv(GL_FRONT_AND_BACK, GL_SHININESS, &m_shininess);
    // OpenGL applies the last transformation first: a vertex is scaled, turned about x, then y,
    // then z, and finally moved by the offset.
    glTranslated(m_offset[0], m_offset[1], m_offset[2]);
    glRotated(m_rotate[2], 0, 0, 1);
    glRotated(m_rotate[1], 0, 1, 0);
    glRotated(m_rotate[0], 1, 0, 0);
    if (mode == 0) {
        glScaled(m_scale[0], m_scale[1], m_scale[2]);
        glListBase(0);
        // The advance inside each list moves the matrix on, so the characters follow one another
        // without a push and pop.
        for (QChar c : m_text) {
            CGLFontCharInfo info;
            glCallList(FetchCharInfo(c.unicode(), info) ? info.displayList : 0);
        }
    } else {
        for (QChar c : m_text) {
            CGLFontCharInfo info;
            if (!FetchCharInfo(c.unicode(), info)) {
                glCallList(0);
                continue;
            }
            // From em units to the raster font's pixels; a blank glyph has no outline box and draws nothing.
            const double sx = info.gmfBlackBoxX > 0 ? info.gm.gmBlackBoxX / double(info.gmfBlackBoxX) : 1.0;
            const double sy = info.gmfBlackBoxY > 0 ? info.gm.gmBlackBoxY / double(info.gmfBlackBoxY) : 1.0;
            // The push and pop drop both the scale and the advance recorded in the list; the pen
            // then moves by the raster font's whole-pixel advance instead. A box of 8 pixels over
            // 0.5 em gives a scale of 16.
            glPushMatrix();
            // The outline has y up while this projection has y down, so y is negated to keep the
            // letters upright.
            glScaled(sx, -sy, 1);
            glCallList(info.displayList);
            glPopMatrix();
            glTranslated(info.gm.gmCellIncX, info.gm.gmCellIncY, 0);
        }
    }
    glPopMatrix();
}

// The height is 10 * 96 / 72 = 13.33, taken as 13 and negated to mean character height.
CGLDC::CGLDC()
{
    // Courier New at 10 points on a 96 pixels-per-inch screen.
    m_defaultFont.CreateFontIndirect(FaceFont(QStringLiteral("Courier New"), -QorMulDiv(10, 96, 72), FW_NORMAL));
}

CGLDC::~CGLDC() = default;

// The selection is cleared first, so a font that cannot be made leaves none selected and TextOutW
// then draws nothing. SetReferenceDC must come before this call, because CreateFontW refuses a
// null reference.
const GdiFont* CGLDC::SelectObject(const GdiFont* font)
{
    m_selected = nullptr;
    LOGFONT lf;
    if (!font || font == &m_defaultFont || !font->GetLogFont(&lf))
        return &m_defaultFont;
    const QString key = CGLFont::StringifyLOGFONT(lf);
    auto found = m_fonts.find(key);
    if (found != m_fonts.end()) {
        m_selected = found->second.get();
        return &m_defaultFont;
    }
    auto made = std::make_unique<CGLFont>();
    if (made->CreateFontW(m_reference, *font)) {
        // The raw pointer stays valid after the move into the map, which owns the font from then
        // on. A failed font is not stored, so selecting it again tries again.
        m_selected = made.get();
        m_fonts.emplace(key, std::move(made));
    }
    return &m_defaultFont;
}

int CGLDC::TextOutW(int x, int y, const QString& text)
{
    if (!m_selected)
        return 0;
    // Fonts are shared by all text with the same description, so the placement is set afresh on
    // each call.
    m_selected->SetZOffset(0);
    m_selected->SetXRotate(0);
    m_selected->SetYRotate(0);
    m_selected->SetZRotate(0);
    m_selected->SetXOffset(x);
    m_selected->SetYOffset(y);
    m_selected->SetText(text);
    // Through the colour cache: a colour set behind its back would make it skip the next identical request.
    OpenGL::glColor3f(1, 0, 0);
    m_selected->GLDrawText(1);
    return 1;
}

// The saver is made in the initialiser list, before the first state change, so that it holds the
// state the caller had.
CGLDCFrameHandler::CGLDCFrameHandler(const QRect& r) : m_saver(std::make_unique<GLStateSaver>())
{
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    // QRect's right() is left + width - 1, so a rectangle at 10 with width 100 has right 109, and
    // 109 - 10 + 1 gives 100 again.
    const int width = std::abs(r.right() - r.left() + 1);
    const int height = std::abs(r.bottom() - r.top() + 1);
    glViewport(r.left(), r.top(), width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // y runs down from the top row, as in the window-pixel drawing code that draws through this frame.
    gluOrtho2D(0, width - 1, height - 1, 0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Defined here because the header only declares GLStateSaver, and deleting it needs the full type.
CGLDCFrameHandler::~CGLDCFrameHandler() = default;

/*
 * Turns a logical font description into glyph bitmaps, metrics and outlines by way of FreeType.
 * Opening a face resolves its name to a file, trying the private files, then the alias table, then
 * fontconfig, and afterwards sets the pixel size; the glyph and measuring methods work on that
 * open face and give false, 0 or an empty size without it. One process-wide lock guards the
 * creation and release of faces, while the glyph calls take no lock and overwrite the face's
 * single glyph slot, so one FontFace must not be used by two threads at once.
 */
#include "qorcore/graphics/FontEngine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <fontconfig/fontconfig.h>

#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// FreeType's library object is not safe for concurrent face creation; one lock serves every face.
std::mutex& LibraryLock()
{
    static std::mutex lock;
    return lock;
}

// Initialised on first use; a failure is remembered as null, so callers test the result before
// making a face.
FT_Library Library()
{
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0)
            l = nullptr;
        return l;
    }();
    return library;
}

// Private font files by path, with the family each one holds.
QMap<QString, QString>& PrivateFiles()
{
    static QMap<QString, QString> files;
    return files;
}

// The faces stored settings and forms ask for most, on the families installed here.
QString Alias(const QString& upperFace)
{
    static const QMap<QString, QString> aliases = {
        { QStringLiteral("LUCIDA SANS UNICODE"), QStringLiteral("DejaVu Sans") },
        { QStringLiteral("MICROSOFT SANS SERIF"), QStringLiteral("DejaVu Sans") },
        { QStringLiteral("MS SANS SERIF"), QStringLiteral("DejaVu Sans") },
        { QStringLiteral("MS SHELL DLG"), QStringLiteral("DejaVu Sans") },
        { QStringLiteral("MS SHELL DLG 2"), QStringLiteral("DejaVu Sans") },
        { QStringLiteral("ARIAL"), QStringLiteral("DejaVu Sans") },
        { QStringLiteral("TAHOMA"), QStringLiteral("DejaVu Sans") },
        { QStringLiteral("SEGOE UI"), QStringLiteral("DejaVu Sans") },
        { QStringLiteral("VERDANA"), QStringLiteral("DejaVu Sans") },
        { QStringLiteral("COURIER NEW"), QStringLiteral("DejaVu Sans Mono") },
        { QStringLiteral("TIMES NEW ROMAN"), QStringLiteral("DejaVu Serif") },
    };
    // Empty for a face without an entry, which tells ResolveFile to keep the name as given; the
    // keys are upper case because the lookup is exact.
    return aliases.value(upperFace);
}

// FreeType positions are in 64ths of a pixel. The negative case is mirrored so that halves round
// away from zero on both sides: 96 (1.5) gives 2 and -96 gives -2, where a plain add and shift
// would give -1.
int Round26_6(FT_Pos v)
{
    return int(v >= 0 ? (v + 32) >> 6 : -((-v + 32) >> 6));
}

// Flattens a glyph outline into closed polylines; curves are cut into a fixed number of chords, fine enough for
// glyphs drawn at screen sizes.
struct OutlineWalker
{
    std::vector<std::vector<QPointF>>* contours;
    QPointF last;
    double scale;
    static constexpr int kSteps = 8;

    QPointF P(const FT_Vector* v) const { return QPointF(v->x * scale, v->y * scale); }

    static int MoveTo(const FT_Vector* to, void* user)
    {
        auto* w = static_cast<OutlineWalker*>(user);
        w->contours->emplace_back();
        w->last = w->P(to);
        w->contours->back().push_back(w->last);
        return 0;
    }
    static int LineTo(const FT_Vector* to, void* user)
    {
        auto* w = static_cast<OutlineWalker*>(user);
        w->last = w->P(to);
        w->contours->back().push_back(w->last);
        return 0;
    }
    static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
    {
        auto* w = static_cast<OutlineWalker*>(user);
        const QPointF p0 = w->last, p1 = w->P(control), p2 = w->P(to);
        // The loop starts at 1 because the segment's start point is already in the contour, and at
        // i = 8 t is exactly 1, so the last chord ends on p2 itself.
        for (int i = 1; i <= kSteps; ++i) {
            const double t = double(i) / kSteps, u = 1 - t;
            w->contours->back().push_back(u * u * p0 + 2 * u * t * p1 + t * t * p2);
        }
        w->last = p2;
        return 0;
    }
    static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
    {
        auto* w = static_cast<OutlineWalker*>(user);
        const QPointF p0 = w->last, p1 = w->P(c1), p2 = w->P(c2), p3 = w->P(to);
        for (int i = 1; i <= kSteps; ++i) {
            const double t = double(i) / kSteps, u = 1 - t;
            w->contours->back().push_back(u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3);
        }
        w->last = p3;
        return 0;
    }
};

} // namespace

int QorMulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    // The product is taken in 64 bits since that of two ints can overflow 32. Half the divisor is
    // added to magnitudes only, and the sign of c comes back last: 7 * 1 / 2 is (7 + 1) / 2 = 4,
    // and with c = -2 it is -4.
    const long long n = static_cast<long long>(a) * b;
    const long long d = c < 0 ? -static_cast<long long>(c) : c;
    const long long q = n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
    return int(c < 0 ? -q : q);
}

bool GdiFont::CreateFontIndirect(const LOGFONT& lf)
{
    m_lf = lf;
    m_valid = true;
    return true;
}

bool GdiFont::GetLogFont(LOGFONT* lf) const
{
    if (!m_valid || !lf)
        return false;
    *lf = m_lf;
    return true;
}

struct FontFace::Impl
{
    FT_Face face = nullptr;
    ~Impl()
    {
        if (face) {
            std::lock_guard<std::mutex> guard(LibraryLock());
            FT_Done_Face(face);
        }
    }
};

FontFace::FontFace() : d(std::make_unique<Impl>()) {}

FontFace::~FontFace() = default;

QString FontFace::FamilyOfFile(const QString& path)
{
    std::lock_guard<std::mutex> guard(LibraryLock());
    FT_Face face = nullptr;
    if (!Library() || FT_New_Face(Library(), QFile::encodeName(path).constData(), 0, &face) != 0)
        return QString();
    const QString family = face->family_name ? QString::fromUtf8(face->family_name) : QString();
    FT_Done_Face(face);
    return family;
}

// The file is opened once to learn its family name, which is what ResolveFile compares. Adding a
// path again replaces its entry, and a file without a readable family leaves the table unchanged.
bool FontFace::AddPrivateFontFile(const QString& path)
{
    const QString family = FamilyOfFile(path);
    if (family.isEmpty())
        return false;
    PrivateFiles().insert(path, family);
    return true;
}

void FontFace::RemovePrivateFontFile(const QString& path)
{
    PrivateFiles().remove(path);
}

QString FontFace::ResolveFile(const QString& faceName, int weight, bool italic)
{
    const QString wanted = faceName.trimmed();
    if (wanted.isEmpty())
        return QString();
    // Private files come before the alias table, so a private font named Arial is used as itself.
    // Weight and slant play no part in this match, and with two files of one family the lower path
    // wins, as QMap iterates in key order.
    for (auto it = PrivateFiles().cbegin(); it != PrivateFiles().cend(); ++it)
        if (it.value().compare(wanted, Qt::CaseInsensitive) == 0)
            return it.key();
    const QString alias = Alias(wanted.toUpper());
    const QString family = alias.isEmpty() ? wanted : alias;

    static std::mutex fcLock;
    std::lock_guard<std::mutex> guard(fcLock);
    if (!FcInit())
        return QString();
    FcPattern* pattern = FcPatternCreate();
    const QByteArray familyUtf8 = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyUtf8.constData()));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    // Both substitutions have to precede FcFontMatch: the first applies the configuration's rules,
    // the second fills in the properties left unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    QString file;
    if (match) {
        // fontconfig always offers something; only a font of the very family asked for counts.
        bool sameFamily = false;
        FcChar8* value = nullptr;
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i)
            if (QString::fromUtf8(reinterpret_cast<const char*>(value)).compare(family, Qt::CaseInsensitive) == 0)
                sameFamily = true;
        // The string belongs to match, so it is copied into file before the pattern is destroyed.
        if (sameFamily && FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch)
            file = QFile::decodeName(reinterpret_cast<const char*>(value));
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

bool FontFace::Open(const LOGFONT& lf)
{
    // Replacing the old Impl closes a previously opened face, and its destructor takes
    // LibraryLock; doing this after the guard below would lock the same mutex twice. A failed Open
    // therefore leaves the object closed.
    d = std::make_unique<Impl>();
    const QString file = ResolveFile(lf.lfFaceName.left(31), lf.lfWeight, lf.lfItalic != 0);
    if (file.isEmpty())
        return false;
    std::lock_guard<std::mutex> guard(LibraryLock());
    if (!Library() || FT_New_Face(Library(), QFile::encodeName(file).constData(), 0, &d->face) != 0) {
        d->face = nullptr;
        return false;
    }
    FT_Size_RequestRec request{};
    // A positive height is fitted to ascender minus descender, a negative or zero one to the em
    // square. Sizes are 26.6 fixed point: -16 requests 16 << 6 = 1024, and 0 stands for 12 pixels.
    if (lf.lfHeight > 0) {
        request.type = FT_SIZE_REQUEST_TYPE_CELL;
        request.height = FT_Long(lf.lfHeight) << 6;
    } else {
        request.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
        request.height = FT_Long(lf.lfHeight == 0 ? 12 : -lf.lfHeight) << 6;
    }
    if (FT_Request_Size(d->face, &request) != 0) {
        // The face is released by hand and nulled, since IsOpen tests the pointer and ~Impl would
        // otherwise free it again.
        FT_Done_Face(d->face);
        d->face = nullptr;
        return false;
    }
    return true;
}

bool FontFace::IsOpen() const
{
    return d->face != nullptr;
}

bool FontFace::RenderGlyph(char16_t code, GLYPHMETRICS& metrics, std::vector<std::uint8_t>& coverage) const
{
    if (!d->face)
        return false;
    // Index 0 is the font's missing-glyph slot; refusing it lets the caller tell an absent
    // character from a drawn one.
    const FT_UInt index = FT_Get_Char_Index(d->face, code);
    if (index == 0 || FT_Load_Glyph(d->face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0)
        return false;
    const FT_GlyphSlot slot = d->face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // A blank glyph gets a 1 x 1 black box, so that work areas and divisions never meet a zero.
    const unsigned w = std::max(1u, bitmap.width);
    const unsigned h = std::max(1u, bitmap.rows);
    metrics.gmBlackBoxX = w;
    metrics.gmBlackBoxY = h;
    metrics.gmptGlyphOriginX = slot->bitmap_left;
    metrics.gmptGlyphOriginY = bitmap.rows ? slot->bitmap_top : 0;
    metrics.gmCellIncX = short(Round26_6(slot->advance.x));
    metrics.gmCellIncY = 0;
    coverage.assign(std::size_t(w) * h, 0);
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        // A row in FreeType's buffer may be padded or run upwards, so it is stepped by the signed
        // pitch, while coverage is packed to w bytes a row. A blank glyph keeps its single zero
        // byte.
        for (unsigned row = 0; row < bitmap.rows; ++row)
            for (unsigned col = 0; col < bitmap.width; ++col)
                coverage[row * w + col] = bitmap.buffer[std::ptrdiff_t(row) * bitmap.pitch + col];
    }
    return true;
}

bool FontFace::GetGlyphMetrics(char16_t code, GLYPHMETRICS& metrics) const
{
    std::vector<std::uint8_t> ignored;
    return RenderGlyph(code, metrics, ignored);
}

bool FontFace::GetGlyphOutline(char16_t code, GlyphOutline& outline) const
{
    if (!d->face)
        return false;
    const FT_UInt index = FT_Get_Char_Index(d->face, code);
    if (index == 0 || FT_Load_Glyph(d->face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0
        || d->face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    // Unscaled loading gives font units, independent of the size set by Open; dividing by the em
    // size makes 1024 units of a 2048-unit font 0.5. The fallback keeps the division from meeting
    // a zero.
    const double em = d->face->units_per_EM > 0 ? d->face->units_per_EM : 2048;
    outline = GlyphOutline();
    OutlineWalker walker{ &outline.contours, QPointF(), 1.0 / em };
    FT_Outline_Funcs funcs{};
    funcs.move_to = &OutlineWalker::MoveTo;
    funcs.line_to = &OutlineWalker::LineTo;
    funcs.conic_to = &OutlineWalker::ConicTo;
    funcs.cubic_to = &OutlineWalker::CubicTo;
    if (FT_Outline_Decompose(&d->face->glyph->outline, &funcs, &walker) != 0)
        return false;
    FT_BBox box{};
    // The control box also covers off-curve control points, so it may be larger than the visible
    // curve.
    FT_Outline_Get_CBox(&d->face->glyph->outline, &box);
    if (!outline.contours.empty()) {
        outline.blackBoxX = float((box.xMax - box.xMin) / em);
        outline.blackBoxY = float((box.yMax - box.yMin) / em);
        outline.originX = float(box.xMin / em);
        outline.originY = float(box.yMax / em);
    }
    outline.cellIncX = float(d->face->glyph->metrics.horiAdvance / em);
    return true;
}

int FontFace::Ascent() const
{
    return d->face ? Round26_6(d->face->size->metrics.ascender) : 0;
}

int FontFace::Height() const
{
    // The descender is negative below the baseline, so subtracting adds its depth: ascender 960
    // and descender -256 give 15 + 4 = 19.
    return d->face ? Round26_6(d->face->size->metrics.ascender) - Round26_6(d->face->size->metrics.descender) : 0;
}

bool FontFace::HasKerning() const
{
    return d->face && FT_HAS_KERNING(d->face);
}

int FontFace::Kerning(char16_t first, char16_t second) const
{
    if (!HasKerning())
        return 0;
    FT_Vector delta{};
    if (FT_Get_Kerning(d->face, FT_Get_Char_Index(d->face, first), FT_Get_Char_Index(d->face, second),
                       FT_KERNING_DEFAULT, &delta)
        != 0)
        return 0;
    return Round26_6(delta.x);
}

QSize FontFace::TextExtent(const QString& text) const
{
    if (!d->face || text.isEmpty())
        return QSize(0, 0);
    int width = 0;
    for (QChar c : text) {
        // A character the font lacks has index 0 and counts with the width of the missing-glyph
        // box, though RenderGlyph refuses it. Each advance is rounded before it is added, as
        // gmCellIncX is, and kerning is left out.
        const FT_UInt index = FT_Get_Char_Index(d->face, c.unicode());
        if (FT_Load_Glyph(d->face, index, FT_LOAD_DEFAULT) == 0)
            width += Round26_6(d->face->glyph->advance.x);
    }
    return QSize(width, Height());
}

#pragma once
// The font layer under both OpenGL text classes: the system's font descriptions (LOGFONT, glyph metrics) served by
// FreeType, with faces found among the process's private font files first and then through fontconfig. A face
// name that names no installed family is refused rather than quietly replaced, so callers can fall back on
// purpose; the face names stored settings and forms use most are mapped onto the families installed here.
#include "qorcore/graphics/FontHelpers.h"

#include <QPointF>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// Font descriptions are the toolkit's logical-font records.
using LOGFONT = LogFont;

// a * b / c rounded half away from zero, as the system's MulDiv; -1 when c is 0.
int QorMulDiv(int a, int b, int c);

enum : int { FW_NORMAL = 400, FW_BOLD = 700 };
enum : std::uint8_t {
    ANSI_CHARSET = 0,
    OUT_TT_ONLY_PRECIS = 7,
    CLIP_DEFAULT_PRECIS = 0,
    ANTIALIASED_QUALITY = 4,
    DEFAULT_PITCH = 0
};

// Glyph metrics in pixels: the black box, its top-left corner relative to the pen on the baseline (y up), and the
// pen advance.
struct GLYPHMETRICS
{
    unsigned gmBlackBoxX = 0;
    unsigned gmBlackBoxY = 0;
    int gmptGlyphOriginX = 0;
    int gmptGlyphOriginY = 0;
    short gmCellIncX = 0;
    short gmCellIncY = 0;
};

// A font object of the drawing layer: a font description, or nothing.
class GdiFont
{
public:
    GdiFont() = default;
    explicit GdiFont(const LOGFONT& lf) { CreateFontIndirect(lf); }
    bool CreateFontIndirect(const LOGFONT& lf);
    void DeleteObject() { m_valid = false; }
    bool IsNull() const { return !m_valid; }
    bool GetLogFont(LOGFONT* lf) const;

private:
    LOGFONT m_lf;
    bool m_valid = false;
};

// The outline of one glyph in em units (the font's em square is 1 high): closed contours, flattened, y up.
struct GlyphOutline
{
    std::vector<std::vector<QPointF>> contours;
    float blackBoxX = 0, blackBoxY = 0, originX = 0, originY = 0, cellIncX = 0, cellIncY = 0;
};

class FontFace
{
public:
    FontFace();
    virtual ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // Opens the face the description names at its pixel height; false when no installed or private font has
    // that family.
    bool Open(const LOGFONT& lf);
    bool IsOpen() const;

    bool GetGlyphMetrics(char16_t code, GLYPHMETRICS& metrics) const;
    // The glyph's grey coverage, one byte per pixel, gmBlackBoxX x gmBlackBoxY, top row first.
    bool RenderGlyph(char16_t code, GLYPHMETRICS& metrics, std::vector<std::uint8_t>& coverage) const;
    bool GetGlyphOutline(char16_t code, GlyphOutline& outline) const;
    // Pixels above the baseline, and ascent plus descent.
    int Ascent() const;
    int Height() const;
    // The pen adjustment between two characters in that order (0 when the font has no pair for them).
    int Kerning(char16_t first, char16_t second) const;
    bool HasKerning() const;
    // Sum of the advances; the height is the font's height (0 x 0 for an empty text).
    QSize TextExtent(const QString& text) const;

    // The font file that serves a family name, or empty when none does.
    static QString ResolveFile(const QString& faceName, int weight = FW_NORMAL, bool italic = false);
    // Private font files: consulted before the installed fonts. Adding fails when the file holds no font.
    static bool AddPrivateFontFile(const QString& path);
    static void RemovePrivateFontFile(const QString& path);
    static QString FamilyOfFile(const QString& path);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

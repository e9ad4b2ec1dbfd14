#pragma once
// Crisp screen text in an OpenGL context with a 2-D pixel projection: each glyph is rasterised once into a grey
// bitmap that becomes an alpha texture, drawn by a display list as one textured square. Glyphs are cached per font
// with least-recently-used eviction, and the font's kerning pairs are applied between characters. Textures and
// lists belong to the context current at first use, so an owner keeps one font per context.
#include "qorcore/graphics/FontEngine.h"

#include <QSize>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class GLGDIFont
{
public:
    static constexpr int kMaxGlyphs = 255;

    struct Glyph
    {
        unsigned texture = 0;
        int textureWidth = 0;
        int textureHeight = 0;
        unsigned list = 0;
        GLYPHMETRICS metrics;
        unsigned long lastUse = 0;
    };

    GLGDIFont() = default;
    virtual ~GLGDIFont();
    // Textures and lists have one owner; a copy would delete them a second time.
    GLGDIFont(const GLGDIFont&) = delete;
    GLGDIFont& operator=(const GLGDIFont&) = delete;

    // Size in points at the display's 96 pixels per inch. 0 for a missing face or a size below 1.
    int Create(const QString& faceName, int pointSize);
    bool IsInitialised() const;
    void Release();

    // The extent of the text in this font; an empty text has the font's height and no width.
    void GetTextExtent(const QString& text, QSize& size) const;
    // Draws the text with its top-left at the current model-view position (y up), tinted by the current colour.
    void TextOutW(const QString& text);

    // Pen x of each character relative to the drawing position (left edge of the first glyph's cell moved by its
    // origin), as TextOutW places them; stops at the first character without a glyph.
    std::vector<int> PenPositions(const QString& text);
    int Ascent() const { return m_face.Ascent(); }
    int Height() const { return m_face.Height(); }
    int Kerning(char16_t first, char16_t second) const;
    std::size_t CachedGlyphCount() const { return m_glyphs.size(); }
    bool IsCached(char16_t code) const { return m_glyphs.count(code) > 0; }

    // Work area around a black box (6 pixels each side) and the square power-of-two texture that holds it.
    static QSize WorkSize(unsigned blackBoxX, unsigned blackBoxY);
    static int TextureSize(const QSize& work);

private:
    Glyph* GetGlyph(char16_t code);
    void DeleteGlyph(Glyph& glyph);

    FontFace m_face;
    bool m_created = false;
    std::vector<std::uint8_t> m_work; // red channel of the work bitmap, top row first
    QSize m_workSize;
    std::vector<std::uint8_t> m_alpha;
    int m_alphaSize = 0;
    std::map<char16_t, std::unique_ptr<Glyph>> m_glyphs;
};

// A process-wide use counter: "least recently used" needs an order, which a coarse clock cannot give.
unsigned long QorNextUseTick();

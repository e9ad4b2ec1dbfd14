#pragma once
// Text as 3-D outline glyphs in an OpenGL scene: each glyph of a font becomes a display list (filled and
// optionally extruded, or outlined) built once per context, drawn with an offset, rotation, scale and material.
// Fonts may come from private font files that are known to this process only.
#include "qorcore/graphics/FontEngine.h"
#include "qorcore/graphics/GLRCLocalStorage.h"

#include <QRect>
#include <QSet>
#include <QString>

#include <map>
#include <memory>

class QPaintDevice;

class CGLFontCharInfo
{
public:
    CGLFontCharInfo() = default;
    virtual ~CGLFontCharInfo() = default;
    CGLFontCharInfo(const CGLFontCharInfo&) = default;
    CGLFontCharInfo& operator=(const CGLFontCharInfo&) = default;

    GLYPHMETRICS gm; // pixels, as the raster font has them
    float gmfBlackBoxX = 0, gmfBlackBoxY = 0, gmfptGlyphOriginX = 0, gmfptGlyphOriginY = 0, gmfCellIncX = 0,
          gmfCellIncY = 0; // em units, as the outline has them
    unsigned displayList = 0;
};

// The glyphs one font has built in one OpenGL context; they are freed with the block when it is deleted in its
// own context.
class CGLFontLocalStorageBlock : public GLRCLocalStorageBlock
{
    DECLARE_DYNCREATE(CGLFontLocalStorageBlock)
public:
    CGLFontLocalStorageBlock() = default;
    ~CGLFontLocalStorageBlock() override;
    std::map<char16_t, CGLFontCharInfo> glyphs;
};

class CGLFont
{
public:
    enum GLFontType : int { Polygons = 0, Lines = 1 };

    CGLFont();
    virtual ~CGLFont();
    CGLFont(const CGLFont&) = delete;
    CGLFont& operator=(const CGLFont&) = delete;

    void SetText(const QString& text) { m_text = text; }
    const QString& GetText() const { return m_text; }
    void SetXOffset(double v) { m_offset[0] = v; }
    void SetYOffset(double v) { m_offset[1] = v; }
    void SetZOffset(double v) { m_offset[2] = v; }
    double GetXOffset() const { return m_offset[0]; }
    double GetYOffset() const { return m_offset[1]; }
    double GetZOffset() const { return m_offset[2]; }
    void SetXScale(double v) { m_scale[0] = v; }
    void SetYScale(double v) { m_scale[1] = v; }
    void SetZScale(double v) { m_scale[2] = v; }
    double GetXScale() const { return m_scale[0]; }
    double GetYScale() const { return m_scale[1]; }
    double GetZScale() const { return m_scale[2]; }
    void SetXRotate(double v) { m_rotate[0] = v; }
    void SetYRotate(double v) { m_rotate[1] = v; }
    void SetZRotate(double v) { m_rotate[2] = v; }
    double GetXRotate() const { return m_rotate[0]; }
    double GetYRotate() const { return m_rotate[1]; }
    double GetZRotate() const { return m_rotate[2]; }
    // Extrusion depth of the glyphs (0: flat).
    void SetFontSize(double v) { m_fontSize = v; }
    double GetFontSize() const { return m_fontSize; }
    void SetFontType(int type) { m_fontType = type; }
    int GetFontType() const { return m_fontType; }
    void SetEmission(const float* c) { Copy(c, m_emission); }
    void GetEmission(float* c) const { Copy(m_emission, c); }
    void SetSpecular(const float* c) { Copy(c, m_specular); }
    void GetSpecular(float* c) const { Copy(m_specular, c); }
    void SetAmbient(const float* c) { Copy(c, m_ambient); }
    void GetAmbient(float* c) const { Copy(m_ambient, c); }
    void SetDiffuse(const float* c) { Copy(c, m_diffuse); }
    void GetDiffuse(float* c) const { Copy(m_diffuse, c); }
    void SetShininess(float v) { m_shininess = v; }
    float GetShininess() const { return m_shininess; }

    // From a font object; 0 without a reference device or a font description.
    int CreateFontW(const QPaintDevice* reference, const GdiFont& font);
    // A 12-pixel antialiased font of that face; 0 for a blank face or one that is not installed.
    int CreateFontW(const QPaintDevice* reference, const QString& faceName);
    // The face from a font file, which becomes known to this process for as long as it runs.
    int CreateFontW(const QPaintDevice* reference, const QString& fontFilePath, const QString& faceName);
    // Makes a font object of the face in the file with the given height and weight.
    static int CreateGDIFontFromFile(const QString& fontFilePath, const QString& faceName, int height, GdiFont& font,
                                     int weight);
    static QString StringifyLOGFONT(const LOGFONT& lf);
    // The files added so far, each once whatever the spelling of its path.
    static QSet<QString> AddedFontFiles();

    // Height: the tallest black box of the text's glyphs (at least that of "N"); width: the sum of the advances.
    void GetStringMetrics(const QString& text, double& height, double& width);
    // Mode 0: in model units with the scales; otherwise pixel text for a projection with y down.
    void GLDrawText(int mode);

    // The glyph record of a character in the current context, built on first use ("?" stands in for missing
    // glyphs). 0 when neither can be built.
    int FetchCharInfo(char16_t code, CGLFontCharInfo& info);

private:
    static void Copy(const float* from, float* to)
    {
        for (int i = 0; i < 4; ++i)
            to[i] = from[i];
    }
    static bool AddFontFile(const QString& path);
    bool BuildList(unsigned list, const GlyphOutline& outline) const;

    int m_fontType = Polygons;
    double m_fontSize = 0;
    double m_offset[3] = { 0, 0, 0 };
    double m_scale[3] = { 1, 1, 1 };
    double m_rotate[3] = { 0, 0, 0 };
    float m_emission[4] = { 0.1f, 0.1f, 0.9f, 1.0f };
    float m_specular[4] = { 0.9f, 0.1f, 0.1f, 1.0f };
    float m_ambient[4] = { 0.1f, 0.9f, 0.1f, 1.0f };
    float m_diffuse[4] = { 0.8f, 0.8f, 0.8f, 1.0f };
    float m_shininess = 100.0f;
    QString m_text;
    GLRCLocalStorage m_storage;
    std::unique_ptr<FontFace> m_face; // the raster face of the font: metrics in pixels and the outlines
};

// A device context over the current OpenGL context: code that draws text through a device context draws the same
// text into the OpenGL view.
class CGLDC : public CObject
{
    DECLARE_DYNAMIC(CGLDC)
public:
    CGLDC();
    ~CGLDC() override;
    CGLDC(const CGLDC&) = delete;
    CGLDC& operator=(const CGLDC&) = delete;

    void SetReferenceDC(const QPaintDevice* reference) { m_reference = reference; }
    // Selects the outline font made for that font description (one per distinct description); the default font,
    // a null font or one without a description selects none. Returns the default font.
    virtual const GdiFont* SelectObject(const GdiFont* font);
    // Draws the text in red at (x, y) with the selected font; 0 when none is selected.
    virtual int TextOutW(int x, int y, const QString& text);

    CGLFont* SelectedFont() const { return m_selected; }
    std::size_t FontCount() const { return m_fonts.size(); }
    const GdiFont* DefaultFont() const { return &m_defaultFont; }

private:
    const QPaintDevice* m_reference = nullptr;
    CGLFont* m_selected = nullptr;
    GdiFont m_defaultFont;
    std::map<QString, std::unique_ptr<CGLFont>> m_fonts;
};

// A pixel-exact 2-D projection (y down, as window pixels run) over the rectangle for the life of the object; the
// OpenGL state is restored afterwards.
class CGLDCFrameHandler : public CObject
{
    DECLARE_DYNAMIC(CGLDCFrameHandler)
public:
    explicit CGLDCFrameHandler(const QRect& r);
    ~CGLDCFrameHandler() override;

private:
    std::unique_ptr<class GLStateSaver> m_saver;
};

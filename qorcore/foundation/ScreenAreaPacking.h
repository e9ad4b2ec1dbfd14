#pragma once
// Pictures of the screen carried between processes. CDibSection is a device-independent bitmap that can be drawn
// into and whose pixel bytes are read and written directly; CImagePacker copies a rectangle of a device context
// into one, stores it raw in an archive and paints it back at the receiving end. Compressing the stream is the
// business of the message that carries a packer.
#include "platform/CArchive.h"
#include "qorcore/foundation/ImagingSurface.h"

#include <QString>
#include <memory>
#include <vector>

class CDibSection : public CObject
{
    DECLARE_SERIAL(CDibSection)
public:
    // The reference context only stands for the display the surfaces are meant for; none is needed to draw.
    explicit CDibSection(const CDC* reference = nullptr);
    ~CDibSection() override;
    CDibSection(const CDibSection&) = delete;
    // Takes a surface of the other's size and depth and copies its pixels; nothing is copied when no surface can
    // be had.
    CDibSection& operator=(const CDibSection& other);

    // Makes sure a surface of that size and depth exists: 1 on success; 0 (the old surface kept) otherwise. A
    // surface of the same size and depth is reused as it is.
    int PrepareSurface(const QSize& size, WORD depth);
    // Rescales the present picture to a new size: 0 when there is no surface.
    int Resize(const QSize& size);
    int GetDepth() const { return m_depth; }
    QSize GetSize() const { return QSize(m_width, m_height); }
    bool HasSurface() const { return !m_bits.empty(); }

    const BITMAPINFO& GetInfo() const { return m_info; }
    BYTE* GetBits() { return m_bits.empty() ? nullptr : m_bits.data(); }
    const BYTE* GetBits() const { return m_bits.empty() ? nullptr : m_bits.data(); }
    // The surface as a picture; empty without one.
    QImage ToImage() const;
    // Copies a rectangle of the context to the surface's origin (parts outside the context become black).
    bool BitBltFrom(const CDC& dc, const QRect& source);

    void Serialize(CArchive& ar) override;

private:
    friend class CImagePacker;
    // Takes over a header and pixels that were checked to belong together.
    bool Adopt(const BITMAPINFOHEADER& header, std::vector<BYTE> bits);

    BITMAPINFO m_info{};
    int m_depth = 0;
    int m_width = 0;
    int m_height = 0;
    std::vector<BYTE> m_bits;
};

class CImagePacker : public CObject
{
    DECLARE_SERIAL(CImagePacker)
public:
    static constexpr int kHeaderLength = int(sizeof(BITMAPINFO));

    CImagePacker();
    ~CImagePacker() override;
    CImagePacker(const CImagePacker&) = delete;
    CImagePacker& operator=(const CImagePacker&) = delete;

    // Takes the rectangle of the context as a 24-bit picture: 1 on success; 0 (and no image) otherwise.
    int PackFromDC(const CDC* dc, const QRect& rect);
    // Paints the picture onto the context: stretched to the whole of rect when fit is nonzero, else at its own size
    // at rect's top-left with the rest of the owning window painted white. 0 when there is no image.
    int UnpackToDC(CDC* dc, const QRect& rect, int stretchMode, int fit);
    // 0 (the output untouched) when there is no image.
    int GetImageSize(QSize& size) const;
    int GetBPP(int& bpp) const;
    bool IsPacked() const { return m_packed != 0; }
    const CDibSection* GetDibSection() const { return m_dib.get(); }

    int SaveImageToBMPFile(const QString& path) const;
    // Writes a BMP file of the DIB: 1 when every byte was written, 0 otherwise (a file there before is kept).
    static int SaveBmpFileFromDIB(const QString& path, const BITMAPINFO* info, const BYTE* bits);

    void Serialize(CArchive& ar) override;

private:
    int m_packed = 0;
    std::unique_ptr<CDibSection> m_dib;
};

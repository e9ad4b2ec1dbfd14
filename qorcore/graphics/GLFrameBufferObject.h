#pragma once
// Off-screen rendering: Begin binds a frame buffer of the asked size, the caller draws, End records the context,
// and PrepareDIB reads the picture back. Buffers are kept and reused while the size stays the same; a failed Begin
// releases everything so the next one starts afresh.
#include "qorcore/graphics/GLPlatform.h"

#include <QImage>

class QPainter;

class GLFrameBufferObject
{
public:
    GLFrameBufferObject() = default;
    virtual ~GLFrameBufferObject();
    // Buffer names belong to one owner: two objects sharing them would delete them twice.
    GLFrameBufferObject(const GLFrameBufferObject&) = delete;
    GLFrameBufferObject& operator=(const GLFrameBufferObject&) = delete;

    // The current context can render to frame buffer objects (not a generic format, extension present).
    static int IsAvailable();

    int Begin(int width, int height);
    // Records the current context for the read-back; 0 when unavailable or none is current.
    int End();
    // The rendered picture, top row first, 32 bits per pixel; null when nothing was recorded.
    const QImage* PrepareDIB();
    // Draws the read-back picture at (0, 0) stretched to width x height (negative: the buffer's own size).
    void StretchDIBits(QPainter& target, int width, int height) const;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    unsigned ColorBuffer() const { return m_colorBuffer; }
    unsigned DepthBuffer() const { return m_depthBuffer; }

private:
    void Release();
    bool PrepareRenderBuffer(unsigned& buffer, unsigned format, unsigned attachment, int width, int height);

    unsigned m_frameBuffer = 0;
    unsigned m_colorBuffer = 0;
    unsigned m_depthBuffer = 0;
    int m_width = -1;
    int m_height = -1;
    HGLRC m_hglrc = nullptr;
    HDC m_hdc = nullptr;
    QImage m_dib;
};

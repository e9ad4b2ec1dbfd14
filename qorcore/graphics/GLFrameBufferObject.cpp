/*
 * Draws a scene off screen and hands it back as a QImage. Begin binds a framebuffer with colour
 * and depth storage, the caller draws, and End notes the context and surface in use; PrepareDIB
 * makes that pair current again and reads the pixels, which StretchDIBits then paints. Release
 * returns the object to its empty state and also follows a failure in Begin once the framebuffer
 * exists.
 */
#include "qorcore/graphics/GLFrameBufferObject.h"

#include <GL/glew.h>

#include <QPainter>

GLFrameBufferObject::~GLFrameBufferObject()
{
    Release();
}

int GLFrameBufferObject::IsAvailable()
{
    if (!GLPlatform::CurrentContext() || GLPlatform::CurrentIsGeneric())
        return 0;
    // InitExtensions has to run first, since GLEW's extension flags are filled in by its
    // initialisation.
    return GLPlatform::InitExtensions() && GLEW_EXT_framebuffer_object ? 1 : 0;
}

bool GLFrameBufferObject::PrepareRenderBuffer(unsigned& buffer, unsigned format, unsigned attachment, int width,
                                              int height)
{
    if (buffer) {
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, buffer);
        // m_width and m_height still hold the size of the last successful Begin here, so storage
        // is reallocated only on a change; Begin stores the new size once both buffers are done.
        if (width != m_width || height != m_height)
            glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, format, width, height);
    } else {
        GLuint made = 0;
        glGenRenderbuffersEXT(1, &made);
        if (!made)
            return false;
        buffer = made;
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, buffer);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, format, width, height);
    }
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, attachment, GL_RENDERBUFFER_EXT, buffer);
    return true;
}

int GLFrameBufferObject::Begin(int width, int height)
{
    if (!IsAvailable() || width <= 0 || height <= 0 || !GLPlatform::CurrentSurface())
        return 0;
    if (!m_frameBuffer) {
        GLuint made = 0;
        glGenFramebuffersEXT(1, &made);
        if (!made)
            return 0;
        m_frameBuffer = made;
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_frameBuffer);
    if (!PrepareRenderBuffer(m_colorBuffer, GL_RGB8, GL_COLOR_ATTACHMENT0_EXT, width, height)
        || !PrepareRenderBuffer(m_depthBuffer, GL_DEPTH_COMPONENT24, GL_DEPTH_ATTACHMENT_EXT, width, height)) {
        Release();
        return 0;
    }
    if (glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_COMPLETE_EXT) {
        Release();
        return 0;
    }
    m_width = width;
    m_height = height;
    // Cleared until End runs, so PrepareDIB returns null for a drawing that is still in progress.
    m_hglrc = nullptr;
    m_hdc = nullptr;
    return 1;
}

int GLFrameBufferObject::End()
{
    if (!IsAvailable())
        return 0;
    m_hglrc = GLPlatform::CurrentContext();
    m_hdc = GLPlatform::CurrentSurface();
    return m_hglrc ? 1 : 0;
}

const QImage* GLFrameBufferObject::PrepareDIB()
{
    if (m_width <= 0 || m_height <= 0 || !m_hglrc || !m_frameBuffer)
        return nullptr;
    if (!GLPlatform::MakeCurrent(m_hdc, m_hglrc) || !IsAvailable())
        return nullptr;
    if (m_dib.width() != m_width || m_dib.height() != m_height) {
        m_dib = QImage(m_width, m_height, QImage::Format_ARGB32);
        if (m_dib.isNull())
            return nullptr;
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_frameBuffer);
    // At 4 bytes a pixel, rows aligned to 4 have no padding and match QImage's 32-bit lines.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // OpenGL hands the rows bottom first; the picture keeps the top row first like every other image here.
    // Blue-green-red-alpha bytes are the in-memory order of a 32-bit ARGB image on this little-endian machine.
    glReadPixels(0, 0, m_width, m_height, GL_BGRA, GL_UNSIGNED_BYTE, m_dib.bits());
    m_dib = std::move(m_dib).mirrored(false, true);
    // The picture stays owned by this object; a later PrepareDIB or Release changes it.
    return &m_dib;
}

void GLFrameBufferObject::StretchDIBits(QPainter& target, int width, int height) const
{
    if (m_dib.isNull())
        return;
    // A negative size means the picture's own size in that direction.
    const int w = width < 0 ? m_dib.width() : width;
    const int h = height < 0 ? m_dib.height() : height;
    target.drawImage(QRect(0, 0, w, h), m_dib);
}

void GLFrameBufferObject::Release()
{
    m_dib = QImage();
    m_width = -1;
    m_height = -1;
    m_hglrc = nullptr;
    m_hdc = nullptr;
    if (!GLPlatform::CurrentContext()) {
        // Without a context the names cannot be deleted; they go with their context.
        m_frameBuffer = m_colorBuffer = m_depthBuffer = 0;
        return;
    }
    // Unbinding first sends later drawing back to the window's own framebuffer, before the storage
    // and then the framebuffer itself are deleted.
    if (m_frameBuffer)
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    if (m_colorBuffer)
        glDeleteRenderbuffersEXT(1, &m_colorBuffer);
    if (m_depthBuffer)
        glDeleteRenderbuffersEXT(1, &m_depthBuffer);
    if (m_frameBuffer)
        glDeleteFramebuffersEXT(1, &m_frameBuffer);
    m_frameBuffer = m_colorBuffer = m_depthBuffer = 0;
}

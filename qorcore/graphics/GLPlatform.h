#pragma once
// The thin layer between the drawing classes and the system's OpenGL binding. Contexts are EGL contexts with a
// small pbuffer surface; drawing that must be read back goes through GLFrameBufferObject. A rendering-context
// handle and a device-context handle are the EGL context and its surface, so per-context storage can key on them.

using HGLRC = void*;
using HDC = void*;

namespace GLPlatform {
// The context and surface current on this thread (null when none).
HGLRC CurrentContext();
HDC CurrentSurface();
// Makes the context current with its surface; a null context releases the current one. False on failure.
bool MakeCurrent(HDC surface, HGLRC context);
// Whether the current context runs on a generic (unaccelerated) pixel format. Our contexts report false unless one
// was marked generic, which lets the tests reach the fallbacks meant for such formats.
bool CurrentIsGeneric();
// Loads the extension entry points once per process; a failure is retried on the next call.
bool InitExtensions();
} // namespace GLPlatform

// One OpenGL rendering context (compatibility profile) with its own small surface. Destroying it first reports the
// context's end to every per-context storage while it is still current, so display lists and textures held there
// are freed in the context that owns them.
class GLContext
{
public:
    explicit GLContext(int width = 16, int height = 16);
    virtual ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    bool IsValid() const { return m_context != nullptr; }
    bool MakeCurrent() const;
    static void DoneCurrent();
    HGLRC Context() const { return m_context; }
    HDC Surface() const { return m_surface; }
    void SetGenericPixelFormat(bool generic);

private:
    HGLRC m_context = nullptr;
    HDC m_surface = nullptr;
};

#pragma once
// The thin layer between the drawing classes and the system's OpenGL binding. Contexts are EGL contexts, either
// with a small pbuffer surface (drawing that must be read back goes through GLFrameBufferObject) or with a window
// surface on a widget's native X11 window. A rendering-context handle and a device-context handle are the EGL
// context and its surface, so per-context storage can key on them whatever the surface is.
#include <QPointer>
#include <QSize>

class QWidget;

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

// One OpenGL rendering context (compatibility profile) with its surface: a small pbuffer of its own, or the native
// window of a widget. Destroying it first reports the context's end to every per-context storage while it is still
// current, so display lists and textures held there are freed in the context that owns them.
class GLContext
{
public:
    explicit GLContext(int width = 16, int height = 16);
    // Draws into the widget's native X11 window (the widget is made native here), double-buffered. Invalid where
    // there is no X11 window system (the offscreen platform) or no configuration suits the window. The window's
    // surface follows the window when it changes size; once the widget is gone the context is no longer made
    // current. A widget that draws only through the context keeps Qt from painting over it with WA_PaintOnScreen
    // and a null paint engine.
    explicit GLContext(QWidget* window);
    virtual ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    bool IsValid() const { return m_context != nullptr; }
    bool MakeCurrent() const;
    static void DoneCurrent();
    HGLRC Context() const { return m_context; }
    HDC Surface() const { return m_surface; }
    void SetGenericPixelFormat(bool generic);

    bool IsWindowContext() const { return m_isWindow; }
    // Shows what was drawn into the back buffer in the window. False for a pbuffer context, when the window is
    // gone, or when the window system refuses.
    bool SwapBuffers() const;
    // The window's size in device pixels as it is now (the surface takes it on in the first frame after a swap),
    // or the pbuffer's.
    QSize SurfaceSize() const;

private:
    void Adopt(void* display, void* surface, void* context);
    bool WindowGone() const { return m_isWindow && m_window.isNull(); }

    void* m_display = nullptr; // the EGL display the context and its surface belong to
    HGLRC m_context = nullptr;
    HDC m_surface = nullptr;
    bool m_isWindow = false;
    QPointer<QWidget> m_window;
    QSize m_pbufferSize;
};

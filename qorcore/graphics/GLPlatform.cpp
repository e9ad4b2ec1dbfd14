#include "qorcore/graphics/GLPlatform.h"

#include "qorcore/graphics/GLRCLocalStorage.h"

#include <GL/glew.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <QGuiApplication>
#include <QWidget>
#include <qguiapplication_platform.h>

#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace {

EGLDisplay EglDisplay()
{
    static EGLDisplay display = [] {
        EGLDisplay d = EGL_NO_DISPLAY;
        // Surfaceless first: it needs neither a window system nor a GPU, so the same code runs on build machines.
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay)
            d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d == EGL_NO_DISPLAY)
            d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        EGLint major = 0, minor = 0;
        if (d != EGL_NO_DISPLAY && !eglInitialize(d, &major, &minor))
            d = EGL_NO_DISPLAY;
        return d;
    }();
    return display;
}

// The display of the X11 connection Qt's windows live on, so that the surface's requests queue behind Qt's own
// (a window Qt has just resized is already at its new size when the surface asks). None without an X11 window
// system.
EGLDisplay X11EglDisplay()
{
#if QT_CONFIG(xcb)
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return EGL_NO_DISPLAY;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        return EGL_NO_DISPLAY;
    // The same native display gives the same EGL display, and initialising it again is harmless.
    const EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_X11_KHR, x11->display(), nullptr);
    EGLint major = 0, minor = 0;
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor))
        return EGL_NO_DISPLAY;
    return d;
#else
    return EGL_NO_DISPLAY;
#endif
}

// Window contexts live on the X11 display, the others on the default one; a switch must name the right one.
std::mutex& DisplayLock()
{
    static std::mutex lock;
    return lock;
}

std::map<HGLRC, EGLDisplay>& WindowContextDisplays()
{
    static std::map<HGLRC, EGLDisplay> displays;
    return displays;
}

EGLDisplay DisplayOf(HGLRC context)
{
    {
        std::lock_guard<std::mutex> guard(DisplayLock());
        const auto it = WindowContextDisplays().find(context);
        if (it != WindowContextDisplays().end())
            return it->second;
    }
    return EglDisplay();
}

std::mutex& GenericLock()
{
    static std::mutex lock;
    return lock;
}

std::set<HGLRC>& GenericContexts()
{
    static std::set<HGLRC> contexts;
    return contexts;
}

} // namespace

namespace GLPlatform {

HGLRC CurrentContext()
{
    const EGLContext c = eglGetCurrentContext();
    return c == EGL_NO_CONTEXT ? nullptr : c;
}

HDC CurrentSurface()
{
    const EGLSurface s = eglGetCurrentSurface(EGL_DRAW);
    return s == EGL_NO_SURFACE ? nullptr : s;
}

bool MakeCurrent(HDC surface, HGLRC context)
{
    const EGLDisplay current = eglGetCurrentDisplay();
    if (!context) {
        const EGLDisplay d = current != EGL_NO_DISPLAY ? current : EglDisplay();
        return d != EGL_NO_DISPLAY && eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
    }
    const EGLDisplay d = DisplayOf(context);
    if (d == EGL_NO_DISPLAY)
        return false;
    // Leaving a context of the other display is that display's business.
    if (current != EGL_NO_DISPLAY && current != d)
        eglMakeCurrent(current, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    return eglMakeCurrent(d, surface, surface, context) == EGL_TRUE;
}

bool CurrentIsGeneric()
{
    const HGLRC current = CurrentContext();
    std::lock_guard<std::mutex> guard(GenericLock());
    return current && GenericContexts().count(current) > 0;
}

bool InitExtensions()
{
    static bool initialised = false;
    if (initialised)
        return true;
    if (!CurrentContext())
        return false;
    // Look entry points up even when the driver does not list their extension.
    glewExperimental = GL_TRUE;
    const GLenum result = glewInit();
    // GLEW loads the OpenGL entry points first and only then looks for a GLX display, which an EGL context has
    // not got; that last complaint leaves every OpenGL entry point in place.
    initialised = result == GLEW_OK || result == GLEW_ERROR_NO_GLX_DISPLAY;
    return initialised;
}

} // namespace GLPlatform

GLContext::GLContext(int width, int height)
{
    const EGLDisplay d = EglDisplay();
    if (d == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_API))
        return;
    const EGLint configAttributes[] = { EGL_SURFACE_TYPE,
                                        EGL_PBUFFER_BIT,
                                        EGL_RENDERABLE_TYPE,
                                        EGL_OPENGL_BIT,
                                        EGL_RED_SIZE,
                                        8,
                                        EGL_GREEN_SIZE,
                                        8,
                                        EGL_BLUE_SIZE,
                                        8,
                                        EGL_ALPHA_SIZE,
                                        8,
                                        EGL_DEPTH_SIZE,
                                        24,
                                        EGL_NONE };
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(d, configAttributes, &config, 1, &count) || count < 1)
        return;
    const EGLint surfaceAttributes[] = { EGL_WIDTH, width > 0 ? width : 1, EGL_HEIGHT, height > 0 ? height : 1,
                                         EGL_NONE };
    const EGLSurface surface = eglCreatePbufferSurface(d, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE)
        return;
    const EGLContext context = eglCreateContext(d, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) {
        eglDestroySurface(d, surface);
        return;
    }
    m_pbufferSize = QSize(surfaceAttributes[1], surfaceAttributes[3]);
    Adopt(d, surface, context);
}

GLContext::GLContext(QWidget* window)
{
    if (!window)
        return;
    const EGLDisplay d = X11EglDisplay();
    if (d == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_API))
        return;
    const auto nativeWindow = static_cast<EGLNativeWindowType>(window->winId());
    if (!nativeWindow)
        return;
    const EGLint configAttributes[] = { EGL_SURFACE_TYPE,
                                        EGL_WINDOW_BIT,
                                        EGL_RENDERABLE_TYPE,
                                        EGL_OPENGL_BIT,
                                        EGL_RED_SIZE,
                                        8,
                                        EGL_GREEN_SIZE,
                                        8,
                                        EGL_BLUE_SIZE,
                                        8,
                                        EGL_DEPTH_SIZE,
                                        24,
                                        EGL_NONE };
    EGLint count = 0;
    if (!eglChooseConfig(d, configAttributes, nullptr, 0, &count) || count < 1)
        return;
    std::vector<EGLConfig> configs(static_cast<std::size_t>(count));
    if (!eglChooseConfig(d, configAttributes, configs.data(), count, &count))
        return;
    // A window surface needs a configuration of the window's own visual; the first one the window takes is it.
    for (EGLint i = 0; i < count; ++i) {
        const EGLSurface surface =
            eglCreateWindowSurface(d, configs[static_cast<std::size_t>(i)], nativeWindow, nullptr);
        if (surface == EGL_NO_SURFACE)
            continue;
        const EGLContext context = eglCreateContext(d, configs[static_cast<std::size_t>(i)], EGL_NO_CONTEXT, nullptr);
        if (context == EGL_NO_CONTEXT) {
            eglDestroySurface(d, surface);
            return;
        }
        m_isWindow = true;
        m_window = window;
        {
            std::lock_guard<std::mutex> guard(DisplayLock());
            WindowContextDisplays()[context] = d;
        }
        Adopt(d, surface, context);
        return;
    }
}

void GLContext::Adopt(void* display, void* surface, void* context)
{
    m_display = display;
    m_surface = surface;
    m_context = context;
}

GLContext::~GLContext()
{
    if (!m_context)
        return;
    const HGLRC previousContext = GLPlatform::CurrentContext();
    const HDC previousSurface = GLPlatform::CurrentSurface();
    // A context whose window is already gone is made current on no surface, so its blocks are still freed in it
    // and none is left behind for a later context that happens to get the same handle.
    const bool current = WindowGone() ? GLPlatform::MakeCurrent(nullptr, m_context) : MakeCurrent();
    if (current)
        GLRCLocalStorage::OnGLContextDestroyed(m_context);
    if (previousContext && previousContext != m_context)
        GLPlatform::MakeCurrent(previousSurface, previousContext);
    else
        GLPlatform::MakeCurrent(nullptr, nullptr);
    SetGenericPixelFormat(false);
    eglDestroyContext(m_display, m_context);
    eglDestroySurface(m_display, m_surface);
    std::lock_guard<std::mutex> guard(DisplayLock());
    WindowContextDisplays().erase(m_context);
}

bool GLContext::MakeCurrent() const
{
    // The surface of a window that is gone has nothing left to draw into.
    if (WindowGone())
        return false;
    return m_context && GLPlatform::MakeCurrent(m_surface, m_context);
}

void GLContext::DoneCurrent()
{
    GLPlatform::MakeCurrent(nullptr, nullptr);
}

bool GLContext::SwapBuffers() const
{
    if (!m_isWindow || WindowGone())
        return false;
    return eglSwapBuffers(m_display, m_surface) == EGL_TRUE;
}

QSize GLContext::SurfaceSize() const
{
    if (!m_isWindow)
        return m_context ? m_pbufferSize : QSize();
    if (!m_window)
        return {};
    return m_window->size() * m_window->devicePixelRatio();
}

void GLContext::SetGenericPixelFormat(bool generic)
{
    std::lock_guard<std::mutex> guard(GenericLock());
    if (generic)
        GenericContexts().insert(m_context);
    else
        GenericContexts().erase(m_context);
}

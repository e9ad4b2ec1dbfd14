#include "qorcore/graphics/GLPlatform.h"

#include "qorcore/graphics/GLRCLocalStorage.h"

#include <GL/glew.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <mutex>
#include <set>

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
    const EGLDisplay d = EglDisplay();
    if (d == EGL_NO_DISPLAY)
        return false;
    if (!context)
        return eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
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
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                       EGL_DEPTH_SIZE, 24, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(d, configAttributes, &config, 1, &count) || count < 1)
        return;
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width > 0 ? width : 1, EGL_HEIGHT, height > 0 ? height : 1,
                                        EGL_NONE};
    const EGLSurface surface = eglCreatePbufferSurface(d, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE)
        return;
    const EGLContext context = eglCreateContext(d, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) {
        eglDestroySurface(d, surface);
        return;
    }
    m_surface = surface;
    m_context = context;
}

GLContext::~GLContext()
{
    if (!m_context)
        return;
    const HGLRC previousContext = GLPlatform::CurrentContext();
    const HDC previousSurface = GLPlatform::CurrentSurface();
    if (MakeCurrent())
        GLRCLocalStorage::OnGLContextDestroyed(m_context);
    if (previousContext && previousContext != m_context)
        GLPlatform::MakeCurrent(previousSurface, previousContext);
    else
        GLPlatform::MakeCurrent(nullptr, nullptr);
    SetGenericPixelFormat(false);
    eglDestroyContext(EglDisplay(), m_context);
    eglDestroySurface(EglDisplay(), m_surface);
}

bool GLContext::MakeCurrent() const
{
    return m_context && GLPlatform::MakeCurrent(m_surface, m_context);
}

void GLContext::DoneCurrent()
{
    GLPlatform::MakeCurrent(nullptr, nullptr);
}

void GLContext::SetGenericPixelFormat(bool generic)
{
    std::lock_guard<std::mutex> guard(GenericLock());
    if (generic)
        GenericContexts().insert(m_context);
    else
        GenericContexts().erase(m_context);
}

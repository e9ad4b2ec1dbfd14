// Draws through real OpenGL: an off-screen context on EGL without any display (Mesa's surfaceless platform),
// rendering into a framebuffer object that is read back. Machines without such a context skip the test.
#include "geodane/PolygonOutput.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Sets up EGL, a context and a framebuffer step by step in the constructor. The first step that
// fails records its reason and returns, so afterwards either Ready() is true or Problem() says why
// not. While the object lives, its context is current and its framebuffer bound, and plain GL
// calls draw into it.
class OffscreenContext
{
public:
    // Width and height in pixels. With the 16 units the test maps onto it, one unit is 4 pixels.
    static constexpr int kSize = 64;

    OffscreenContext()
    {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) {
            m_problem = "no eglGetPlatformDisplayEXT";
            return;
        }
        m_display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (m_display == EGL_NO_DISPLAY || !eglInitialize(m_display, nullptr, nullptr)) {
            m_problem = "no surfaceless EGL display";
            // Back to "no display", because the destructor takes any other value for an
            // initialized display and would terminate it.
            m_display = EGL_NO_DISPLAY;
            return;
        }
        // The surface type has to be named: left out, it defaults to window surfaces, which a
        // platform without windows cannot offer.
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                           EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // The API must be bound before the context is created, since EGL would otherwise make one
        // for OpenGL ES. The count is checked as well because eglChooseConfig also succeeds when
        // nothing matches.
        if (!eglBindAPI(EGL_OPENGL_API) || !eglChooseConfig(m_display, configAttributes, &config, 1, &count) ||
            count < 1) {
            m_problem = "no desktop OpenGL configuration";
            return;
        }
        m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, nullptr);
        // Without a surface there is no default framebuffer to draw into, hence the framebuffer
        // object built below.
        if (m_context == EGL_NO_CONTEXT || !eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context)) {
            m_problem = "no current context without a surface";
            return;
        }
        auto genFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(eglGetProcAddress("glGenFramebuffers"));
        auto bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(eglGetProcAddress("glBindFramebuffer"));
        auto genRenderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(eglGetProcAddress("glGenRenderbuffers"));
        auto bindRenderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(eglGetProcAddress("glBindRenderbuffer"));
        auto storage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(eglGetProcAddress("glRenderbufferStorage"));
        auto attach =
            reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(eglGetProcAddress("glFramebufferRenderbuffer"));
        auto status =
            reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(eglGetProcAddress("glCheckFramebufferStatus"));
        if (!genFramebuffers || !bindFramebuffer || !genRenderbuffers || !bindRenderbuffer || !storage || !attach ||
            !status) {
            m_problem = "no framebuffer objects";
            return;
        }
        // The names are not kept: both objects go away together with the context.
        GLuint framebuffer = 0, renderbuffer = 0;
        genFramebuffers(1, &framebuffer);
        bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        genRenderbuffers(1, &renderbuffer);
        bindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        // Eight bits per channel, so full white reads back as exactly 255.
        storage(GL_RENDERBUFFER, GL_RGBA8, kSize, kSize);
        attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        if (status(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            m_problem = "framebuffer incomplete";
            return;
        }
        m_ready = true;
    }
    ~OffscreenContext()
    {
        if (m_display == EGL_NO_DISPLAY)
            return;
        // The context is released first, because EGL puts off destroying one that is still
        // current. The display goes last, as the calls before it need it.
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_context != EGL_NO_CONTEXT)
            eglDestroyContext(m_display, m_context);
        eglTerminate(m_display);
    }
    // A copy would destroy the same context and terminate the same display a second time.
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    bool Ready() const { return m_ready; }
    const std::string& Problem() const { return m_problem; }

    // The red value at pixel (x, y), counted from the bottom left.
    static int Red(int x, int y)
    {
        // Starts at zero, so a failed read gives 0 and not a random value.
        std::array<unsigned char, 4> rgba{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba[0];
    }

private:
    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLContext m_context = EGL_NO_CONTEXT;
    bool m_ready = false;
    std::string m_problem;
};

} // namespace

TEST(PolygonDrawingTest, HoleStaysClearOnScreen)
{
    OffscreenContext context;
    if (!context.Ready())
        GTEST_SKIP() << "no off-screen OpenGL here: " << context.Problem();

    // Needed here: a context made current without a surface starts with an empty viewport, and
    // nothing would be drawn.
    glViewport(0, 0, OffscreenContext::kSize, OffscreenContext::kSize);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 16, 0, 16, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // White on black, so the red channel alone tells whether a pixel was covered. The triangle
    // further down uses this colour too.
    glColor3f(1, 1, 1);

    // A 16 x 16 square filling the view with an 8 x 8 hole in its middle; the hole's contour runs clockwise.
    const std::vector<IwVector3d> vertices{{0, 0, 0}, {16, 0, 0}, {16, 16, 0}, {0, 16, 0},
                                           {4, 4, 0}, {4, 12, 0}, {12, 12, 0}, {12, 4, 0}};
    // The contours lie one after the other in vertices: the first four are the square, the next
    // four the hole.
    const unsigned counts[] = {4, 4};
    Qorgfx_OutputHolyPolygon(2, counts, vertices.data(), nullptr, nullptr);
    glFinish();
    // Also catches errors left by the set-up calls above, since GL keeps an error until it is
    // asked for.
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // The hole spans pixels 16 to 47 both ways. The centre of pixel (32, 32) is at 8.125 units,
    // well inside it; pixel (8, 8) is at 2.125, on the ring, and (56, 32) lies to the right of the
    // hole.
    EXPECT_EQ(OffscreenContext::Red(32, 32), 0) << "inside the hole";
    EXPECT_EQ(OffscreenContext::Red(8, 8), 255) << "on the ring";
    EXPECT_EQ(OffscreenContext::Red(56, 32), 255) << "on the ring";

    // A triangle drawn directly, over the hole.
    glClear(GL_COLOR_BUFFER_BIT);
    // In pixels (24, 24), (40, 24) and (32, 40), entirely within the former hole, so (32, 28)
    // falls inside the triangle.
    const std::vector<IwVector3d> triangle{{6, 6, 0}, {10, 6, 0}, {8, 10, 0}};
    Qorgfx_OutputPolygons(QOR_PRIMITIVE_TRIANGLE, 3, triangle.data(), nullptr, nullptr);
    glFinish();
    EXPECT_EQ(OffscreenContext::Red(32, 28), 255);
    // White in the first drawing, so this shows that the ring was cleared and that the triangle
    // does not spill over.
    EXPECT_EQ(OffscreenContext::Red(8, 8), 0);
}

// Contexts drawing into a window (these need an X server: xvfb-run with QT_QPA_PLATFORM=xcb) and the guard that
// makes a context current for a scope.
#include "qorcore/graphics/CGLFont.h"
#include "qorcore/graphics/GLContextSetRestore.h"
#include "qorcore/graphics/GLPlatform.h"
#include "qorcore/graphics/GLRCLocalStorage.h"
#include "qorcore/graphics/OpenGL.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace {

bool OnX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// A window that only OpenGL draws into: Qt's own painting stays out of it.
class GLWindow : public QWidget
{
public:
    GLWindow()
    {
        setAttribute(Qt::WA_PaintOnScreen);
        setAttribute(Qt::WA_NoSystemBackground);
        resize(160, 120);
    }
    QPaintEngine* paintEngine() const override { return nullptr; }
};

// The back buffer as an image whose top row is the window's top row.
QImage ReadBack(QSize size)
{
    QImage image(size, QImage::Format_RGBA8888);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    return image.mirrored().convertToFormat(QImage::Format_RGB32);
}

// A pixel projection with y up, cleared to the colour.
void BeginPixels(QSize size, float r, float g, float b)
{
    glViewport(0, 0, size.width(), size.height());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, size.width(), 0, size.height(), -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Window coordinates (y down) of a point given with y up.
QPoint Down(QSize size, int x, int y)
{
    return QPoint(x, size.height() - 1 - y);
}

class GLWindowContextX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!OnX11())
            GTEST_SKIP() << "needs an X display (xvfb-run with QT_QPA_PLATFORM=xcb)";
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        m_context = std::make_unique<GLContext>(&m_window);
        ASSERT_TRUE(m_context->IsValid());
        ASSERT_TRUE(m_context->MakeCurrent());
        OpenGL::Init();
    }
    void TearDown() override { m_context.reset(); }

    GLWindow m_window;
    std::unique_ptr<GLContext> m_context;
};

} // namespace

TEST_F(GLWindowContextX11, DrawsATriangleSwapsItIntoTheWindowAndFollowsAResize)
{
    EXPECT_TRUE(m_context->IsWindowContext());
    EXPECT_EQ(GLPlatform::CurrentContext(), m_context->Context());
    EXPECT_EQ(GLPlatform::CurrentSurface(), m_context->Surface());
    const QSize size = m_context->SurfaceSize();
    ASSERT_EQ(size, m_window.size() * m_window.devicePixelRatio());

    // Blue ground; a red right triangle with its legs on x = 20 and y = 20 and its hypotenuse from (140, 20) to
    // (20, 100), so a point is inside when (x - 20) / 120 + (y - 20) / 80 < 1.
    BeginPixels(size, 0, 0, 1);
    glColor3f(1, 0, 0);
    glBegin(GL_TRIANGLES);
    glVertex2i(20, 20);
    glVertex2i(140, 20);
    glVertex2i(20, 100);
    glEnd();
    glFinish();
    const QImage drawn = ReadBack(size);
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    struct Probe
    {
        int x, y;
        QRgb colour;
    };
    const Probe probes[] = { { 30, 30, red },  { 60, 40, red },   { 130, 22, red },  { 22, 95, red },
                             { 10, 10, blue }, { 100, 80, blue }, { 150, 50, blue }, { 30, 110, blue } };
    for (const Probe& p : probes)
        EXPECT_EQ(drawn.pixel(Down(size, p.x, p.y)), p.colour) << p.x << "," << p.y;

    // The swap shows it on the screen.
    ASSERT_TRUE(m_context->SwapBuffers());
    const QImage shown = m_window.windowHandle()->screen()->grabWindow(m_window.winId()).toImage();
    ASSERT_EQ(shown.size(), size);
    for (const Probe& p : probes)
        EXPECT_EQ(shown.pixel(Down(size, p.x, p.y)) & 0xFFFFFF, p.colour & 0xFFFFFF) << p.x << "," << p.y;

    // After the swap, the window made larger is drawn whole at its new size.
    m_window.resize(220, 170);
    const QSize larger = m_context->SurfaceSize();
    ASSERT_EQ(larger, QSize(220, 170) * m_window.devicePixelRatio());
    ASSERT_TRUE(m_context->MakeCurrent());
    BeginPixels(larger, 0, 1, 0);
    glFinish();
    const QImage cleared = ReadBack(larger);
    EXPECT_EQ(cleared.pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(cleared.pixel(larger.width() - 1, larger.height() - 1), qRgb(0, 255, 0));
    EXPECT_TRUE(m_context->SwapBuffers());
}

TEST_F(GLWindowContextX11, OutlineTextTakesTheWindowAsItsReferenceDevice)
{
    CGLDC dc;
    dc.SetReferenceDC(&m_window);
    LOGFONT lf;
    lf.lfHeight = -24;
    lf.lfWeight = FW_NORMAL;
    lf.lfFaceName = QStringLiteral("DejaVu Sans");
    const GdiFont font(lf);
    dc.SelectObject(&font);
    ASSERT_NE(dc.SelectedFont(), nullptr);
    const QSize size = m_context->SurfaceSize();
    BeginPixels(size, 0, 0, 0);
    {
        CGLDCFrameHandler frame(QRect(QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1)));
        EXPECT_EQ(dc.TextOutW(10, 40, QStringLiteral("HI")), 1);
    }
    glFinish();
    const QImage image = ReadBack(size);
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qRed(image.pixel(x, y)) > 100)
                ink |= QRect(x, y, 1, 1);
    ASSERT_FALSE(ink.isNull());
    EXPECT_GE(ink.left(), 10);
    EXPECT_NEAR(ink.bottom(), 39, 1); // the glyphs stand on y = 40, y running down
    // The glyphs were built in this context's own storage.
    CGLFontCharInfo h;
    ASSERT_EQ(dc.SelectedFont()->FetchCharInfo(u'H', h), 1);
    EXPECT_NE(h.displayList, 0u);
    EXPECT_EQ(glIsList(h.displayList), GL_TRUE);
}

TEST(GLWindowContext, WithoutAWindowSystemIsInvalidAndPbufferContextsRemain)
{
    if (OnX11())
        GTEST_SKIP() << "there is a window system here";
    QWidget window;
    GLContext onWindow(&window);
    EXPECT_FALSE(onWindow.IsValid());
    EXPECT_FALSE(onWindow.MakeCurrent());
    EXPECT_FALSE(onWindow.SwapBuffers());
    EXPECT_FALSE(GLContext(static_cast<QWidget*>(nullptr)).IsValid());

    GLContext pbuffer(8, 6);
    ASSERT_TRUE(pbuffer.IsValid());
    EXPECT_TRUE(pbuffer.MakeCurrent());
    EXPECT_FALSE(pbuffer.IsWindowContext());
    EXPECT_FALSE(pbuffer.SwapBuffers());
    EXPECT_EQ(pbuffer.SurfaceSize(), QSize(8, 6));
    GLContext::DoneCurrent();
}

TEST(GLContextSetRestore, SwitchesForTheScopeAndPutsThePreviousPairBack)
{
    GLContext a, b;
    ASSERT_TRUE(a.IsValid());
    ASSERT_TRUE(b.IsValid());
    const auto current = [](const GLContext* c) {
        return GLPlatform::CurrentContext() == (c ? c->Context() : nullptr)
               && GLPlatform::CurrentSurface() == (c ? c->Surface() : nullptr);
    };

    // None current: the given pair is current in the scope and none after.
    GLContext::DoneCurrent();
    {
        GLContextSetRestore guard(a.Context(), a.Surface());
        EXPECT_TRUE(current(&a));
    }
    EXPECT_TRUE(current(nullptr));

    // Another pair current: it comes back.
    ASSERT_TRUE(a.MakeCurrent());
    {
        GLContextSetRestore guard(b.Context(), b.Surface());
        EXPECT_TRUE(current(&b));
    }
    EXPECT_TRUE(current(&a));

    // A null context leaves none current for the scope.
    {
        GLContextSetRestore guard(nullptr, nullptr);
        EXPECT_TRUE(current(nullptr));
    }
    EXPECT_TRUE(current(&a));

    // The pair already current is no switch, neither when built nor when destroyed: a change made in the scope
    // outlives it.
    {
        GLContextSetRestore guard(a.Context(), a.Surface());
        EXPECT_TRUE(current(&a));
        ASSERT_TRUE(b.MakeCurrent());
    }
    EXPECT_TRUE(current(&b));
    GLContext::DoneCurrent();
}

TEST_F(GLWindowContextX11, ScopedSwitchesCrossBetweenWindowAndPbufferContexts)
{
    GLContext pbuffer;
    ASSERT_TRUE(pbuffer.IsValid());
    {
        GLContextSetRestore guard(pbuffer.Context(), pbuffer.Surface());
        EXPECT_EQ(GLPlatform::CurrentContext(), pbuffer.Context());
        EXPECT_EQ(GLPlatform::CurrentSurface(), pbuffer.Surface());
    }
    EXPECT_EQ(GLPlatform::CurrentContext(), m_context->Context());
    EXPECT_EQ(GLPlatform::CurrentSurface(), m_context->Surface());
    // The window context draws again after coming back.
    const QSize size = m_context->SurfaceSize();
    BeginPixels(size, 1, 1, 0);
    glFinish();
    EXPECT_EQ(ReadBack(size).pixel(5, 5), qRgb(255, 255, 0));
}

namespace {

class LiveBlock : public GLRCLocalStorageBlock
{
    DECLARE_DYNCREATE(LiveBlock)
public:
    LiveBlock() { ++live; }
    ~LiveBlock() override { --live; }
    static int live;
};
int LiveBlock::live = 0;
IMPLEMENT_DYNCREATE(LiveBlock, GLRCLocalStorageBlock)

} // namespace

TEST_F(GLWindowContextX11, AContextOutlivingItsWindowStillFreesItsBlocks)
{
    GLRCLocalStorage storage(RUNTIME_CLASS(LiveBlock));
    auto window = std::make_unique<GLWindow>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto context = std::make_unique<GLContext>(window.get());
    ASSERT_TRUE(context->MakeCurrent());
    const int before = LiveBlock::live;
    EXPECT_EQ(storage.Get()->m_hglrc, context->Context());
    EXPECT_EQ(LiveBlock::live, before + 1);
    ASSERT_TRUE(m_context->MakeCurrent());

    window.reset();
    EXPECT_FALSE(context->MakeCurrent());
    EXPECT_FALSE(context->SwapBuffers());
    EXPECT_TRUE(context->SurfaceSize().isEmpty());
    context.reset();
    EXPECT_EQ(LiveBlock::live, before);
    // The context that was current stays current.
    EXPECT_EQ(GLPlatform::CurrentContext(), m_context->Context());
}

/*
 * Checks the OpenGL groundwork against a real context: storage blocks kept per context, the OpenGL
 * wrapper's caches of colour and material, the state saver and the off-screen frame buffer. The
 * GLTest fixture makes a fresh context current and calls OpenGL::Init before each of its tests;
 * the matrix test does without one. Calls through OpenGL:: go by way of the caches, while plain gl
 * calls bypass them, so the tests use plain calls to change state unnoticed or to read what OpenGL
 * really holds.
 */
#include "GLTestSupport.h"

#include "qorcore/graphics/GLRCLocalStorage.h"
#include "qorcore/graphics/GLStateSaver.h"
#include "qorcore/math/Transform.h"

#include <QPainter>

namespace {

// Counts its living instances, so a test can see when the storage creates and frees blocks. The
// storage is given only the runtime class, so the block must be creatable without arguments.
class CountedBlock : public GLRCLocalStorageBlock
{
    DECLARE_DYNCREATE(CountedBlock)
public:
    CountedBlock() { ++live; }
    ~CountedBlock() override { --live; }
    static int live;
};
int CountedBlock::live = 0;
IMPLEMENT_DYNCREATE(CountedBlock, GLRCLocalStorageBlock)

} // namespace

TEST_F(GLTest, StorageKeepsOneBlockPerContextAndFreesItWithTheContext)
{
    GLRCLocalStorage storage(RUNTIME_CLASS(CountedBlock));
    // Taken after the storage is built, so later differences count only the blocks made for
    // contexts.
    const int before = CountedBlock::live; // the default block
    GLRCLocalStorageBlock* first = storage.Get();
    EXPECT_EQ(storage.Get(), first);
    EXPECT_EQ(first->m_hglrc, m_context->Context());
    EXPECT_EQ(CountedBlock::live, before + 1);

    {
        GLContext other;
        ASSERT_TRUE(other.MakeCurrent());
        GLRCLocalStorageBlock* second = storage.Get();
        EXPECT_NE(second, first);
        EXPECT_EQ(second->m_hglrc, other.Context());
        // Reporting a context that is not current changes nothing.
        GLRCLocalStorage::OnGLContextDestroyed(m_context->Context());
        EXPECT_EQ(CountedBlock::live, before + 2);
    }
    // The other context reported its end while it was current: its block went with it, ours stayed.
    EXPECT_EQ(CountedBlock::live, before + 1);

    // With no context current, Get falls back to a block whose m_hglrc is null. The first
    // context's block survives this and is found again once that context is current.
    GLContext::DoneCurrent();
    GLRCLocalStorageBlock* withoutContext = storage.Get();
    EXPECT_NE(withoutContext, first);
    EXPECT_EQ(withoutContext->m_hglrc, nullptr);
    ASSERT_TRUE(m_context->MakeCurrent());
    EXPECT_EQ(storage.Get(), first);
}

TEST_F(GLTest, MaterialCacheSendsOnlyChangedValues)
{
    const float red[4] = {1, 0, 0, 1};
    // Only differences from this starting count are compared, so earlier sends do not matter.
    const unsigned long start = OpenGL::SentCount();
    OpenGL::glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, red);
    OpenGL::glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, red);
    EXPECT_EQ(OpenGL::SentCount(), start + 1);
    // Ambient-and-diffuse counts as sent only when ambient matches as well.
    OpenGL::glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, red);
    // Not sent: the call before it set both faces, and the front is one of them. That earlier call
    // was sent because only diffuse was known to be red, which makes two sends so far.
    OpenGL::glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, red);
    EXPECT_EQ(OpenGL::SentCount(), start + 2);
    // Shininess is one value: what follows it does not count.
    const float shiny1[4] = {50, 1, 2, 3};
    const float shiny2[4] = {50, 9, 9, 9};
    OpenGL::glMaterialfv(GL_BACK, GL_SHININESS, shiny1);
    OpenGL::glMaterialfv(GL_BACK, GL_SHININESS, shiny2);
    EXPECT_EQ(OpenGL::SentCount(), start + 3);
    float read[4] = {};
    // A plain read shows that the ambient value reached OpenGL; its default of 0.2 would fail
    // here.
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, read);
    EXPECT_FLOAT_EQ(read[0], 1.0f);
}

TEST_F(GLTest, ColourCacheAnswersUntilInitThenAsksOpenGL)
{
    OpenGL::glColor3f(0, 1, 0);
    glColor4f(0, 0, 1, 1); // behind the cache's back
    float colour[4] = {};
    // The cache still answers green although OpenGL now holds blue. After Init the cached colour
    // no longer counts, and the same query returns blue.
    OpenGL::glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[1], 1.0f);
    OpenGL::Init();
    OpenGL::glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[1], 0.0f);
    EXPECT_FLOAT_EQ(colour[2], 1.0f);
}

TEST_F(GLTest, CachesStartAfreshInAnotherContext)
{
    const float green[4] = {0, 1, 0, 1};
    OpenGL::glColor4fv(green);
    OpenGL::glMaterialfv(GL_FRONT, GL_EMISSION, green);
    GLContext other;
    ASSERT_TRUE(other.MakeCurrent());
    // These repeat the values last sent in the first context. Were the caches carried over, both
    // calls would be skipped and the new context would keep its defaults.
    OpenGL::glColor4fv(green);
    OpenGL::glMaterialfv(GL_FRONT, GL_EMISSION, green);
    float colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    float emission[4] = {};
    glGetMaterialfv(GL_FRONT, GL_EMISSION, emission);
    // Red is the telling component: the default colour is white, so green alone would read 1 even
    // if nothing had been sent.
    EXPECT_FLOAT_EQ(colour[0], 0.0f);
    EXPECT_FLOAT_EQ(colour[1], 1.0f);
    EXPECT_FLOAT_EQ(emission[1], 1.0f);
}

TEST(OpenGLMatrix, TransformBecomesColumnMajor)
{
    Transform t;
    t.SetIdentity();
    t.SetTranslation(Vector(1, 2, 3));
    double m[16];
    OpenGL::GetGLMatrixFromTransform(t, m);
    EXPECT_EQ(m[12], 1);
    EXPECT_EQ(m[13], 2);
    EXPECT_EQ(m[14], 3);
    // In a row-major layout the x translation of 1 would stand here instead of in m[12].
    EXPECT_EQ(m[3], 0);
    EXPECT_EQ(m[0], 1);
    EXPECT_EQ(m[15], 1);
}

TEST_F(GLTest, StateSaverRestoresWhatItSaved)
{
    const float blue[4] = {0, 0, 1, 1};
    const float diffuse[4] = {0.25f, 0.5f, 0.75f, 1};
    OpenGL::glColor4fv(blue);
    OpenGL::glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glLineWidth(3);
    glEnable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glTranslatef(5, 0, 0);
    glMatrixMode(GL_MODELVIEW);
    {
        // Saves on construction and restores at the end of the scope. Everything set above is
        // changed in between, partly through the wrapper and partly by plain calls.
        GLStateSaver saver;
        OpenGL::glColor3f(1, 0, 0);
        const float other[4] = {1, 1, 1, 1};
        OpenGL::glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, other);
        glLineWidth(7);
        glDisable(GL_BLEND);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Leaves a third matrix mode behind, so the restore must bring back both the projection
        // matrix and the modelview mode that was current before.
        glMatrixMode(GL_TEXTURE);
    }
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    float colour[4], material[4], width = 0, projection[16];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, material);
    glGetFloatv(GL_LINE_WIDTH, &width);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_FLOAT_EQ(colour[2], 1.0f);
    EXPECT_FLOAT_EQ(colour[0], 0.0f);
    EXPECT_FLOAT_EQ(material[1], 0.5f);
    EXPECT_FLOAT_EQ(width, 3.0f);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    // Element 12 is the x translation: 5 from before the scope, where the identity loaded inside
    // it would give 0.
    EXPECT_FLOAT_EQ(projection[12], 5.0f);
    // The cache agrees with OpenGL after the restore: the next red really is sent.
    OpenGL::glColor3f(1, 0, 0);
    // Had the cache kept the red set inside the scope, the last call would have been skipped and
    // the restored blue, with red at 0, would be read here.
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 1.0f);
}

TEST_F(GLTest, FrameBufferRendersOffScreenAndReusesItsBuffers)
{
    GLFrameBufferObject fbo;
    // An empty size is refused, and with nothing rendered there is no image to hand out.
    EXPECT_EQ(fbo.Begin(0, 10), 0);
    EXPECT_EQ(fbo.PrepareDIB(), nullptr);
    ASSERT_EQ(fbo.Begin(8, 4), 1);
    const unsigned colour = fbo.ColorBuffer();
    const unsigned depth = fbo.DepthBuffer();
    // Beginning again at the same size keeps both buffers instead of making new ones.
    ASSERT_EQ(fbo.Begin(8, 4), 1);
    EXPECT_EQ(fbo.ColorBuffer(), colour);
    EXPECT_EQ(fbo.DepthBuffer(), depth);

    glViewport(0, 0, 8, 4);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 8, 0, 4, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1, 0, 0);
    glRecti(0, 3, 2, 4); // the top-left corner
    ASSERT_EQ(fbo.End(), 1);
    const QImage* image = fbo.PrepareDIB();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->size(), QSize(8, 4));
    // OpenGL's y runs up and the image's runs down, so the rectangle at y 3 to 4 lands in row 0,
    // pixels 0 and 1. Unflipped rows would put red at (0, 3).
    EXPECT_EQ(image->pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image->pixel(1, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image->pixel(2, 0), qRgb(0, 0, 255));
    EXPECT_EQ(image->pixel(0, 3), qRgb(0, 0, 255));

    QImage target(16, 16, QImage::Format_ARGB32);
    target.fill(Qt::white);
    {
        QPainter painter(&target);
        // With -1 for both arguments the image is drawn at its own 8 by 4 size from the origin:
        // (7, 3) is its last pixel and (8, 4) lies just outside.
        fbo.StretchDIBits(painter, -1, -1);
    }
    EXPECT_EQ(target.pixel(7, 3), qRgb(0, 0, 255));
    EXPECT_EQ(target.pixel(8, 4), qRgb(255, 255, 255));
}

TEST_F(GLTest, GenericPixelFormatHasNoFrameBuffers)
{
    m_context->SetGenericPixelFormat(true);
    GLFrameBufferObject fbo;
    EXPECT_EQ(GLFrameBufferObject::IsAvailable(), 0);
    EXPECT_EQ(fbo.Begin(4, 4), 0);
    // The answer follows the flag of the context each time and is not remembered from the first
    // query.
    m_context->SetGenericPixelFormat(false);
    EXPECT_EQ(GLFrameBufferObject::IsAvailable(), 1);
}

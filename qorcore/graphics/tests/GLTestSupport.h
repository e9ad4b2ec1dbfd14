#pragma once
// An OpenGL context current for each test and an off-screen frame with a pixel projection (y up, origin at the
// bottom-left), read back as an image whose top row is the window's top row.
#include "qorcore/graphics/GLFrameBufferObject.h"
#include "qorcore/graphics/GLPlatform.h"
#include "qorcore/graphics/OpenGL.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include <functional>
#include <memory>

class GLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_context = std::make_unique<GLContext>();
        ASSERT_TRUE(m_context->IsValid());
        ASSERT_TRUE(m_context->MakeCurrent());
        OpenGL::Init();
    }
    void TearDown() override
    {
        m_frame.reset();
        m_context.reset();
    }

    void BeginFrame(int width, int height)
    {
        m_frame = std::make_unique<GLFrameBufferObject>();
        ASSERT_EQ(m_frame->Begin(width, height), 1);
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, width, 0, height, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    QImage EndFrame()
    {
        EXPECT_EQ(m_frame->End(), 1);
        const QImage* image = m_frame->PrepareDIB();
        return image ? image->copy() : QImage();
    }

    // The bounding box of the pixels that pass the test (null when none does).
    static QRect Ink(const QImage& image, const std::function<bool(QRgb)>& test)
    {
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (test(image.pixel(x, y)))
                    box |= QRect(x, y, 1, 1);
        return box;
    }
    static bool Lit(QRgb p) { return qRed(p) > 100 || qGreen(p) > 100 || qBlue(p) > 100; }

    std::unique_ptr<GLContext> m_context;
    std::unique_ptr<GLFrameBufferObject> m_frame;
};

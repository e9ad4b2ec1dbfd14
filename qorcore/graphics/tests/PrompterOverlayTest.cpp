/*
 * Draws the cursor prompt into a GL frame and examines it, once by its pixels on black and once as
 * a picture shown in a label window. The dialog font name in QorLang is global, so both tests save
 * it, set a known face before drawing and restore it once the frame has been read.
 */
#include "GLTestSupport.h"
#include "WindowShot.h"

#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/graphics/RenderContext2D.h"
#include "qorcore/ui/CursorPrompter.h"

#include <QLabel>
#include <QPixmap>
#include <QWidget>

TEST_F(GLTest, CursorPrompterDrawsAYellowBoxWithBlackTextThroughTheRenderContext)
{
    const QString savedFace = QorLang.dlgFontName;
    QorLang.dlgFontName = QStringLiteral("DejaVu Sans");
    QWidget view;
    view.resize(200, 100);
    RenderContext2D rc(QRect(QPoint(0, 0), QPoint(200, 100)));
    BeginFrame(200, 100);
    // The cursor is not over the view (nothing is shown), so the prompt goes to the top-left corner.
    EXPECT_EQ(CursorPrompter().DrawPrompt(QStringLiteral("Pick"), QPoint(120, 60), view, rc, 0x0000FF), 1);
    const QImage image = EndFrame();
    QorLang.dlgFontName = savedFace;
    // The match is exact, so pixels where the text blends into the yellow drop out. The rectangle
    // around the rest still spans the box.
    const QRect yellow = Ink(image, [](QRgb p) { return p == qRgb(255, 255, 128); });
    ASSERT_FALSE(yellow.isNull());
    EXPECT_NEAR(yellow.left(), 6, 1);
    EXPECT_NEAR(yellow.top(), 6, 1);
    // Cropping to the box first is essential: the frame around it is black too and would pass for
    // text.
    const QRect dark = Ink(image.copy(yellow), [](QRgb p) { return qRed(p) < 100 && qGreen(p) < 100; });
    EXPECT_FALSE(dark.isNull()); // the text
    // This point lies right of and below (120, 60), the position passed in, so a box placed there
    // instead of in the corner could show up here.
    EXPECT_EQ(image.pixel(150, 80), qRgb(0, 0, 0));
}

TEST_F(GLTest, CursorPrompterScreenshotOverAView)
{
    const QString savedFace = QorLang.dlgFontName;
    QorLang.dlgFontName = QStringLiteral("DejaVu Sans");
    QWidget view;
    view.resize(320, 160);
    RenderContext2D rc(QRect(QPoint(0, 0), QPoint(320, 160)));
    BeginFrame(320, 160);
    // glClearColor merely stores the colour and glClear paints it. Both must precede the prompt,
    // or they would wipe it out.
    glClearColor(0.25f, 0.3f, 0.4f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(CursorPrompter().DrawPrompt(QStringLiteral("Pick the first point of the base frame, then the second"),
                                          QPoint(160, 80), view, rc, 0x0000FF),
              1);
    const QImage image = EndFrame();
    QorLang.dlgFontName = savedFace;

    QLabel window;
    window.setPixmap(QPixmap::fromImage(image));
    window.adjustSize();
    const QImage picture = windowshot::Take(window, QStringLiteral("cursor-prompter"));
    EXPECT_TRUE(windowshot::LooksLikeWindow(picture, window));
}

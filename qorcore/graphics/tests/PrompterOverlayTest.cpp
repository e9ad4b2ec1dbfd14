#include "GLTestSupport.h"

#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/graphics/RenderContext2D.h"
#include "qorcore/ui/CursorPrompter.h"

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
    const QRect yellow = Ink(image, [](QRgb p) { return p == qRgb(255, 255, 128); });
    ASSERT_FALSE(yellow.isNull());
    EXPECT_NEAR(yellow.left(), 6, 1);
    EXPECT_NEAR(yellow.top(), 6, 1);
    const QRect dark = Ink(image.copy(yellow), [](QRgb p) { return qRed(p) < 100 && qGreen(p) < 100; });
    EXPECT_FALSE(dark.isNull()); // the text
    EXPECT_EQ(image.pixel(150, 80), qRgb(0, 0, 0));
}

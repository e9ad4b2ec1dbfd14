// Pictures of the "Color Key" dialog and its "Base Colors" dialog as a user sees them.
#include "WindowShot.h"
#include "qorcore/ui/ColorOb.h"
#include "qorcore/ui/DColorObDiag.h"

#include <gtest/gtest.h>

TEST(ColorKeyScreenshot, ColorKeyAndBaseColorsDialogs)
{
    ColorOb ob;
    ob.settings.rangeMethod = ColorObOpt::kTolerancedGraded;
    ob.settings.tolHigh = 0.1;
    ob.settings.tolLow = -0.1;
    for (double v : { -0.4, -0.05, 0.0, 0.2, 0.45 })
        ob.dataValues.Add(v);
    DColorObDiag dialog(&ob);
    const QImage key = windowshot::Take(dialog, QStringLiteral("color-key-dialog"));
    EXPECT_TRUE(windowshot::LooksLikeWindow(key, dialog));

    DBaseColors colours;
    const QImage base = windowshot::Take(colours, QStringLiteral("base-colors-dialog"));
    EXPECT_TRUE(windowshot::LooksLikeWindow(base, colours));
}

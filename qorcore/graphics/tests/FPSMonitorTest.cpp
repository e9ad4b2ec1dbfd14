#include "GLTestSupport.h"

#include "qorcore/graphics/FPSMonitor.h"
#include "qorcore/graphics/RenderContext2D.h"

namespace {

struct FakeClock
{
    double now = 1000.0;
    FPSMonitor::Clock Clock()
    {
        return [this] { return now; };
    }
};

} // namespace

TEST(FPSMonitorRate, FramesOfATwentiethOfASecondGiveTwentyAndLongFramesAreIgnored)
{
    FakeClock clock;
    FPSMonitor monitor(clock.Clock());
    RenderContext2D rc(QRect(QPoint(0, 0), QPoint(300, 200)));

    const FPSMonitor::Layout empty = monitor.MakeLayout(rc);
    EXPECT_EQ(empty.text, QStringLiteral("0 FPS"));
    EXPECT_TRUE(empty.bar.isNull());

    for (int i = 0; i < 30; ++i) {
        clock.now += 0.05;
        monitor.AddSample();
    }
    const FPSMonitor::Layout layout = monitor.MakeLayout(rc);
    EXPECT_NEAR(monitor.GetRate(), 20.0, 1e-9);
    EXPECT_EQ(layout.text, QStringLiteral("20 FPS"));
    // 30 samples of the 60 a 3-second window holds at 20 frames per second: half the bar.
    const int boxWidth = layout.box.right() - layout.box.left();
    // (0.05 s is not exact in binary, so the cut to whole pixels may land either side of the half.)
    EXPECT_NEAR(layout.barFill, boxWidth / 2.0, 1.0);
    EXPECT_EQ(layout.box.right(), 290);
    EXPECT_EQ(layout.box.top(), 10);
    EXPECT_EQ(layout.bar.top(), layout.box.bottom() + 1);
    EXPECT_EQ(layout.bar.bottom(), layout.box.bottom() + 6);

    clock.now += 5.0; // a stalled frame longer than the window is not a sample
    monitor.AddSample();
    EXPECT_EQ(monitor.ValidSampleCount(), 30);

    // The old samples have aged out; the slower new reading is smoothed towards its mean of 10.
    for (int i = 0; i < 30; ++i) {
        clock.now += 0.1;
        monitor.AddSample();
    }
    EXPECT_EQ(monitor.ValidSampleCount(), 30);
    monitor.MakeLayout(rc);
    EXPECT_NEAR(monitor.GetRate(), 0.8 * 20 + 0.2 * 10, 1e-9);

    // Samples older than the window drop out.
    clock.now += 10;
    EXPECT_EQ(monitor.MakeLayout(rc).text, QStringLiteral("0 FPS"));
    EXPECT_EQ(monitor.ValidSampleCount(), 0);
}

TEST_F(GLTest, FPSMonitorDrawsItsBoxInTheTopRightCorner)
{
    FakeClock clock;
    FPSMonitor monitor(clock.Clock());
    for (int i = 0; i < 10; ++i) {
        clock.now += 0.05;
        monitor.AddSample();
    }
    RenderContext2D rc(QRect(QPoint(0, 0), QPoint(200, 120)));
    BeginFrame(200, 120);
    monitor.Render(rc);
    const QImage image = EndFrame();
    const QRect white = Ink(image, [](QRgb p) { return p == qRgb(255, 255, 255); });
    ASSERT_FALSE(white.isNull());
    // Red frame from (left, 10) to (190, bottom); the bar hangs below it; nothing elsewhere.
    const QRect all = Ink(image, Lit);
    EXPECT_NEAR(all.right(), 190, 1);
    EXPECT_NEAR(all.top(), 10, 1);
    EXPECT_LT(all.left(), 150);
    EXPECT_LT(all.bottom(), 60);
    EXPECT_EQ(image.pixel(all.left() + 1, all.bottom() - 1), qRgb(255, 0, 0)); // the bar's red part
    // Red text inside the box.
    const QRect red =
        Ink(image.copy(white.adjusted(2, 2, -2, -8)), [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 100; });
    EXPECT_FALSE(red.isNull());
}

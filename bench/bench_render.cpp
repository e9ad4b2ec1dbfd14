// Frames per second of an off-screen overlay: 1,000 labels drawn with the texture font through the 2-D render
// context, each frame finished and read back.
#include "qorcore/graphics/GLFrameBufferObject.h"
#include "qorcore/graphics/GLPlatform.h"
#include "qorcore/graphics/RenderContext2D.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <QString>

static void BM_RenderThousandLabels(benchmark::State& state)
{
    constexpr int kWidth = 1024;
    constexpr int kHeight = 768;
    // Declared before the frame buffer and the render context, so it is destroyed after them and
    // outlives their use of OpenGL.
    GLContext context;
    if (!context.IsValid() || !context.MakeCurrent()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    GLFrameBufferObject frame;
    RenderContext2D rc(QRect(QPoint(0, 0), QPoint(kWidth, kHeight)));
    GLGDIFont* font = rc.GetCachedFont(QStringLiteral("DejaVu Sans"), 9);
    if (!font) {
        state.SkipWithError("no font");
        return;
    }
    rc.SetFont(font);
    QStringList labels;
    // The texts are built before the timed loop, so formatting costs no frame time; label 999
    // reads "P999 124.875".
    for (int i = 0; i < 1000; ++i)
        labels << QStringLiteral("P%1 %2").arg(i).arg(i * 0.125, 0, 'f', 3);
    for (auto _ : state) {
        if (!frame.Begin(kWidth, kHeight)) {
            state.SkipWithError("no frame buffer");
            return;
        }
        // Viewport and projection are set again for each frame after Begin, mapping one unit to
        // one pixel with the origin at the bottom left.
        glViewport(0, 0, kWidth, kHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, kWidth, 0, kHeight, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClear(GL_COLOR_BUFFER_BIT);
        // Ten columns 100 apart and a hundred rows 7 apart: label 999 starts at (900, 693), inside
        // the 1024 x 768 frame.
        for (int i = 0; i < labels.size(); ++i)
            rc.TextOutW((i % 10) * 100, (i / 10) * 7, labels.at(i));
        frame.End();
        benchmark::DoNotOptimize(frame.PrepareDIB());
    }
    // kIsRate divides the frame count by the elapsed time, which is wall time under UseRealTime.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderThousandLabels)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

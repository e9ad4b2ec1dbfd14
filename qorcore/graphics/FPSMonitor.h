#pragma once
// Measures how many frames per second a view draws and shows the figure with a fill bar in the view's top-right
// corner. Frame times come from a sample clock (monotonic seconds), which tests replace to run without a screen.
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class RenderContext2D;

class FPSMonitor
{
public:
    using Clock = std::function<double()>;

    // clock: monotonic seconds; the steady clock when empty.
    explicit FPSMonitor(Clock clock = Clock());
    virtual ~FPSMonitor() = default;

    // Once per drawn frame: times the frame since the previous call; frames not shorter than the window are
    // ignored.
    void AddSample();
    // Draws the box, the figure and the bar through the render context in the current OpenGL context.
    void Render(RenderContext2D& context);
    void SetSampleWindowSize(int seconds) { m_window = seconds; }

    struct Layout
    {
        QString text;
        QRect box;       // window coordinates, corner points
        QRect bar;       // empty without samples
        int barFill = 0; // red part of the bar, pixels
    };
    // Updates the smoothed rate and works out what Render draws.
    Layout MakeLayout(RenderContext2D& context);
    double GetRate() const { return m_rate; }
    int ValidSampleCount() const;

private:
    struct Sample
    {
        std::int64_t second = 0;
        double frameTime = 0;
        bool valid = false;
    };
    void ExpireSamples(std::int64_t now);
    std::int64_t NowSecond() const;

    Clock m_clock;
    double m_window = 3.0;
    double m_frameStart = 0;
    double m_rate = 0;
    std::vector<Sample> m_samples;
};

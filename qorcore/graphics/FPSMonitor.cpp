/*
 * Measures the time between successive calls of AddSample and draws the resulting frame rate as
 * text with a bar beneath it. Samples expire by age and their slots are reused. Render gets its
 * geometry from MakeLayout, which also updates the smoothed rate, so laying out changes state.
 * AddSample has to run once a frame for the figure to be a frame rate.
 */
#include "qorcore/graphics/FPSMonitor.h"

#include "qorcore/foundation/QorFormat.h"
#include "qorcore/graphics/GLStateSaver.h"
#include "qorcore/graphics/RenderContext2D.h"

#include <algorithm>
#include <chrono>
#include <cmath>

FPSMonitor::FPSMonitor(Clock clock) : m_clock(std::move(clock))
{
    // An empty clock is replaced by the steady one, which never runs backwards. Any clock passed
    // in must return seconds.
    if (!m_clock)
        m_clock = [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
    m_frameStart = m_clock();
}

std::int64_t FPSMonitor::NowSecond() const
{
    return std::int64_t(std::floor(m_clock()));
}

void FPSMonitor::ExpireSamples(std::int64_t now)
{
    // Ages are in whole seconds and the limit is inclusive: with a window of 5, a sample from
    // second 10 is valid through second 15.
    for (Sample& s : m_samples)
        if (double(now - s.second) > m_window)
            s.valid = false;
}

int FPSMonitor::ValidSampleCount() const
{
    return int(std::count_if(m_samples.begin(), m_samples.end(), [](const Sample& s) { return s.valid; }));
}

void FPSMonitor::AddSample()
{
    const double now = m_clock();
    const double elapsed = now - m_frameStart;
    // A frame as long as the window or longer, such as a pause, is not recorded, but timing still
    // restarts below.
    if (elapsed < m_window) {
        const std::int64_t second = std::int64_t(std::floor(now));
        ExpireSamples(second);
        auto free = std::find_if(m_samples.begin(), m_samples.end(), [](const Sample& s) { return !s.valid; });
        const Sample sample{second, elapsed, true};
        if (free != m_samples.end())
            *free = sample;
        else
            m_samples.push_back(sample);
    }
    m_frameStart = m_clock();
}

FPSMonitor::Layout FPSMonitor::MakeLayout(RenderContext2D& context)
{
    ExpireSamples(NowSecond());
    const int count = ValidSampleCount();
    double rate = 0;
    if (count > 0) {
        double sum = 0;
        // This averages rates, not times: frames of 0.01 and 0.03 seconds give about 67, not 50. A
        // frame time of 0 adds nothing to the sum but is still counted.
        for (const Sample& s : m_samples)
            if (s.valid)
                sum += s.frameTime > 0 ? 1.0 / s.frameTime : 0.0;
        const double mean = sum / count;
        // A previous rate of 60 and a mean of 100 give 68. Each call moves the rate another step.
        rate = m_rate > 0 ? 0.8 * m_rate + 0.2 * mean : mean;
        m_rate = rate;
    }
    Layout layout;
    layout.text = QorFormat(QStringLiteral("%d FPS"), int(std::lround(rate)));
    // Font and alignment come before the measuring, and Render draws its text relying on both.
    context.SetFont(context.GetFPSMonFont());
    context.SetTextAlign(RenderContext2D::kAlignRight | RenderContext2D::kAlignTop);
    const QSize extent = context.GetTextExtent(layout.text);
    const QRect& client = context.GetClientRect();
    const int t = client.top();
    const int r = client.right();
    // With a right edge of 800 and text 50 wide, the box spans 733 to 790; Render ends the text at
    // 786, inside it.
    layout.box = QRect(QPoint(r - extent.width() - 17, t + 10), QPoint(r - 10, t + extent.height() + 17));
    if (count > 0) {
        const int boxWidth = layout.box.right() - layout.box.left();
        layout.bar = QRect(QPoint(layout.box.left(), layout.box.bottom() + 1),
                           QPoint(layout.box.right(), layout.box.bottom() + 6));
        // With no rate yet the window cannot be filled faster than it is; show it full.
        const double fraction = rate > 0 ? std::min(1.0, count / (rate * m_window)) : 1.0;
        // At a rate of 60 and a window of 5, 300 samples fill the bar and 150 fill half.
        layout.barFill = int(boxWidth * fraction);
    }
    return layout;
}

void FPSMonitor::Render(RenderContext2D& context)
{
    GLStateSaver saved;
    const Layout layout = MakeLayout(context);
    const QRect& client = context.GetClientRect();
    context.SetBackgroundColor(0xFFFFFF);
    context.SetForegroundColor(255);
    context.Rect(layout.box, 1, 1, 0, QPoint());
    context.SetTextColor(255);
    context.TextOutW(client.right() - 14, client.top() + 14, layout.text);
    if (layout.bar.isNull())
        return;
    context.SetBackgroundColor(0xFFFFFF);
    context.Rect(layout.bar, 1, 0, 0, QPoint());
    // A rectangle between two equal x positions is still one pixel wide, so a fill of 0 must be
    // skipped.
    if (layout.barFill > 0) {
        context.SetBackgroundColor(255);
        context.Rect(QRect(layout.bar.topLeft(), QPoint(layout.bar.left() + layout.barFill, layout.bar.bottom())), 1,
                     0, 0, QPoint());
    }
}

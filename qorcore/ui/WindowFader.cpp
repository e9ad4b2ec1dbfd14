/*
 * Steps a window's opacity towards a target on a repeating timer. Enable applies the starting
 * opacity and starts the timer, Fade only sets the target and the step, and Tick does the moving
 * until it lands on the target.
 */
#include "qorcore/ui/WindowFader.h"

#include "platform/HandlerCall.h"
#include <QTimer>
#include <QWidget>

WindowFader::WindowFader(QWidget* window) : m_window(window) {}

WindowFader::~WindowFader() = default;

void WindowFader::Enable(int alpha)
{
    if (!m_window || m_enabled)
        return;
    m_enabled = true;
    m_targetAlpha = m_currentAlpha = alpha;
    m_step = 0;
    Apply();
    m_timer = std::make_unique<QTimer>();
    QObject::connect(m_timer.get(), &QTimer::timeout,
                     [this] { CallHandler(lcQorEventLoop, "WindowFader: a step", [this] { Tick(); }); });
    m_timer->start(kTickMs);
}

void WindowFader::Fade(int targetAlpha, int hideWhenDone)
{
    // Stored before the early return: with no fade running, a request for the present opacity
    // moves nothing but still hides the window at the next tick.
    m_hideWhenDone = hideWhenDone;
    if (targetAlpha < 0 || targetAlpha > 255 || targetAlpha == m_currentAlpha)
        return;
    m_targetAlpha = targetAlpha;
    // A fifth of the way per tick, but at least one step, so that a small fade still arrives.
    const int difference = targetAlpha - m_currentAlpha;
    // From 255 to 0 the step is -51, five ticks. From 0 to 4 the division gives 0, so the step
    // becomes 1.
    m_step = difference / 5;
    if (m_step == 0)
        m_step = difference > 0 ? 1 : -1;
}

void WindowFader::Tick()
{
    if (!m_window)
        return;
    if (m_currentAlpha != m_targetAlpha && m_step != 0) {
        const int next = m_currentAlpha + m_step;
        // The division drops the remainder, so steps can miss the target: from 0 to 13 in steps of
        // 2, the tick after 12 would give 14 and is cut to 13.
        const bool passes = m_step > 0 ? next > m_targetAlpha : next < m_targetAlpha;
        m_currentAlpha = passes ? m_targetAlpha : next;
        Apply();
    } else if (m_hideWhenDone) {
        // Cleared first so that the window is hidden once; otherwise a window shown again would
        // vanish at the next tick.
        m_hideWhenDone = 0;
        m_window->hide();
    }
}

void WindowFader::Apply()
{
    if (m_window)
        m_window->setWindowOpacity(m_currentAlpha / 255.0);
}

/*
 * Turns WM_TIMER messages of a hidden window into calls of the virtual OnTimer. The first SetTimer
 * creates the window, which then serves every timer id of this object.
 */
#include "qorcore/foundation/TimerWrapper.h"

#include "platform/MessageWindow.h"

TimerWrapper::TimerWrapper() = default;

TimerWrapper::~TimerWrapper() = default;

int TimerWrapper::SetTimer(unsigned timerId, unsigned periodMs)
{
    if (!m_window) {
        m_window = std::make_unique<MessageWindow>(QStringLiteral("TimerWrapperWnd"),
                                                   [this](unsigned message, quint64 wParam, qint64) {
                                                       if (message == WM_TIMER)
                                                           OnTimer(static_cast<unsigned>(wParam));
                                                   });
    }
    m_window->SetTimer(timerId, periodMs);
    return 1;
}

void TimerWrapper::KillTimer(unsigned timerId)
{
    if (m_window)
        m_window->KillTimer(timerId);
}

void TimerWrapper::OnTimer(unsigned timerId)
{
    // An override that doesn't call this version keeps its timers running, whatever m_killOnTick
    // holds.
    if (m_killOnTick)
        KillTimer(timerId);
}

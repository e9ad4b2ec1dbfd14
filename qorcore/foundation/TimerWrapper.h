#pragma once
// Gives an object that is not a window a window timer: ticks arrive in OnTimer on the thread that first set a
// timer, while its event loop runs. A plain TimerWrapper stops each timer at its first tick.
#include <memory>

class MessageWindow;

class TimerWrapper
{
public:
    TimerWrapper();
    virtual ~TimerWrapper();
    TimerWrapper(const TimerWrapper&) = delete;
    TimerWrapper& operator=(const TimerWrapper&) = delete;

    // Starts (or restarts) the timer with that id; 0 only when the hidden window cannot be made.
    int SetTimer(unsigned timerId, unsigned periodMs);
    void KillTimer(unsigned timerId);
    virtual void OnTimer(unsigned timerId);

protected:
    int m_killOnTick = 1;

private:
    std::unique_ptr<MessageWindow> m_window;
};

#include "qorcore/foundation/EventWrapper.h"

#include "qorcore/foundation/StopNow.h"

#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>

void EventWrapper::Trigger()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_signalled = true;
    m_changed.notify_all();
    // A waiter asleep in its event loop is woken so that it sees the event at once.
    for (QAbstractEventDispatcher* d : m_pumpingWaiters)
        d->wakeUp();
}

void EventWrapper::Reset()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_signalled = false;
}

bool EventWrapper::IsSignalled() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_signalled;
}

bool EventWrapper::Wait(int timeoutMs) const
{
    std::unique_lock<std::mutex> guard(m_lock);
    if (timeoutMs < 0) {
        m_changed.wait(guard, [this] { return m_signalled; });
        return true;
    }
    return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return m_signalled; });
}

bool EventWrapper::WaitPumping(int timeoutMs)
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    if (!dispatcher)
        return Wait(timeoutMs);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_signalled)
            return true;
        m_pumpingWaiters.push_back(dispatcher);
    }
    QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs));
    // A precise single-shot timer wakes the blocked loop at the deadline; it is re-armed for what is left each
    // time the loop wakes early, so the wait never sleeps past its time-out.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    bool signalled = false;
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            signalled = m_signalled;
        }
        if (signalled || deadline.hasExpired())
            break;
        if (timeoutMs >= 0)
            wake.start(int(std::max<qint64>(1, deadline.remainingTime())));
        dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_pumpingWaiters.erase(std::find(m_pumpingWaiters.begin(), m_pumpingWaiters.end(), dispatcher));
    return m_signalled;
}

void EventWrapper::WaitWithMessagePump(int allowCancel)
{
    for (;;) {
        const bool signalled = WaitPumping(allowCancel ? 100 : -1);
        if (allowCancel && StopNow.load() != 0)
            return;
        if (signalled)
            return;
    }
}

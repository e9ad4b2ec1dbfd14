/*
 * Delivers waiting Qt events on demand or throughout a timed wait, and tells whether the caller is
 * on the application's thread.
 */
#include "qorcore/foundation/EventPump.h"

#include "qorcore/foundation/EventWrapper.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <thread>

bool OnApplicationThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void ProcessWaitingMessages(QObject* window)
{
    if (!QCoreApplication::instance())
        return;
    if (window)
        QCoreApplication::sendPostedEvents(window, 0);
    else
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Delay(double seconds, int pump)
{
    // Rounds to the nearest millisecond, so 0.0016 s becomes 2 ms; zero and negative times become
    // 0.
    const qint64 ms = seconds <= 0 ? 0 : static_cast<qint64>(seconds * 1000.0 + 0.5);
    if (!pump) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    const QDeadlineTimer deadline(ms);
    // Nothing triggers this event, so each wait on it lasts until its time-out.
    EventWrapper never;
    while (!deadline.hasExpired())
        never.WaitPumping(int(std::max<qint64>(0, deadline.remainingTime())));
}

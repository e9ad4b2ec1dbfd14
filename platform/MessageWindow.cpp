/*
 * Brings posted messages and timer ticks together in Deliver, which calls OnMessage under the
 * event-loop guard. PostMessage only queues an event; event() and timerEvent() run later on the
 * window's own thread. The handler can be replaced under m_handlerLock, while m_timers has no lock
 * and belongs to the window's thread.
 */
#include "platform/MessageWindow.h"

#include "platform/HandlerCall.h"

#include <QCoreApplication>
#include <QTimerEvent>

QEvent::Type MessageEvent::eventType()
{
    // Registered once, on first use, so that every MessageEvent carries the same number and
    // event() can rely on it for the cast.
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

MessageWindow::MessageWindow(QString name, Handler handler) : m_name(std::move(name)), m_handler(std::move(handler))
{
    setObjectName(m_name);
}

MessageWindow::~MessageWindow()
{
    QCoreApplication::removePostedEvents(this);
}

void MessageWindow::SetHandler(Handler handler)
{
    std::lock_guard<std::mutex> guard(m_handlerLock);
    m_handler = std::move(handler);
}

bool MessageWindow::PostMessage(unsigned message, quint64 wParam, qint64 lParam)
{
    QCoreApplication::postEvent(this, new MessageEvent(message, wParam, lParam));
    return true;
}

bool MessageWindow::SetTimer(quint64 id, unsigned elapseMs)
{
    // The old timer goes first, or it would keep ticking with no entry left to stop it by. If
    // startTimer then fails, the id has no timer at all.
    KillTimer(id);
    const int qtId = startTimer(int(elapseMs));
    if (qtId == 0)
        return false;
    m_timers[id] = qtId;
    return true;
}

bool MessageWindow::KillTimer(quint64 id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return false;
    killTimer(it->second);
    m_timers.erase(it);
    return true;
}

bool MessageWindow::event(QEvent* e)
{
    if (e->type() == MessageEvent::eventType()) {
        auto* m = static_cast<MessageEvent*>(e);
        Deliver(m->message, m->wParam, m->lParam);
        return true;
    }
    return QObject::event(e);
}

void MessageWindow::timerEvent(QTimerEvent* e)
{
    for (const auto& [id, qtId] : m_timers)
        if (qtId == e->timerId()) {
            // The loop must end right after delivery: the handler may start or kill timers, which
            // changes the map being walked.
            Deliver(WM_TIMER, id, 0);
            return;
        }
}

void MessageWindow::Deliver(unsigned message, quint64 wParam, qint64 lParam)
{
    // Handlers run inside the thread's event loop, which an exception must never cross: a handler that throws
    // loses that one message, the failure is reported, and the window goes on serving the messages after it.
    const auto what = [&] {
        return QStringLiteral("Window \"%1\": message 0x%2").arg(m_name).arg(message, 4, 16, QLatin1Char('0'));
    };
    CallHandler({ lcQorEventLoop, QtCriticalMsg }, what, [&] { OnMessage(message, wParam, lParam); });
}

void MessageWindow::OnMessage(unsigned message, quint64 wParam, qint64 lParam)
{
    // The handler is copied and called with the lock released, so it may itself call SetHandler,
    // and replacing it does not destroy the copy that is running.
    Handler h;
    {
        std::lock_guard<std::mutex> guard(m_handlerLock);
        h = m_handler;
    }
    if (h)
        h(message, wParam, lParam);
}

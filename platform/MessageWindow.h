#pragma once
// A hidden window's stand-in: an object living on one thread that receives posted messages (numbered as window
// messages) and timer ticks by id, delivered by that thread's event loop.
#include "platform/Types.h"

#include <QEvent>
#include <QObject>
#include <functional>
#include <map>
#include <mutex>

constexpr unsigned WM_TIMER = 0x0113;
constexpr unsigned WM_USER = 0x0400;

class MessageEvent : public QEvent
{
public:
    MessageEvent(unsigned message, quint64 wParam, qint64 lParam)
        : QEvent(eventType()), message(message), wParam(wParam), lParam(lParam) {}
    static QEvent::Type eventType();

    const unsigned message;
    const quint64 wParam;
    const qint64 lParam;
};

class MessageWindow : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(unsigned message, quint64 wParam, qint64 lParam)>;

    explicit MessageWindow(QString name = {}, Handler handler = {});
    ~MessageWindow() override;

    const QString& name() const { return m_name; }
    void SetHandler(Handler handler);
    // Posts a message to this window's thread; safe from any thread. False once the window is being destroyed.
    bool PostMessage(unsigned message, quint64 wParam = 0, qint64 lParam = 0);
    // Starts (or restarts) timer id with the period in milliseconds; ticks arrive as WM_TIMER with wParam = id.
    // Must be called on the window's thread.
    bool SetTimer(quint64 id, unsigned elapseMs);
    bool KillTimer(quint64 id);

protected:
    bool event(QEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    // Where every message and tick arrives; by default it calls the handler. An exception it throws is caught
    // before it reaches the event loop: it is logged and the message is dropped.
    virtual void OnMessage(unsigned message, quint64 wParam, qint64 lParam);

private:
    void Deliver(unsigned message, quint64 wParam, qint64 lParam);

    QString m_name;
    std::mutex m_handlerLock;
    Handler m_handler;
    std::map<quint64, int> m_timers; // our id -> Qt timer id
};

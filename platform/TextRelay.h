#pragma once
// Hands texts to a handler on the thread that installed it, from any thread. The handler usually shows the text in
// a widget, which only its own thread may touch: a text set on another thread is queued to the handler's thread.
// Texts keep the order in which they were set: one that arrives after a newer one was shown is dropped, so the
// handler is left with the newest.
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class TextRelay
{
public:
    using Handler = std::function<void(const QString&)>;

    TextRelay() = default;
    ~TextRelay();
    TextRelay(const TextRelay&) = delete;
    TextRelay& operator=(const TextRelay&) = delete;

    // Installs the handler for the calling thread (an empty one removes it; texts still queued for the previous one
    // are dropped). Installed and removed on the same thread, which must turn an event loop.
    void SetHandler(Handler handler);
    // From any thread. Without a handler the text is dropped.
    void Set(const QString& text);

private:
    void ShowQueued(const QString& text, quint64 serial);

    std::mutex m_lock;
    Handler m_handler;
    // Lives on the handler's thread; the texts queued to it go with it.
    std::unique_ptr<QObject> m_context;
    quint64 m_lastSerial = 0;
    quint64 m_shownSerial = 0;
};

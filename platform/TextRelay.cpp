#include "platform/TextRelay.h"

#include "platform/HandlerCall.h"

#include <QMetaObject>
#include <QThread>

TextRelay::~TextRelay()
{
    SetHandler({});
}

void TextRelay::SetHandler(Handler handler)
{
    std::unique_ptr<QObject> previous;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_handler = std::move(handler);
        previous = std::move(m_context);
        if (m_handler)
            m_context = std::make_unique<QObject>();
        // Serials go on counting: a text queued for the previous handler can never pass for a newer one.
        m_shownSerial = m_lastSerial;
    }
    // Deleting the old context (outside the lock: nothing of this relay runs in it) drops its queued texts.
}

void TextRelay::Set(const QString& text)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_handler)
        return;
    const quint64 serial = ++m_lastSerial;
    if (QThread::currentThread() == m_context->thread()) {
        m_shownSerial = serial;
        // The handler may set another text: it runs outside the lock. Only this thread removes it.
        const Handler handler = m_handler;
        lock.unlock();
        handler(text);
        return;
    }
    QMetaObject::invokeMethod(
        m_context.get(),
        [this, text, serial] {
            CallHandler(lcQorEventLoop, "TextRelay: showing a queued text", [&] { ShowQueued(text, serial); });
        },
        Qt::QueuedConnection);
}

void TextRelay::ShowQueued(const QString& text, quint64 serial)
{
    Handler handler;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (serial <= m_shownSerial)
            return;
        m_shownSerial = serial;
        handler = m_handler;
    }
    if (handler)
        handler(text);
}

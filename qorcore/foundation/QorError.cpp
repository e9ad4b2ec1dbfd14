#include "qorcore/foundation/QorError.h"

#include "platform/Prompts.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <mutex>

namespace {

std::mutex& handlerLock()
{
    static std::mutex m;
    return m;
}

QorErrorHandler& handler()
{
    static QorErrorHandler h;
    return h;
}

void ShowOnThisThread(const QString& text)
{
    QorErrorHandler current;
    {
        std::lock_guard<std::mutex> guard(handlerLock());
        current = handler();
    }
    if (current) {
        current(text);
        return;
    }
    QorPrompts::Instance().MessageBox(text, QString(), Prompt::MB_OK | Prompt::MB_ICONERROR);
}

} // namespace

void QorError(const QString& text)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        // Windows must not be made off the application's thread: the text is queued there instead.
        QMetaObject::invokeMethod(app, [text]() { ShowOnThisThread(text); }, Qt::QueuedConnection);
        return;
    }
    ShowOnThisThread(text);
}

QorErrorHandler SetQorErrorHandler(QorErrorHandler newHandler)
{
    std::lock_guard<std::mutex> guard(handlerLock());
    QorErrorHandler previous = std::move(handler());
    handler() = std::move(newHandler);
    return previous;
}

#include "qorcore/foundation/QorError.h"

#include "platform/Prompts.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <exception>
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
        // The text then arrives from the event loop, which no exception of the error window may cross.
        QMetaObject::invokeMethod(app, [text]() {
            try {
                ShowOnThisThread(text);
            } catch (const std::exception& e) {
                qCritical("The error \"%s\" could not be shown: %s", qUtf8Printable(text), e.what());
            } catch (...) {
                qCritical("The error \"%s\" could not be shown: an unknown exception", qUtf8Printable(text));
            }
        }, Qt::QueuedConnection);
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

/*
 * Marks widgets with a window class name, finds a top-level window by that name, and delivers
 * numbered commands to a widget as events of one shared type, at once or through the event queue.
 */
#include "qorcore/ui/HostFrameChannel.h"

#include <QApplication>
#include <QCoreApplication>

namespace {
constexpr char kWindowClassProperty[] = "qorWindowClass";
}

QEvent::Type WindowCommandEvent::eventType()
{
    // Each registerEventType call hands out another number, so the first is kept for all events.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

namespace HostFrameChannel {

void SetWindowClass(QWidget* window, const QString& windowClass)
{
    if (window)
        window->setProperty(kWindowClassProperty, windowClass);
}

QString WindowClass(const QWidget* window)
{
    return window ? window->property(kWindowClassProperty).toString() : QString();
}

QWidget* FindWindow(const QString& windowClass)
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isWindow() && WindowClass(window) == windowClass)
            return window;
    return nullptr;
}

bool SendCommand(QWidget* target, quint32 command, QWidget* window)
{
    if (!target)
        return false;
    WindowCommandEvent event(command, window);
    QCoreApplication::sendEvent(target, &event);
    return event.handled;
}

bool PostCommand(QWidget* target, quint32 command, QWidget* window)
{
    if (!target)
        return false;
    // The event queue takes ownership, so the event is on the heap, and true means queued, not
    // handled.
    QCoreApplication::postEvent(target, new WindowCommandEvent(command, window));
    return true;
}

bool IsWithin(const QWidget* window, const QWidget* frame)
{
    return window && frame && (window == frame || frame->isAncestorOf(window));
}

} // namespace HostFrameChannel

#pragma once
// Window commands between the top-level windows of this process: a command number with a window, sent (handled
// before the call returns) or posted. A host frame is found by the window class it declares, whatever its title.
#include <QEvent>
#include <QPointer>
#include <QString>
#include <QWidget>

class WindowCommandEvent : public QEvent
{
public:
    WindowCommandEvent(quint32 command, QWidget* window) : QEvent(eventType()), command(command), window(window) {}
    static QEvent::Type eventType();

    const quint32 command;
    // The window the command names; null once that window is gone.
    const QPointer<QWidget> window;
    // Set by the receiver that acted on the command.
    bool handled = false;
};

namespace HostFrameChannel {

void SetWindowClass(QWidget* window, const QString& windowClass);
QString WindowClass(const QWidget* window);
// The first top-level window of that class, or null.
QWidget* FindWindow(const QString& windowClass);
// Delivers the command now; true when the target acted on it.
bool SendCommand(QWidget* target, quint32 command, QWidget* window);
// Queues the command for the target's event loop; false without a target.
bool PostCommand(QWidget* target, quint32 command, QWidget* window);
// True when window is frame itself or lies inside it.
bool IsWithin(const QWidget* window, const QWidget* frame);

} // namespace HostFrameChannel

/*
 * Takes one dialog at a time into a host frame and back out. DockWithApp and DockWithForeignApp
 * only record the dialog and its target, put a guard on its caption and send the dock command; the
 * dialog moves when the host answers through OnCommand or OnForeignCommand. Those two check a
 * command against the recorded dock before acting on it. Undocking runs through UnDockWithApp,
 * which restores the window, and ends in SendUnDockMessage, which clears the shared dock state and
 * tells the host.
 */
#include "qorcore/ui/CDockManagerClient.h"

#include "qorcore/ui/HostFrameChannel.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QWindow>

namespace {
Q_LOGGING_CATEGORY(lcDock, "qor.ui.dock")
}

// Swallows a left press on the watched window's caption before the window sees it.
class CDockManagerClient::CaptionGuard : public QObject
{
public:
    explicit CaptionGuard(QWidget* window) : m_window(window)
    {
        if (window)
            window->installEventFilter(this);
    }
    ~CaptionGuard() override
    {
        if (m_window)
            m_window->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only presses on the frame the window system draws arrive as this event type, so clicks
        // inside the dialog pass through, as do other mouse buttons on the caption.
        if (watched != m_window || event->type() != QEvent::NonClientAreaMouseButtonPress)
            return false;
        return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    }

private:
    QPointer<QWidget> m_window;
};

const QString& CDockManagerClient::HostWindowClass()
{
    static const QString name = QStringLiteral("Meridex");
    return name;
}

CDockManagerClient::CDockManagerClient() = default;

CDockManagerClient::~CDockManagerClient()
{
    if (m_dockedWnd)
        UnDockWithApp(m_hostFrame, m_dockedWnd);
    // Needed even after the check above: when the dialog was destroyed while docked, its pointer
    // is null and the undock is skipped, but the container may still be held.
    ReleaseForeignContainer();
}

bool CDockManagerClient::CanEmbedForeignWindows()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

QWidget* CDockManagerClient::GetMeridexFrameWnd()
{
    return HostFrameChannel::FindWindow(HostWindowClass());
}

int CDockManagerClient::DockWithApp(QWidget* frame, QWidget* dialog)
{
    if (!frame || !dialog)
        return 0;
    // Runs before m_dockedWnd is overwritten, because the release finds the window it must detach
    // through that pointer.
    ReleaseForeignContainer();
    m_foreignFrame = 0;
    m_hostFrame = frame;
    m_dockedWnd = dialog;
    // Attaching replaces the flags with those of a plain child widget, so the originals are kept
    // here for UnDockWithApp.
    m_undockedFlags = dialog->windowFlags();
    HostFrameChannel::SendCommand(frame, kDock, dialog);
    m_guard = std::make_unique<CaptionGuard>(dialog);
    return 1;
}

bool CDockManagerClient::IsWindowOfThisProcess(qint32 window)
{
    // The handle test comes first because winId would create a native window for a QWindow that
    // has none yet.
    for (const QWindow* own : QGuiApplication::allWindows())
        if (own->handle() && own->type() != Qt::ForeignWindow && qint32(own->winId()) == window)
            return true;
    return false;
}

int CDockManagerClient::DockWithForeignApp(qint32 frame, QWidget* dialog)
{
    if (!frame || !dialog || !m_link || !CanEmbedForeignWindows())
        return 0;
    ReleaseForeignContainer();
    m_hostFrame = nullptr;
    m_foreignFrame = frame;
    m_dockedWnd = dialog;
    m_undockedFlags = dialog->windowFlags();
    // The host can only embed a native window: winId gives the dialog one when it has none yet.
    m_dockedWinId = qint32(dialog->winId());
    m_guard = std::make_unique<CaptionGuard>(dialog);
    // Sent last, with the whole dock recorded, so an answer that arrives during the call is
    // already matched against this dock.
    m_link(kDock, m_dockedWinId);
    return 1;
}

int CDockManagerClient::UnDockWithApp(QWidget*, QWidget* dialog)
{
    // A call for some other dialog must not take the guard off the docked one.
    if (!dialog || dialog != m_dockedWnd)
        return 0;
    m_guard.reset();
    // A foreign dock the host never answered left the dialog where it was: there is nothing to put back.
    if (!IsForeign() || m_container) {
        // The order matters: the dialog first becomes a top-level window and only then gets its
        // geometry, since the same rectangle set on a child would count from its parent's corner.
        dialog->hide();
        if (IsForeign())
            ReleaseForeignContainer();
        else
            dialog->setParent(nullptr, m_undockedFlags | Qt::Window);
        dialog->setGeometry(m_undockedRect);
        dialog->show();
    }
    // Comes last because it clears the fields that IsForeign and the container release rely on
    // above.
    SendUnDockMessage();
    return 1;
}

// Ends the dock in the records and tells the host. Called on its own it does not reparent a dialog
// docked in this process; that is UnDockWithApp's part.
int CDockManagerClient::SendUnDockMessage()
{
    if (!m_dockedWnd)
        return 0;
    // Copies, because the members are cleared before the command goes out. An undock command the
    // host sends back meanwhile then finds no dock and is ignored.
    QWidget* dialog = m_dockedWnd;
    QWidget* frame = m_hostFrame;
    const bool foreign = IsForeign();
    const qint32 dialogId = m_dockedWinId;
    // Deleting the container while the dialog's window is its child would delete that window with it.
    ReleaseForeignContainer();
    m_dockedWnd = nullptr;
    m_hostFrame = nullptr;
    m_foreignFrame = 0;
    m_dockedWinId = 0;
    m_guard.reset();
    if (!foreign)
        HostFrameChannel::SendCommand(frame, kUndock, dialog);
    else if (m_link)
        m_link(kUndock, dialogId);
    return 1;
}

void CDockManagerClient::ReleaseForeignContainer()
{
    if (!m_container)
        return;
    QWindow* own = m_dockedWnd ? m_dockedWnd->windowHandle() : nullptr;
    if (own && own->parent() == m_container.get())
        own->setParent(nullptr);
    m_container.reset();
    m_containerId = 0;
}

bool CDockManagerClient::FromHostFrame(QWidget* dialog, QWidget* window) const
{
    if (m_dockedWnd && dialog == m_dockedWnd && HostFrameChannel::IsWithin(window, m_hostFrame))
        return true;
    qCWarning(lcDock) << "Dock client: a window command for a dock not under way, or naming a window outside the"
                         " host frame, was ignored";
    return false;
}

bool CDockManagerClient::FromForeignFrame(QWidget* dialog, quint32 command, qint32 window) const
{
    // Each command must name a different window. With frame 500 and attached container 700,
    // kShowDocked is taken only with 700 and kUndock only with 500. Until an attach has succeeded
    // m_containerId is 0, and window 0 is refused, so kShowDocked cannot come first.
    bool accepted = false;
    if (m_dockedWnd && dialog == m_dockedWnd && IsForeign() && window != 0) {
        if (command == kAttach) {
            // The window system alone knows the host's window tree; what the link can rule out is a container
            // that is one of this process's own windows.
            accepted = !IsWindowOfThisProcess(window);
        } else if (command == kShowDocked) {
            accepted = window == m_containerId;
        } else {
            accepted = window == m_foreignFrame;
        }
    }
    if (!accepted)
        qCWarning(lcDock) << "Dock client: a host window command" << command
                          << "for a dock not under way, or naming a window the dock does not know, was ignored";
    return accepted;
}

// The result says only whether the command is one of the three known here; a refused or failed one
// also gives 1.
int CDockManagerClient::OnForeignCommand(QWidget* dialog, quint32 command, qint32 window)
{
    switch (command) {
    case kAttach:
        if (FromForeignFrame(dialog, command, window)) {
            std::unique_ptr<QWindow> container(QWindow::fromWinId(WId(quint32(window))));
            QWindow* own = dialog->windowHandle();
            // Leaves before anything has changed, so a dialog already living in an earlier
            // container stays there.
            if (!container || !own) {
                qCWarning(lcDock) << "Dock client: the host's container window" << window << "cannot be used";
                return 1;
            }
            // A second attach moves the dialog to the new container; its place outside the host stays.
            if (!m_container)
                m_undockedRect = dialog->geometry();
            // Read before the reparenting and set again after it: the same numbers now count from
            // the container's corner, until kShowDocked gives the final place.
            const QPoint place = own->position();
            own->setParent(container.get());
            own->setPosition(place);
            // This deletes a previous container, which is why the dialog's window has been moved
            // to the new one first; as a child of the old one it would be deleted too.
            m_container = std::move(container);
            m_containerId = window;
            dialog->show();
        }
        return 1;
    case kShowDocked:
        // The host names the container the dialog lives in: its own corner is the place.
        if (FromForeignFrame(dialog, command, window)) {
            // The position counts from the parent container, so no mapping to screen coordinates
            // is needed, unlike in OnCommand.
            dialog->windowHandle()->setPosition(0, 20);
            dialog->show();
            dialog->raise();
        }
        return 1;
    case kUndock:
        if (FromForeignFrame(dialog, command, window))
            UnDockWithApp(nullptr, dialog);
        return 1;
    default: return 0;
    }
}

int CDockManagerClient::OnCommand(QWidget* dialog, quint32 command, QWidget* window)
{
    switch (command) {
    case kAttach:
        if (FromHostFrame(dialog, window)) {
            // Taken while the dialog still has its own place on the screen; UnDockWithApp returns
            // it to this rectangle.
            m_undockedRect = dialog->geometry();
            const QPoint place = dialog->pos();
            dialog->setParent(window, Qt::Widget);
            dialog->move(place);
            // QWidget::setParent hides the widget, so it has to be shown again.
            dialog->show();
        }
        return 1;
    case kShowDocked:
        if (FromHostFrame(dialog, window)) {
            // The named window need not be the dialog's parent, so the corner goes through screen
            // coordinates. With the window at (300, 200) the corner is (300, 220); a parent at
            // (290, 190) then puts the dialog at (10, 30).
            const QPoint corner = window->mapToGlobal(QPoint(0, 20));
            dialog->move(dialog->parentWidget() ? dialog->parentWidget()->mapFromGlobal(corner) : corner);
            dialog->show();
            dialog->raise();
        }
        return 1;
    case kUndock:
        if (FromHostFrame(dialog, window))
            UnDockWithApp(window, dialog);
        return 1;
    default: return 0;
    }
}

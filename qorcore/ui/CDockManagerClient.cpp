#include "qorcore/ui/CDockManagerClient.h"

#include "qorcore/ui/HostFrameChannel.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QMouseEvent>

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
}

QWidget* CDockManagerClient::GetMeridexFrameWnd()
{
    return HostFrameChannel::FindWindow(HostWindowClass());
}

int CDockManagerClient::DockWithApp(QWidget* frame, QWidget* dialog)
{
    if (!frame || !dialog)
        return 0;
    m_hostFrame = frame;
    m_dockedWnd = dialog;
    m_undockedFlags = dialog->windowFlags();
    HostFrameChannel::SendCommand(frame, kDock, dialog);
    m_guard = std::make_unique<CaptionGuard>(dialog);
    return 1;
}

int CDockManagerClient::UnDockWithApp(QWidget*, QWidget* dialog)
{
    // A call for some other dialog must not take the guard off the docked one.
    if (!dialog || dialog != m_dockedWnd)
        return 0;
    m_guard.reset();
    dialog->hide();
    dialog->setParent(nullptr, m_undockedFlags | Qt::Window);
    dialog->setGeometry(m_undockedRect);
    dialog->show();
    SendUnDockMessage();
    return 1;
}

int CDockManagerClient::SendUnDockMessage()
{
    if (!m_dockedWnd)
        return 0;
    QWidget* dialog = m_dockedWnd;
    QWidget* frame = m_hostFrame;
    m_dockedWnd = nullptr;
    m_hostFrame = nullptr;
    m_guard.reset();
    HostFrameChannel::SendCommand(frame, kUndock, dialog);
    return 1;
}

bool CDockManagerClient::FromHostFrame(QWidget* dialog, QWidget* window) const
{
    if (m_dockedWnd && dialog == m_dockedWnd && HostFrameChannel::IsWithin(window, m_hostFrame))
        return true;
    qCWarning(lcDock) << "Dock client: a window command for a dock not under way, or naming a window outside the"
                         " host frame, was ignored";
    return false;
}

int CDockManagerClient::OnCommand(QWidget* dialog, quint32 command, QWidget* window)
{
    switch (command) {
    case kAttach:
        if (FromHostFrame(dialog, window)) {
            m_undockedRect = dialog->geometry();
            const QPoint place = dialog->pos();
            dialog->setParent(window, Qt::Widget);
            dialog->move(place);
            dialog->show();
        }
        return 1;
    case kShowDocked:
        if (FromHostFrame(dialog, window)) {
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
    default:
        return 0;
    }
}

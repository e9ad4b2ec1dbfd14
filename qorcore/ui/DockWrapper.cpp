/*
 * Decides whether a dialog may dock into a host frame and passes window commands to the dock
 * client. The frame is either a widget of this process or a native window of another one, and
 * CheckDockability hands whichever is set, together with the client, to the dock button. Commands
 * reach OnCommand from a caller or, after RouteCommandsOf, from an event filter on the dialog. The
 * button and the frame are not owned here; the client and the router are.
 */
#include "qorcore/ui/DockWrapper.h"

#include "qorcore/foundation/StringHelper.h"
#include "qorcore/ui/CDockingBtnCtrl.h"
#include "qorcore/ui/HostFrameChannel.h"

#include <QNetworkInterface>

class DockWrapper::CommandRouter : public QObject
{
public:
    CommandRouter(DockWrapper& wrapper, QWidget* dialog) : m_wrapper(wrapper), m_dialog(dialog)
    {
        dialog->installEventFilter(this);
    }
    ~CommandRouter() override
    {
        // The dialog may have been destroyed first; the guarded pointer is then null.
        if (m_dialog)
            m_dialog->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_dialog || event->type() != WindowCommandEvent::eventType())
            return false;
        auto* command = static_cast<WindowCommandEvent*>(event);
        // Commands the client does not handle go on to the dialog; handled ones are marked in the
        // event and stop here.
        if (!m_wrapper.OnCommand(m_dialog, command->command, command->window))
            return false;
        command->handled = true;
        return true;
    }

private:
    DockWrapper& m_wrapper;
    QPointer<QWidget> m_dialog;
};

DockWrapper::DockWrapper() : m_dockClient(std::make_unique<CDockManagerClient>()) {}

DockWrapper::~DockWrapper()
{
    // The router goes first, as its filter calls into the client through this wrapper.
    m_router.reset();
    // The button outlives this wrapper on its dialog and must not reach for the client after it is gone.
    if (m_dockButton)
        m_dockButton->SetDockManagerClient(nullptr, nullptr);
    m_dockClient.reset();
}

int DockWrapper::ForceDockBtnClick()
{
    return m_dockButton ? m_dockButton->ForceDockBtnClick() : 0;
}

int DockWrapper::OnCommand(QWidget* dialog, quint32 command, QWidget* window)
{
    return m_dockClient->OnCommand(dialog, command, window);
}

int DockWrapper::OnForeignCommand(QWidget* dialog, quint32 command, qint32 window)
{
    return m_dockClient->OnForeignCommand(dialog, command, window);
}

void DockWrapper::RouteCommandsOf(QWidget* dialog)
{
    // The old filter is removed before a new one is made; a null dialog just ends the routing.
    m_router.reset();
    if (dialog)
        m_router = std::make_unique<CommandRouter>(*this, dialog);
}

std::optional<QStringList> DockWrapper::SystemAdapterAddresses()
{
    QStringList addresses;
    // IPv6 addresses are left out, so with this source a host given by one can match only the
    // listening address.
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            addresses << address.toString();
    return addresses;
}

bool DockWrapper::IsLocalHost(const QString& hostAddress, const QString& listenAddress, const QStringList& adapters)
{
    if (hostAddress == QLatin1String("127.0.0.1") || hostAddress == listenAddress)
        return true;
    for (const QString& adapter : adapters)
        if (StringHelper::NameCompare(hostAddress, adapter))
            return true;
    return false;
}

int DockWrapper::CheckDockability(const QString& hostAddress, const QString& listenAddress)
{
    // Loopback and the listening address need no adapter list: a computer without adapters (or one whose list
    // cannot be read) still docks a host running beside it.
    const std::optional<QStringList> adapters = m_adapters ? m_adapters() : std::nullopt;
    // Only X11 lets one program's window live inside another's; elsewhere a button that could not dock stays off.
    const bool embeddable = !m_foreignFrame || CDockManagerClient::CanEmbedForeignWindows();
    if (!embeddable || !IsLocalHost(hostAddress, listenAddress, adapters.value_or(QStringList()))) {
        if (m_dockButton)
            m_dockButton->setEnabled(false);
        return 0;
    }
    if (!m_dockButton)
        return 1;
    m_dockButton->setEnabled(true);
    if (m_foreignFrame)
        m_dockButton->SetForeignDockTarget(m_foreignFrame, m_dockClient.get());
    else
        m_dockButton->SetDockManagerClient(m_mainFrame, m_dockClient.get());
    // The request is cleared only after a click that reports success, so a failed one is tried
    // again at the next check, while a later check does not dock a dialog that the user has
    // undocked since.
    if (m_shouldDock && !m_dockClient->IsDocked() && ForceDockBtnClick())
        m_shouldDock = 0;
    return 1;
}

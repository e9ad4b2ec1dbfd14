#pragma once
// Ties an instrument interface's dialog to the host frame: told the host frame when the host signs on, it decides
// whether the dialog can dock (the host must run on this computer), enables the dock button and docks at once when
// the stored setting asks for it.
#include "qorcore/ui/CDockManagerClient.h"

#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class CDockingBtnCtrl;

class DockWrapper
{
public:
    // This computer's adapter addresses as texts; nullopt when the system cannot tell.
    using AdapterAddresses = std::function<std::optional<QStringList>()>;

    DockWrapper();
    ~DockWrapper();
    DockWrapper(const DockWrapper&) = delete;
    DockWrapper& operator=(const DockWrapper&) = delete;

    void SetDockingBtnCtrl(CDockingBtnCtrl* button) { m_dockButton = button; }
    void SetKVMainFrameHandle(QWidget* frame)
    {
        m_mainFrame = frame;
        m_foreignFrame = 0;
    }
    QWidget* GetKVMainFrameHandle() const { return m_mainFrame; }
    // The host frame of another process, by its native window; its commands travel on the client's frame link.
    void SetForeignMainFrame(qint32 frame)
    {
        m_mainFrame = nullptr;
        m_foreignFrame = frame;
    }
    qint32 GetForeignMainFrame() const { return m_foreignFrame; }
    void SetShouldDockInterface(const int& shouldDock) { m_shouldDock = shouldDock; }
    int ShouldDock() const { return m_shouldDock; }
    int IsDocked() const { return m_dockClient->IsDocked(); }
    CDockManagerClient& GetDockManagerClient() { return *m_dockClient; }
    int ForceDockBtnClick();
    // The dialog's window commands; 1 for the ones the dock client handled.
    int OnCommand(QWidget* dialog, quint32 command, QWidget* window);
    // The window commands of a host frame of another process.
    int OnForeignCommand(QWidget* dialog, quint32 command, qint32 window);
    // Hands the dialog's window commands to OnCommand, for a dialog that does not route them itself.
    void RouteCommandsOf(QWidget* dialog);

    // hostAddress: where the interface's packet socket goes; listenAddress: where it listens. 1 when the dialog
    // can dock (the button is then enabled and, if asked, clicked), else 0 with the button disabled. A frame in
    // another process also needs a platform that can embed into another program's window.
    int CheckDockability(const QString& hostAddress, const QString& listenAddress);
    // Where the adapters' addresses come from (the system's network interfaces by default).
    void SetAdapterAddressSource(AdapterAddresses source) { m_adapters = std::move(source); }
    static std::optional<QStringList> SystemAdapterAddresses();
    // The rule alone: loopback, the listening address, or one of the adapters' addresses.
    static bool IsLocalHost(const QString& hostAddress, const QString& listenAddress, const QStringList& adapters);

private:
    class CommandRouter;

    int m_shouldDock = 0;
    QPointer<CDockingBtnCtrl> m_dockButton;
    std::unique_ptr<CDockManagerClient> m_dockClient;
    QPointer<QWidget> m_mainFrame;
    qint32 m_foreignFrame = 0;
    AdapterAddresses m_adapters = &DockWrapper::SystemAdapterAddresses;
    std::unique_ptr<CommandRouter> m_router;
};

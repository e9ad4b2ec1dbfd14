#pragma once
// The server of a program whose windows may be watched from other machines. Viewers find it by broadcast (device
// type 5) or by address, ask it for the list of watchable windows and name the ones they want; each chosen
// viewable then serves its viewer itself. The server only remembers who watches what, so that a window that goes
// away can tell its viewers.
//
// Every message from a viewer is outside input: unknown window ids are ignored, the list of watchers has a bound,
// and a failed answer is not kept (a viewer that missed the list asks again).
#include "qorcore/link/services/BroadcastTools.h"
#include "qorcore/link/transport/QuickSock.h"
#include "qorcore/link/transport/QuickSockListen.h"
#include "qorcore/link/messages/RemoteWndMessages.h"
#include "qorcore/link/transport/SockAddress.h"

#include <atomic>
#include <memory>
#include <vector>

class QuickHeader;
class RemoteDialogServerWrapper;
class RemoteViewable;

// One watch: a window and the viewer watching it.
struct RemoteMonitor
{
    RemoteWndIdentifier identifier;
    SockAddress address;
};

// The server's packet socket: passes list requests, selections and connection notices to the server.
class RemoteDlgServerSocket : public QuickSock
{
public:
    explicit RemoteDlgServerSocket(RemoteDialogServerWrapper& server);
    bool ProcessPacketItem(std::unique_ptr<CObject>& item, const QuickHeader* header) override;

private:
    RemoteDialogServerWrapper& m_server;
};

// The server's listening socket, which also answers discovery requests.
class RemoteDlgServerListener : public QuickSockListen, public CBrowseableDevice
{
public:
    RemoteDlgServerListener(RemoteDialogServerWrapper& server, quint32 requestPort, quint32 responsePort,
                            const UdpSettings& settings);
    void GetDeviceInfo(qint16& type, qint16& version, QString& name, qint32& tcpPort, quint8& unavailable,
                       QString& extra) override;

private:
    RemoteDialogServerWrapper& m_server;
};

class RemoteDialogServerWrapper : public CObject
{
    DECLARE_DYNAMIC(RemoteDialogServerWrapper)
public:
    static constexpr qint16 kDeviceType = 5;
    static constexpr qint16 kDeviceVersion = 1;
    // Watches the server remembers; further selections are still served but not remembered.
    static constexpr size_t kMaxWatchers = 256;

    RemoteDialogServerWrapper();
    ~RemoteDialogServerWrapper() override;
    RemoteDialogServerWrapper(const RemoteDialogServerWrapper&) = delete;
    RemoteDialogServerWrapper& operator=(const RemoteDialogServerWrapper&) = delete;

    // Listens for viewers on the port (0: any free port) and becomes discoverable; 1 on success.
    virtual int SetupListener(quint32 port);
    // The next number of the process-wide count of viewables.
    virtual int GetUniqueID();
    // Stops listening (and answering discovery); 1.
    virtual int DeactivateListener();
    // Registers a viewable, which the caller keeps (and removes before destroying it): numbers it when it has no
    // id yet. 0 (nothing registered) when another registered viewable has its id, else 1.
    virtual int AddRemoteViewable(RemoteViewable& viewable);
    // Unregisters the viewable (it stays alive) and ends the watches of its viewers; true when it was registered.
    virtual bool RemoveRemoteViewable(RemoteViewable& viewable);
    virtual int IsAnythingViewable() const { return m_viewables.empty() ? 0 : 1; }
    // Sends the list of viewables to the requester; 0 without a header.
    virtual int ProcessWndListRequest(const QuickHeader* header);
    // Starts the viewer on each window it names that exists, and remembers the watches.
    virtual int ProcessWndListSelection(const QuickHeader* header, const RemoteWndListResponse& response);
    // A viewer ended its watch: the watch is forgotten.
    virtual int ProcessRemoteWndConnection(const QuickHeader* header, const RemoteWndConnection& connection);
    virtual QString GetJobName() const { return QString(); }

    // The registered viewable with that id (and its place in the list), or null.
    RemoteViewable* FindViewableWnd(int id, size_t* index = nullptr) const;
    // Removes every watch of the window and collects its viewers' addresses.
    void ExtractAllWatchers(const RemoteWndIdentifier& identifier, std::vector<SockAddress>& addresses);
    // Forgets the first watch of that viewer; true (and the window's id) when there was one.
    bool RemoveWatcher(const SockAddress& address, int* id = nullptr);

    // Before listening: the link settings of the server's socket, and where discovery listens and answers.
    void SetLinkSettings(const LinkSettings& settings);
    void SetDiscovery(quint32 requestPort, quint32 responsePort, const UdpSettings& settings);
    SockAddress GetListeningAddress() const { return m_socket->GetListeningAddress(); }
    RemoteDlgServerListener* GetListener() const;
    const std::vector<RemoteMonitor>& GetWatchers() const { return m_watchers; }

private:
    void MakeSocket();

    // Registered, not owned.
    std::vector<RemoteViewable*> m_viewables;
    std::vector<RemoteMonitor> m_watchers;
    std::unique_ptr<RemoteDlgServerSocket> m_socket;
    LinkSettings m_linkSettings = LinkSettings::Defaults();
    quint32 m_requestPort = CBrowseableDevice::kRequestPort;
    quint32 m_responsePort = CBrowseableDevice::kResponsePort;
    UdpSettings m_discoverySettings = UdpSettings::Defaults();

    static std::atomic<int> m_uniquieID;
};

/*
 * Answers viewers that want to watch this program's windows and keeps the table of who watches
 * which one. Packets reach the socket, which sorts them by class: a list request is answered with
 * the registered names and ids, a selection makes each chosen viewable contact the viewer itself,
 * and a closing notice removes a watch. The listener also describes the server to discovery
 * requests. Viewables are held as plain pointers, so each must be removed before it is destroyed.
 * SetDiscovery has to come before SetupListener, which passes its values to the new listener.
 */
#include "qorcore/link/services/RemoteDialogServer.h"

#include "qorcore/link/transport/LinkLog.h"
#include "qorcore/link/transport/QuickHeader.h"
#include "qorcore/link/services/RemoteViewable.h"

#include "qorcore/foundation/QorLanguageSupport.h"

#include <algorithm>
#include <set>

IMPLEMENT_DYNAMIC(RemoteDialogServerWrapper, CObject)

std::atomic<int> RemoteDialogServerWrapper::m_uniquieID{ 0 };

// ---- the socket and the listener ----

RemoteDlgServerSocket::RemoteDlgServerSocket(RemoteDialogServerWrapper& server)
    // Answers go to addresses the requesters name; keeping the ones that fail would let anyone fill memory.
    : QuickSock(0), m_server(server)
{
    // Besides the header these are the classes ProcessPacketItem tells apart; a new message type
    // has to be added in both places.
    SetAcceptedClasses({ RUNTIME_CLASS(QuickHeader), RUNTIME_CLASS(RemoteWndListRequest),
                         RUNTIME_CLASS(RemoteWndListResponse), RUNTIME_CLASS(RemoteWndConnection) });
}

bool RemoteDlgServerSocket::ProcessPacketItem(std::unique_ptr<CObject>& item, const QuickHeader* header)
{
    // Without a header there is nobody to answer, so nothing is done.
    if (!header)
        return true;
    if (item->IsKindOf(RUNTIME_CLASS(RemoteWndListRequest)))
        m_server.ProcessWndListRequest(header);
    else if (item->IsKindOf(RUNTIME_CLASS(RemoteWndListResponse)))
        m_server.ProcessWndListSelection(header, static_cast<const RemoteWndListResponse&>(*item));
    else if (item->IsKindOf(RUNTIME_CLASS(RemoteWndConnection)))
        m_server.ProcessRemoteWndConnection(header, static_cast<const RemoteWndConnection&>(*item));
    // The handlers' return values are not passed on: the result is the same for an item that was
    // handled and one that was not.
    return true;
}

RemoteDlgServerListener::RemoteDlgServerListener(RemoteDialogServerWrapper& server, quint32 requestPort,
                                                 quint32 responsePort, const UdpSettings& settings)
    : CBrowseableDevice(requestPort, responsePort, settings), m_server(server)
{}

void RemoteDlgServerListener::GetDeviceInfo(qint16& type, qint16& version, QString& name, qint32& tcpPort,
                                            quint8& unavailable, QString& extra)
{
    type = RemoteDialogServerWrapper::kDeviceType;
    version = RemoteDialogServerWrapper::kDeviceVersion;
    name = QorLang[QStringLiteral("Remote Window Viewer")];
    // The port really in use, which matters when SetupListener was given 0 and the system chose
    // one.
    tcpPort = qint32(serverPort());
    // The sense is reversed here: with nothing registered IsAnythingViewable gives 0 and the
    // device is announced with unavailable set to 1.
    unavailable = m_server.IsAnythingViewable() ? 0 : 1;
    extra = m_server.GetJobName();
}

// ---- the server ----

RemoteDialogServerWrapper::RemoteDialogServerWrapper()
{
    // The socket exists from here on, so the other methods use m_socket without testing it.
    MakeSocket();
}

RemoteDialogServerWrapper::~RemoteDialogServerWrapper()
{
    // The socket goes first because its handlers work on this object's lists. Clearing the list
    // drops pointers only; the viewables belong to their callers.
    m_socket.reset();
    m_viewables.clear();
}

void RemoteDialogServerWrapper::MakeSocket()
{
    // Replaces and destroys a previous socket. The new one knows nothing of earlier settings, so
    // the stored ones are applied again.
    m_socket = std::make_unique<RemoteDlgServerSocket>(*this);
    m_socket->SetLinkSettings(m_linkSettings);
}

void RemoteDialogServerWrapper::SetLinkSettings(const LinkSettings& settings)
{
    // Kept as well as applied, for the sockets MakeSocket creates later.
    m_linkSettings = settings;
    m_socket->SetLinkSettings(settings);
}

void RemoteDialogServerWrapper::SetDiscovery(quint32 requestPort, quint32 responsePort, const UdpSettings& settings)
{
    // Only stored: a listener that already exists keeps the values it was built with.
    m_requestPort = requestPort;
    m_responsePort = responsePort;
    m_discoverySettings = settings;
}

RemoteDlgServerListener* RemoteDialogServerWrapper::GetListener() const
{
    // The cast holds because SetupListener, the one place that gives this socket a listener,
    // creates it with this class.
    return static_cast<RemoteDlgServerListener*>(m_socket->GetListener());
}

int RemoteDialogServerWrapper::SetupListener(quint32 port)
{
    m_socket->SetListeningPort(port);
    return m_socket->ListenForPackets(
        std::make_unique<RemoteDlgServerListener>(*this, m_requestPort, m_responsePort, m_discoverySettings));
}

int RemoteDialogServerWrapper::DeactivateListener()
{
    // The listener was handed to the old socket and goes with it. Viewables and watches stay, and
    // the new socket can be told to listen again.
    MakeSocket();
    return 1;
}

int RemoteDialogServerWrapper::GetUniqueID()
{
    // Gives the value before the increment, so the numbers run 0, 1, 2 and on, shared by all
    // servers of the process.
    return m_uniquieID.fetch_add(1);
}

RemoteViewable* RemoteDialogServerWrapper::FindViewableWnd(int id, size_t* index) const
{
    for (size_t i = 0; i < m_viewables.size(); ++i)
        if (m_viewables[i]->GetId() == id) {
            // Written only on a hit; a caller must check the result before using the index.
            if (index)
                *index = i;
            return m_viewables[i];
        }
    return nullptr;
}

int RemoteDialogServerWrapper::AddRemoteViewable(RemoteViewable& viewable)
{
    // An id of -1 means not numbered yet. A viewable keeps its number after being removed, so
    // adding it again takes the second branch, and adding it twice in a row gives 0 the second
    // time.
    if (viewable.GetId() == -1)
        viewable.SetId(GetUniqueID());
    else if (FindViewableWnd(viewable.GetId()))
        return 0;
    m_viewables.push_back(&viewable);
    return 1;
}

bool RemoteDialogServerWrapper::RemoveRemoteViewable(RemoteViewable& viewable)
{
    size_t index = 0;
    const bool found = FindViewableWnd(viewable.GetId(), &index) != nullptr;
    if (found)
        m_viewables.erase(m_viewables.begin() + qint64(index));
    std::vector<SockAddress> viewers;
    // The watches leave the table before any viewer is told, so the loop below runs over its own
    // list. This happens even when the viewable was not registered.
    ExtractAllWatchers(RemoteWndIdentifier(viewable.GetName(), viewable.GetId()), viewers);
    for (const SockAddress& viewer : viewers)
        viewable.EndCommunication(viewer);
    return found;
}

void RemoteDialogServerWrapper::ExtractAllWatchers(const RemoteWndIdentifier& identifier,
                                                   std::vector<SockAddress>& addresses)
{
    for (auto it = m_watchers.begin(); it != m_watchers.end();) {
        // Only the id is compared, so a window renamed since the selection still matches. Erasing
        // invalidates the iterator, so the loop goes on from the one erase returns.
        if (it->identifier.m_id == identifier.m_id) {
            addresses.push_back(it->address);
            it = m_watchers.erase(it);
        } else {
            ++it;
        }
    }
}

bool RemoteDialogServerWrapper::RemoveWatcher(const SockAddress& address, int* id)
{
    auto it = std::find_if(m_watchers.begin(), m_watchers.end(),
                           [&](const RemoteMonitor& m) { return m.address == address; });
    if (it == m_watchers.end())
        return false;
    // Read before the erase, which destroys the entry.
    if (id)
        *id = it->identifier.m_id;
    m_watchers.erase(it);
    return true;
}

int RemoteDialogServerWrapper::ProcessWndListRequest(const QuickHeader* header)
{
    if (!header)
        return 0;
    RemoteWndListResponse response;
    response.m_jobName = GetJobName();
    // With nothing registered the viewer still gets an answer, with an empty list.
    for (const RemoteViewable* viewable : m_viewables)
        response.m_identifiers.Add(std::make_unique<RemoteWndIdentifier>(viewable->GetName(), viewable->GetId()));
    // A failed send is only logged; the request counts as processed and the result stays 1.
    if (!m_socket->SendPacketsWithHeaderTo(header->GetAddress(), { &response }))
        qCInfo(lcQorLink).noquote() << "Remote viewing: the window list did not reach"
                                    << header->GetAddress().GetComputer() << header->GetAddress().GetPort();
    return 1;
}

int RemoteDialogServerWrapper::ProcessWndListSelection(const QuickHeader* header, const RemoteWndListResponse& response)
{
    if (!header)
        return 0;
    const SockAddress& viewer = header->GetAddress();
    // A window named twice is started once: each start sends a picture.
    std::set<int> started;
    for (size_t i = 0; i < response.m_identifiers.GetSize(); ++i) {
        const RemoteWndIdentifier* identifier = response.m_identifiers.GetAt(i);
        // insert reports false for an id seen before: of the ids 4, 7, 4 the last is skipped.
        // Empty entries are passed over as well.
        if (!identifier || !started.insert(identifier->m_id).second)
            continue;
        RemoteViewable* viewable = FindViewableWnd(identifier->m_id);
        if (!viewable || !viewable->EstablishCommunication(viewer))
            continue;
        // A viewer may select the same window again in a later message. It is served again, but
        // the pair of window and address is stored once.
        const bool known = std::any_of(m_watchers.begin(), m_watchers.end(), [&](const RemoteMonitor& m) {
            return m.identifier.m_id == identifier->m_id && m.address == viewer;
        });
        if (known)
            continue;
        // Tested after the viewable has started, so the viewer is served even with 256 watches
        // stored. Without an entry, RemoveRemoteViewable will not tell it when the window goes.
        if (m_watchers.size() >= kMaxWatchers) {
            qCWarning(lcQorLink).noquote() << "Remote viewing: the watch of" << viewer.GetComputer() << viewer.GetPort()
                                           << "is not remembered: too many watches";
            continue;
        }
        m_watchers.push_back({ *identifier, viewer });
    }
    return 1;
}

int RemoteDialogServerWrapper::ProcessRemoteWndConnection(const QuickHeader*, const RemoteWndConnection& connection)
{
    // Only closing notices have an effect. A negative port is turned away before the conversion to
    // unsigned, which would make 4294967295 of -1.
    if (!connection.m_closing || connection.m_port < 0)
        return 1;
    // The viewer is identified by the address inside the message, which must equal the one stored
    // from the header of its selection.
    const SockAddress viewer(connection.m_address, quint32(connection.m_port));
    int id = -1;
    // The viewer is gone: a picture queued for it would only fail.
    if (RemoveWatcher(viewer, &id))
        if (RemoteViewable* viewable = FindViewableWnd(id))
            viewable->ForgetViewer(viewer);
    return 1;
}

/*
 * Plays the host's end of an instrument link on a loopback port: it reports the packets that
 * arrive as lines of text and answers some of them with fixed values. A new connection counts as a
 * heartbeat until its first bytes hand it to the packet socket, which passes decoded batches to
 * OnBatch. A log-on in a batch sets m_client, the address Send uses until the drop command clears
 * m_hasClient. Replies to requests pass through Answer, where silent and hold can stop or queue
 * them, while the sign-on and the packets sent by Command go straight to Send.
 */
#include "tools/simhost/InstHost.h"

#include "qorcore/link/messages/KVIPCribSheet.h"
#include "qorcore/link/messages/KVIPFlags.h"
#include "qorcore/link/messages/KVIPHardwareConnected.h"
#include "qorcore/link/messages/KVIPInfo.h"
#include "qorcore/link/messages/KVIPInitiateJumpFromInstrument.h"
#include "qorcore/link/messages/KVIPJumpKVInstrument.h"
#include "qorcore/link/messages/KVIPMeasData.h"
#include "qorcore/link/messages/KVIPMeasurement.h"
#include "qorcore/link/messages/KVIPMeasureCommands.h"
#include "qorcore/link/messages/KVIPObjectQuery.h"
#include "qorcore/link/messages/KVIPSignOn.h"
#include "qorcore/link/messages/KVIPUserName.h"
#include "qorcore/link/messages/KVIPWindowCommand.h"
#include "qorcore/link/messages/KVIPWindowState.h"
#include "qorcore/link/messages/KVIRCBusy.h"
#include "qorcore/link/messages/KVIRCInitialization.h"
#include "qorcore/link/messages/KVIRCMeasure.h"
#include "qorcore/link/messages/KVIRCNaming.h"
#include "qorcore/link/messages/KVIRCVisibility.h"
#include "qorcore/link/messages/MPResult.h"
#include "qorcore/link/transport/QuickHeader.h"
#include "qorcore/link/messages/QuickSockMessage.h"

#include "qorcore/foundation/ObArrayHelper.h"

#include <QTcpSocket>
#include <utility>

// Adapter that turns the packet socket's virtual callback into a call on the host. The batch
// belongs to ProcessPacket and ends with it, so OnBatch must not keep pointers to its items.
class InstHost::Socket : public QuickSock
{
public:
    explicit Socket(InstHost* owner) : QuickSock(0), m_owner(owner) {}
    void ProcessPacket(PacketBatch batch) override { m_owner->OnBatch(batch); }

private:
    InstHost* m_owner;
};

// The initialisers of m_machine use m_sock and m_report, so the class has to declare those two
// before it, whatever order is written here. The parameter report has been moved from by then and
// must not be used in its place.
InstHost::InstHost(const Options& options, std::function<void(const QString&)> report)
    : m_options(options), m_report(std::move(report)), m_sock(std::make_unique<Socket>(this)),
      m_machine(*m_sock, m_report)
{
    connect(&m_server, &QTcpServer::newConnection, this, &InstHost::OnAccept);
}

InstHost::~InstHost()
{
    // The heartbeats are children of this object, so the QObject base deletes them after the
    // members are gone. Cutting their signals first keeps the lambdas of OnAccept, which use
    // m_heartbeats and m_report, from running during teardown.
    for (QTcpSocket* hb : m_heartbeats)
        hb->disconnect(this);
}

// False when the port cannot be bound, for instance because another listener has it. Only clients
// on the same machine can connect.
bool InstHost::Start()
{
    return m_server.listen(QHostAddress::LocalHost, m_options.port);
}

void InstHost::OnAccept()
{
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // A pending socket starts as a child of m_server; from here on this object owns it.
        socket->setParent(this);
        m_heartbeats.push_back(socket);
        // Until it sends something the connection counts as a heartbeat; its first bytes make it a batch, read
        // by the packet socket from then on.
        auto promote = [this, socket] {
            if (!socket->bytesAvailable())
                return;
            // Both connections must go before the hand-over. Otherwise later packet data would
            // promote the socket a second time, and its closing would report a lost heartbeat and
            // delete a socket that is no longer ours.
            socket->disconnect(this);
            m_heartbeats.erase(std::remove(m_heartbeats.begin(), m_heartbeats.end(), socket), m_heartbeats.end());
            // Gives up ownership, so that destroying this object does not delete a socket the
            // packet side is using.
            socket->setParent(nullptr);
            m_sock->ReadAcceptedSocket(socket);
        };
        connect(socket, &QTcpSocket::readyRead, this, promote);
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The drop command's disconnectFromHost can run this before it returns, which is why
            // that loop walks a copy of m_heartbeats.
            m_heartbeats.erase(std::remove(m_heartbeats.begin(), m_heartbeats.end(), socket), m_heartbeats.end());
            m_report(QStringLiteral("HEARTBEAT LOST"));
            socket->deleteLater();
        });
        // Bytes that came in before readyRead was connected may raise no further signal, so they
        // are checked for once by hand.
        if (socket->bytesAvailable())
            promote();
    }
}

// The text in what is only a label for the report. Without a logged-on client the packet is
// dropped, not queued, and the report says NOCLIENT.
void InstHost::Send(const CObject& packet, const QString& what)
{
    if (!m_hasClient) {
        m_report(QStringLiteral("NOCLIENT ") + what);
        return;
    }
    const int sent = m_sock->SendPacket(m_client, &packet);
    m_report(QStringLiteral("SENT %1 %2").arg(what).arg(sent));
}

void InstHost::Answer(CObject& packet)
{
    // Silence comes before holding: a silenced answer is neither reported nor kept, and release
    // will not bring it back.
    if (m_silent)
        return;
    const QString what = QString::fromLatin1(packet.GetRuntimeClass()->m_lpszClassName);
    // At most 64 answers wait. With 64 already held, the next one goes out at once, ahead of them.
    if (m_hold && m_held.size() < 64) {
        // Callers pass a local variable that ends with their branch, so the queue needs its own
        // copy.
        m_held.emplace_back(ObArrayHelper::Copy(packet));
        m_report(QStringLiteral("HELD ") + what);
        return;
    }
    Send(packet, what);
}

void InstHost::OnBatch(PacketBatch& batch)
{
    // The header is itself an item of the batch, recognised below by its address and skipped. It
    // can be null, which matters for a log-on.
    const QuickHeader* header = m_sock->ProcessPacketHeader(batch);
    for (auto& item : batch) {
        if (!item || item.get() == header)
            continue;
        CObject& o = *item;
        const QString name = QString::fromLatin1(o.GetRuntimeClass()->m_lpszClassName);
        // The first matching type wins, so a type derived from another one in this chain must be
        // tested before its base.
        if (auto* user = dynamic_cast<KVIPUserName*>(&o)) {
            // The header is the only source of the client's address, so a log-on without one
            // changes nothing.
            if (!header) {
                m_report(QStringLiteral("LOGON WITHOUT HEADER"));
                continue;
            }
            // There is one client at a time: a later log-on replaces the earlier address, and
            // everything sent afterwards goes to the new one.
            m_client = header->GetAddress();
            m_hasClient = true;
            m_report(QStringLiteral("LOGON %1 %2").arg(user->m_name).arg(m_client.GetPort()));
            // This name becomes the client like any other but gets no sign-on and no KVIPInfo.
            if (user->m_name == QLatin1String("Machine"))
                continue;
            KVIPSignOn signOn;
            signOn.instrumentTypeId = short(m_options.instrumentType);
            signOn.instrumentArrayIndex = 3;
            signOn.collectionName = QStringLiteral("A");
            signOn.fullName = QStringLiteral("Simulated Tracker");
            signOn.mainWindowHandle = m_options.mainWindow;
            Send(signOn, name == QString() ? QString() : QStringLiteral("KVIPSignOn"));
            KVIPInfo info;
            Send(info, QStringLiteral("KVIPInfo"));
        } else if (auto* req = dynamic_cast<KVIPRequestInstrument*>(&o)) {
            m_report(QStringLiteral("GOT KVIPRequestInstrument"));
            KVIPRequestInstrument answer;
            answer.m_success = 1;
            // This id needs more than 32 bits (the unsigned limit is 4294967295), so a reader that
            // narrows it ends up with a different number.
            answer.m_instrumentId = 1234567890123ULL;
            answer.m_instrumentIndex = 2;
            Q_UNUSED(req);
            Answer(answer);
        } else if (auto* lock = dynamic_cast<KVIPRequestContainerLock*>(&o)) {
            m_report(QStringLiteral("GOT KVIPRequestContainerLock %1 %2 %3")
                         .arg(lock->m_unlock)
                         .arg(lock->m_containerName, lock->m_text));
            // Only a lock gets an answer; an unlock is just reported. A lock on "Points" comes
            // back as "Points (locked)".
            if (!lock->m_unlock) {
                KVIPRequestContainerLock answer;
                answer.m_result = 1;
                answer.m_containerName = lock->m_containerName + QStringLiteral(" (locked)");
                Answer(answer);
            }
        } else if (dynamic_cast<KVIPCollectionList*>(&o)) {
            m_report(QStringLiteral("GOT KVIPCollectionList"));
            KVIPCollectionList answer;
            answer.m_texts.Add(QStringLiteral("A"));
            answer.m_texts.Add(QStringLiteral("Survey"));
            Answer(answer);
        } else if (dynamic_cast<KVIPContainerList*>(&o)) {
            m_report(QStringLiteral("GOT KVIPContainerList"));
            KVIPContainerList answer;
            answer.m_texts.Add(QStringLiteral("Points"));
            answer.m_texts.Add(QStringLiteral("Frames"));
            answer.m_texts.Add(QStringLiteral("Nests"));
            // Which request this answers, so that a late answer can be told from a fresh one.
            ++m_containerRequests;
            // The count rises for silenced and held requests too, and while numbering is off. If
            // two requests were silenced, the next answer carries "request 3".
            if (m_numberAnswers)
                answer.m_texts.Add(QStringLiteral("request %1").arg(m_containerRequests));
            Answer(answer);
        } else if (auto* flags = dynamic_cast<KVIPFlags*>(&o)) {
            m_report(QStringLiteral("GOT KVIPFlags %1").arg(flags->m_flag));
        } else if (auto* jump = dynamic_cast<KVIPJumpKVInstrument*>(&o)) {
            m_report(QStringLiteral("GOT KVIPJumpKVInstrument %1 %2").arg(jump->m_hostAddress).arg(jump->m_port));
        } else if (auto* hw = dynamic_cast<KVIPHardwareConnected*>(&o)) {
            m_report(QStringLiteral("GOT KVIPHardwareConnected %1 %2").arg(hw->m_name).arg(hw->m_items.GetSize()));
        } else if (auto* cs = dynamic_cast<KVIPContextSensitiveMeasurement*>(&o)) {
            m_report(QStringLiteral("GOT KVIPContextSensitiveMeasurement %1 %2 %3")
                         .arg(cs->m_notify)
                         .arg(cs->m_lastGeometryRequest)
                         .arg(cs->m_flag));
        } else if (auto* rm = dynamic_cast<KVIPRemoveMeasurement*>(&o)) {
            m_report(QStringLiteral("GOT KVIPRemoveMeasurement %1").arg(int(rm->m_flag)));
        } else if (auto* ij = dynamic_cast<KVIPInitiateJumpFromInstrument*>(&o)) {
            m_report(QStringLiteral("GOT KVIPInitiateJumpFromInstrument %1 %2 %3")
                         .arg(ij->m_instrumentId)
                         .arg(ij->m_flag)
                         .arg(ij->m_frame.GetTranslation().x));
        } else if (auto* crib = dynamic_cast<KVIPCribSheet*>(&o)) {
            m_report(QStringLiteral("GOT KVIPCribSheet %1 %2 %3 %4")
                         .arg(crib->m_target.m_collectionName, crib->m_target.m_groupName, crib->m_target.m_targetName,
                              crib->m_measMode.m_modeName));
        } else if (auto* done = dynamic_cast<KVIPOnMeasDone*>(&o)) {
            m_report(QStringLiteral("GOT KVIPOnMeasDone %1 %2 %3")
                         .arg(done->m_status)
                         .arg(done->m_firstId)
                         .arg(done->m_secondId));
        } else if (auto* mp = dynamic_cast<MPResult*>(&o)) {
            m_report(QStringLiteral("GOT MPResult %1 %2").arg(mp->m_id).arg(mp->m_status));
        } else if (auto* init = dynamic_cast<KVIRCInitialization*>(&o)) {
            m_report(QStringLiteral("GOT KVIRCInitialization %1 %2")
                         .arg(init->m_firstCapability)
                         .arg(init->m_secondCapability));
        } else if (auto* vis = dynamic_cast<KVIRCVisibility*>(&o)) {
            m_report(QStringLiteral("GOT KVIRCVisibility %1 %2 %3")
                         .arg(vis->m_toolbarVisible)
                         .arg(vis->m_apply)
                         .arg(vis->m_visible));
        } else if (auto* busy = dynamic_cast<KVIRCBusy*>(&o)) {
            m_report(QStringLiteral("GOT KVIRCBusy %1").arg(int(busy->m_busy)));
        } else if (auto* naming = dynamic_cast<KVIRCNaming*>(&o)) {
            m_report(QStringLiteral("GOT KVIRCNaming %1 %2 %3 %4")
                         .arg(naming->m_secondFlag)
                         .arg(naming->m_collection, naming->m_group, naming->m_target));
        } else if (auto* command = dynamic_cast<KVIPWindowCommand*>(&o)) {
            m_report(QStringLiteral("GOT KVIPWindowCommand %1 %2").arg(command->m_command).arg(command->m_window));
            // A dock request: the dialog goes into the container, at its place.
            if (command->m_command == 40008 && m_options.container) {
                // Both go out in this order through Send, so silent and hold do not affect them.
                // With a container id of 0 the request is only reported.
                Send(KVIPWindowCommand(40010, m_options.container), QStringLiteral("KVIPWindowCommand 40010"));
                Send(KVIPWindowCommand(40007, m_options.container), QStringLiteral("KVIPWindowCommand 40007"));
            }
        } else if (auto* measurement = dynamic_cast<KVIPMeasurement*>(&o)) {
            // The text and the first measured point, when it is one.
            QString point;
            // The size check keeps GetAt(0) off an empty array. Any other kind of first item
            // leaves point empty. The leading space is part of point, so the line has no trailing
            // blank without it; an x of 1.23456 prints as 1.235.
            if (measurement->m_measData.GetSize() > 0)
                if (auto* xyz = dynamic_cast<KVIPMeasDataXYZ*>(measurement->m_measData.GetAt(0)))
                    point = QStringLiteral(" %1 %2 %3")
                                .arg(xyz->m_point.x, 0, 'f', 3)
                                .arg(xyz->m_point.y, 0, 'f', 3)
                                .arg(xyz->m_point.z, 0, 'f', 3);
            // Both texts go into one arg call, so a "%2" inside the packet's own text is not taken
            // for a placeholder.
            m_report(QStringLiteral("GOT KVIPMeasurement %1%2").arg(measurement->m_text1, point));
        } else if (m_machine.OnPacket(o, header)) {
        } else {
            // Reached when neither the types above nor m_machine took the packet; the class name
            // is all that is reported.
            m_report(QStringLiteral("GOT ") + name);
        }
    }
}

// Runs one command line. False means the line was blank or its first word unknown; true does not
// mean that a packet went out, since Send may have reported NOCLIENT.
bool InstHost::Command(const QString& line)
{
    // Repeated spaces count as one, so an argument can neither be empty nor contain a space.
    const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.isEmpty())
        return false;
    const QString& c = w[0];
    // These commands get the whole word list, with the command itself at index 0, and a null
    // client while nobody is logged on.
    if (c == QLatin1String("mcmd") || c == QLatin1String("portal"))
        return m_machine.Command(w, m_hasClient ? &m_client : nullptr);
    // The fallback stands in only for a missing word; one that is not a number gives 0. So "hold"
    // turns holding on, while "hold 0" and "hold x" turn it off.
    auto arg = [&](int i, int fallback = 0) { return w.size() > i ? w[i].toInt() : fallback; };
    if (c == QLatin1String("silent")) {
        m_silent = arg(1, 1) != 0;
        m_report(QStringLiteral("OK silent"));
    } else if (c == QLatin1String("number")) {
        m_numberAnswers = arg(1, 1) != 0;
        m_report(QStringLiteral("OK number"));
    } else if (c == QLatin1String("hold")) {
        // Turning this off does not send what is already held; those answers stay in m_held until
        // release.
        m_hold = arg(1, 1) != 0;
        m_report(QStringLiteral("OK hold"));
    } else if (c == QLatin1String("release")) {
        // The kept answers go out in order, and answers go out at once again.
        m_hold = false;
        // The exchange empties m_held before the first send, and the loop owns the old list. Send
        // is used directly, so the answers go out even under silent; with no client they are
        // reported and lost.
        for (const auto& held : std::exchange(m_held, {}))
            Send(*held, QString::fromLatin1(held->GetRuntimeClass()->m_lpszClassName));
        m_report(QStringLiteral("OK release"));
    } else if (c == QLatin1String("drop")) {
        // The host vanishes for its clients: every heartbeat closes; the port stays open for a new log-on.
        for (QTcpSocket* hb : std::vector<QTcpSocket*>(m_heartbeats))
            hb->disconnectFromHost();
        // Sends now report NOCLIENT until another log-on with a header arrives.
        m_hasClient = false;
        m_report(QStringLiteral("OK drop"));
    } else if (c == QLatin1String("rcinit")) {
        Send(KVIRCInitialization(), c);
    } else if (c == QLatin1String("rcvisibility")) {
        KVIRCVisibility p;
        p.m_toolbarVisible = arg(1);
        p.m_apply = arg(2);
        p.m_visible = arg(3);
        Send(p, c);
    } else if (c == QLatin1String("rcbusy")) {
        Send(KVIRCBusy(), c);
    } else if (c == QLatin1String("rcnaming")) {
        KVIRCNaming p;
        p.m_requestFlag = arg(1);
        p.m_secondFlag = arg(2);
        // A missing word gives an empty string here, where indexing past the end would be invalid.
        p.m_collection = w.value(3);
        p.m_group = w.value(4);
        p.m_target = w.value(5);
        Send(p, c);
    } else if (c == QLatin1String("rcmeasure")) {
        Send(KVIRCMeasure(), c);
    } else if (c == QLatin1String("rcother")) {
        // A remote-control packet of no kind the interface names.
        Send(KVIRCPacket(), c);
    } else if (c == QLatin1String("stray")) {
        // A message an interface does not expect.
        QuickSockMessage p;
        Send(p, c);
    } else if (c == QLatin1String("crib")) {
        KVIPCribSheet p;
        p.m_firstId = arg(1, -1);
        p.m_secondId = arg(2, -1);
        Send(p, c);
    } else if (c == QLatin1String("mpresult")) {
        MPResult p;
        p.m_id = arg(1, -1);
        Send(p, c);
    } else if (c == QLatin1String("windowstate")) {
        KVIPWindowState p;
        p.m_showCommand = arg(1, 5);
        Send(p, c);
    } else if (c == QLatin1String("wcmd")) {
        // The whole line serves as the label, so the report shows which command and window were
        // asked for.
        Send(KVIPWindowCommand(quint32(arg(1)), arg(2)), line);
    } else if (c == QLatin1String("signon")) {
        KVIPSignOn p;
        // Without an argument the type is the one used at log-on. The index and the names are left
        // as KVIPSignOn sets them.
        p.instrumentTypeId = short(arg(1, m_options.instrumentType));
        p.mainWindowHandle = m_options.mainWindow;
        Send(p, c);
    } else if (c == QLatin1String("jump")) {
        KVIPJumpKVInstrument p;
        p.m_hostAddress = w.value(1);
        p.m_port = arg(2);
        // Defaults to 1 when left out; the cast keeps the low eight bits, so 256 becomes 0.
        p.m_jump = quint8(arg(3, 1));
        Send(p, c);
    } else {
        // Nothing is reported for an unknown word, so the caller has to act on the result.
        return false;
    }
    return true;
}

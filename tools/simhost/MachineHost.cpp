/*
 * Turns an already split text line into a machine or portal command and sends it over a shared
 * socket, and turns the objects that come back into report lines. Command builds the object, may
 * put a completion result ahead of it and picks the destination; Send then transmits it or reports
 * NOCLIENT. OnPacket works the other way and records the portal address, so a portal line ends in
 * NOCLIENT until a KVPPEstablishClient has arrived with a header. When either public method
 * returns false, nothing was sent or reported.
 */
#include "tools/simhost/MachineHost.h"

#include "qorcore/link/messages/KVMBMessages.h"
#include "qorcore/link/messages/MPResult.h"
#include "qorcore/link/messages/PortalMessages.h"
#include "qorcore/link/transport/QuickHeader.h"
#include "qorcore/link/transport/QuickSock.h"

#include <memory>

namespace {

// Ten significant digits without trailing zeros: 12.50 becomes "12.5", while 1e10 already switches
// to exponent form, "1e+10".
QString number(double v)
{
    return QString::number(v, 'g', 10);
}

QString translation(const Transform& frame)
{
    const Vector t = frame.GetTranslation();
    return number(t.x) + QLatin1Char(' ') + number(t.y) + QLatin1Char(' ') + number(t.z);
}

// A frame from three translation values and, when given, three rotation angles in degrees.
Transform frameFrom(const QStringList& v)
{
    // An index past the end gives an empty string, which converts to 0, so missing angles and
    // unreadable words count as 0 instead of failing the command.
    auto at = [&](int i) { return v.value(i).toDouble(); };
    // The constructor takes the angles first, the line gives them last: "1 2 3 0 0 90" becomes
    // Transform(0, 0, 90, 1, 2, 3).
    return Transform(at(3), at(4), at(5), at(0), at(1), at(2));
}

} // namespace

// The socket is held by reference and must outlive this object; the callback is called unchecked,
// so it must not be empty.
MachineHost::MachineHost(QuickSock& sock, std::function<void(const QString&)> report)
    : m_sock(sock), m_report(std::move(report))
{}

// True means the line was understood, not that it was delivered: a missing client still returns
// true.
bool MachineHost::Command(const QStringList& words, const SockAddress* machine)
{
    if (words.size() < 2)
        return false;
    const QString& family = words[0];
    const bool portal = family == QLatin1String("portal");
    if (!portal && family != QLatin1String("mcmd"))
        return false;
    const QString& kind = words[1];
    // The arguments without the step and report words.
    QStringList args;
    std::unique_ptr<MPResult> step;
    bool report = false;
    // Taking these words out keeps the argument positions intact: "frame 1 step=5 2 3" leaves 1,
    // 2, 3. If step= occurs twice, the last one wins.
    for (const QString& w : words.mid(2)) {
        if (w.startsWith(QLatin1String("step="))) {
            step = std::make_unique<MPResult>();
            step->m_id = w.mid(5).toInt();
        } else if (portal && w == QLatin1String("report")) {
            report = true;
        } else {
            // For mcmd, "report" is an ordinary argument, so "mcmd named report" asks for a
            // position of that name.
            args << w;
        }
    }

    std::unique_ptr<CObject> command;
    if (portal) {
        auto p = std::make_unique<KVPPMachineCommand>();
        p->m_reportFrame = report ? 1 : 0;
        if (kind == QLatin1String("named")) {
            p->m_namedPosition = 1;
            p->m_driveToFrame = 0;
            p->m_positionName = args.value(0);
        } else if (kind == QLatin1String("frame")) {
            p->m_driveToFrame = 1;
            p->m_frame = frameFrom(args);
        } else {
            return false;
        }
        command = std::move(p);
    } else if (kind == QLatin1String("actuators")) {
        auto p = std::make_unique<KVMBDriveMachineToActuatorValues>();
        p->m_target.SetSize(int(args.size()), 1);
        for (int i = 0; i < args.size(); ++i)
            p->m_target[i] = args[i].toDouble();
        command = std::move(p);
    } else if (kind == QLatin1String("frame")) {
        auto p = std::make_unique<KVMBDriveMachineToFrame>();
        p->m_target = frameFrom(args);
        command = std::move(p);
    } else if (kind == QLatin1String("named")) {
        auto p = std::make_unique<KVMBDriveMachineToNamedPosition>();
        p->m_position = args.value(0);
        command = std::move(p);
    } else if (kind == QLatin1String("path")) {
        auto p = std::make_unique<KVMBDriveMachineThroughPath>();
        // Only whole triples count: seven values give two frames and the seventh is dropped. Each
        // frame gets zero rotation.
        for (int i = 0; i + 2 < args.size(); i += 3)
            p->m_frames.Add(frameFrom(args.mid(i, 3)));
        command = std::move(p);
    } else if (kind == QLatin1String("transform")) {
        auto p = std::make_unique<KVMBMachineTransformAndWorkingFrame>();
        p->m_machineTransform = frameFrom(args);
        command = std::move(p);
    } else if (kind == QLatin1String("setparam")) {
        auto p = std::make_unique<KVMBSetMachineParameter>();
        p->m_name = args.value(0);
        // Whole numbers only; text such as "2.5" does not convert and is sent as 0.
        p->m_parameter = args.value(1).toLongLong();
        command = std::move(p);
    } else if (kind == QLatin1String("getparam")) {
        auto p = std::make_unique<KVMBMachineParameter>();
        p->m_name = args.value(0);
        command = std::move(p);
    } else if (kind == QLatin1String("status")) {
        command = std::make_unique<KVMBGetStatusNow>();
    } else {
        return false;
    }

    // The batch borrows its objects; step and command own them until this method returns.
    std::vector<const CObject*> batch;
    if (step)
        batch.push_back(step.get());
    batch.push_back(command.get());
    // A portal line ignores the machine argument and uses the recorded address; mcmd uses the
    // caller's pointer, which may be null.
    Send(batch, portal ? (m_hasPortal ? &m_portal : nullptr) : machine, family + QLatin1Char(' ') + kind);
    return true;
}

void MachineHost::Send(const std::vector<const CObject*>& batch, const SockAddress* to, const QString& what)
{
    if (!to) {
        m_report(QStringLiteral("NOCLIENT ") + what);
        return;
    }
    // The host's socket serves one thread: setting its destination for this send alone is safe.
    m_sock.SetDestinationAddress(*to);
    const int sent = m_sock.SendPackets(batch);
    m_report(QStringLiteral("SENT %1 %2").arg(what).arg(sent));
}

bool MachineHost::OnPacket(const CObject& object, const QuickHeader* header)
{
    if (auto* client = dynamic_cast<const KVPPEstablishClient*>(&object)) {
        if (!header) {
            m_report(QStringLiteral("PORTAL WITHOUT HEADER"));
            return true;
        }
        // A later announcement replaces the earlier address, so portal commands go to the latest
        // client.
        m_portal = header->GetAddress();
        m_hasPortal = true;
        m_report(QStringLiteral("PORTAL %1 %2").arg(client->m_clientName).arg(m_portal.GetPort()));
    } else if (auto* done = dynamic_cast<const KVMBDriveMachineCompleted*>(&object)) {
        m_report(QStringLiteral("GOT KVMBDriveMachineCompleted %1 %2")
                     .arg(done->m_success)
                     .arg(translation(done->m_state.m_frame)));
    } else if (auto* status = dynamic_cast<const KVMBGetStatusNow*>(&object)) {
        QString values;
        // Each value brings its own leading space, so the format needs none before %3 and an empty
        // list leaves no trailing blank.
        for (int i = 0; i < status->m_state.m_actuatorValues.GetSize(); ++i)
            values += QLatin1Char(' ') + number(status->m_state.m_actuatorValues[i]);
        m_report(QStringLiteral("GOT KVMBGetStatusNow %1 %2%3")
                     .arg(status->m_result)
                     .arg(translation(status->m_state.m_frame), values));
    } else if (auto* parameter = dynamic_cast<const KVMBMachineParameter*>(&object)) {
        m_report(QStringLiteral("GOT KVMBMachineParameter %1 %2").arg(parameter->m_name).arg(parameter->m_parameter));
    } else if (auto* report = dynamic_cast<const KVPPMachineCommand*>(&object)) {
        m_report(QStringLiteral("GOT KVPPMachineCommand %1").arg(translation(report->m_frame)));
    } else {
        return false;
    }
    return true;
}

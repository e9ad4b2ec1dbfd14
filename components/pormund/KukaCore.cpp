/*
 * Translates between the controller's wire frames and the application's typed events and calls.
 * Incoming frames pass through RaiseRequestEvent, which unpacks the fields and raises the matching
 * event; the application answers with an Ack method, which packs a reply and sends it over the
 * link. The link object owns the connection and holds the shared properties: debug flag, abort
 * flag and pending error code. The next acknowledgement of whichever kind takes that code, so it
 * has to be set before the acknowledgement it belongs to.
 */
#include "components/pormund/KukaCore.h"

#include "components/pormund/KukaLink.h"
#include "components/pormund/KukaWire.h"

#include <atomic>
#include <cstdio>

namespace KukaCoreInterface {

using namespace KukaWire;

namespace {

// Reads consecutive doubles in wire order. Collecting them first matters because C++ does not fix
// the order in which the arguments of a call are evaluated, so several reads inside one Raise
// could swap fields.
std::vector<double> Doubles(Reader& r, int count)
{
    std::vector<double> v(std::size_t(count), 0.0);
    for (double& d : v)
        d = r.F64();
    return v;
}

} // namespace

// Returns true when the kind is known, even if its event has no handlers, and false otherwise. The
// handlers run inside this call, so a slow one delays the return.
bool RaiseRequestEvent(KukaCore& core, const Frame& frame)
{
    Reader r(frame);
    switch (frame.kind) {
    case PositionUpdate: {
        const auto p = Doubles(r, 6);
        // The fields are read into locals in frame order, and at most one read is left inside the
        // Raise call. With two there, turn could be taken from the bytes of status.
        const qint32 status = r.I32();
        const qint32 turn = r.I32();
        core.PositionUpdateCallback.Raise(p[0], p[1], p[2], p[3], p[4], p[5], status, turn, r.Flag());
        return true;
    }
    case JointsUpdate: {
        const auto j = Doubles(r, 6);
        core.JointsUpdateCallback.Raise(j[0], j[1], j[2], j[3], j[4], j[5], r.Flag());
        return true;
    }
    case FullPositionUpdate: {
        // Joints come first here and the position second; the target point requests below have
        // them the other way round.
        const auto v = Doubles(r, 12);
        const qint32 status = r.I32();
        const qint32 turn = r.I32();
        core.FullPositionUpdateCallback.Raise(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11],
                                              status, turn, r.Flag());
        return true;
    }
    case ForwardKinematics: {
        const auto p = Doubles(r, 6);
        const qint32 status = r.I32();
        core.ForwardKinematicsCallback.Raise(p[0], p[1], p[2], p[3], p[4], p[5], status, r.I32());
        return true;
    }
    case InverseKinematics: {
        const auto j = Doubles(r, 6);
        core.InverseKinematicsCallback.Raise(j[0], j[1], j[2], j[3], j[4], j[5]);
        return true;
    }
    case JointRangeInfo: {
        // A minus and a plus limit for each of seven joints.
        const auto v = Doubles(r, 14);
        core.JointRangeInfoCallback.Raise(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11],
                                          v[12], v[13]);
        return true;
    }
    case ErrorCondition: core.ErrorConditionCallback.Raise(r.I32()); return true;
    case DefaultAction: core.DefaultActionCallback.Raise(); return true;
    case OpenCalibration: core.OpenCalibrationCallback.Raise(r.I32()); return true;
    case ClearCalibration: core.ClearCalibrationCallback.Raise(r.I32()); return true;
    case SolveCalibration: {
        const qint32 calId = r.I32();
        const qint32 mode = r.I32();
        const auto p = Doubles(r, 6);
        core.SolveCalibrationCallback.Raise(calId, mode, p[0], p[1], p[2], p[3], p[4], p[5]);
        return true;
    }
    case CloseCalibration: {
        const qint32 calId = r.I32();
        core.CloseCalibrationCallback.Raise(calId, r.I32());
        return true;
    }
    case SelectCalibration: core.SelectCalibrationCallback.Raise(r.I32()); return true;
    case AddToolData: {
        const qint32 calId = r.I32();
        const qint32 tool = r.I32();
        // Six frame values, the mass, then three values each for cx to cz and jx to jz: 6 + 1 + 3
        // + 3 = 13.
        const auto v = Doubles(r, 13);
        core.AddToolDataCallback.Raise(calId, tool, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10],
                                       v[11], v[12]);
        return true;
    }
    case AddCalibrationPoint:
    // Both kinds share one layout and one handler type, which is what lets a single reference
    // stand for either event. If one of them gains a field, the cases must be split.
    case CheckTargetPoint: {
        const qint32 calId = r.I32();
        const qint32 tool = r.I32();
        const qint32 pointId = r.I32();
        const auto v = Doubles(r, 12);
        const qint32 tcpMode = r.I32();
        // Has to be a reference, as an Event cannot be copied.
        auto& event =
            frame.kind == AddCalibrationPoint ? core.AddCalibrationPointCallback : core.CheckTargetPointCallback;
        event.Raise(calId, tool, pointId, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11],
                    tcpMode);
        return true;
    }
    case RefineTargetPoint: {
        const qint32 calId = r.I32();
        const qint32 tool = r.I32();
        const auto v = Doubles(r, 12);
        core.RefineTargetPointCallback.Raise(calId, tool, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9],
                                             v[10], v[11]);
        return true;
    }
    case GetToolFrame: {
        const qint32 calId = r.I32();
        core.GetToolFrameCallback.Raise(calId, r.I32());
        return true;
    }
    case GetBaseFrame: core.GetBaseFrameCallback.Raise(r.I32()); return true;
    // Three kinds with the same fields: calibration, tool and six joints. Only the event differs.
    case GetRefinedTcpFrame:
    case SetRefinedFlangeFrame:
    case GetDeflectionData: {
        const qint32 calId = r.I32();
        const qint32 tool = r.I32();
        const auto j = Doubles(r, 6);
        auto& event = frame.kind == GetRefinedTcpFrame      ? core.GetRefinedTcpFrameCallback
                      : frame.kind == SetRefinedFlangeFrame ? core.SetRefinedFlangeFrameCallback
                                                            : core.GetDeflectionDataCallback;
        event.Raise(calId, tool, j[0], j[1], j[2], j[3], j[4], j[5]);
        return true;
    }
    // Nothing has been read or raised for an unknown kind; the caller decides what to do with the
    // frame.
    default: return false;
    }
}

// The link receives a reference to this object while it is still being constructed. m_link is
// declared after the events, so they already exist by then.
KukaCore::KukaCore() : m_link(std::make_unique<KukaLink>(*this)) {}

KukaCore::~KukaCore()
{
    // The link goes first, while the events its receive thread raises are still alive.
    m_link.reset();
}

bool KukaCore::DebugVerbose() const
{
    return m_link->Props().debugVerbose.load();
}

void KukaCore::SetDebugVerbose(bool verbose)
{
    m_link->Props().debugVerbose = verbose;
}

bool KukaCore::AbortRcvThread() const
{
    return m_link->Props().abortRcvThread.load();
}

void KukaCore::SetAbortRcvThread(bool abort)
{
    // The flag is stored before the stop is requested, so code woken by the request already sees
    // it. Passing false only clears the flag and restarts nothing.
    m_link->Props().abortRcvThread = abort;
    if (abort)
        m_link->RequestStop();
}

void KukaCore::SetAckErrorCode(qint32 errorCode)
{
    // A second code set before an acknowledgement goes out replaces the first.
    m_link->Props().ackErrorCode = errorCode;
}

void KukaCore::ConnectAndListen()
{
    // A link that still runs but has been told to abort does not count as listening, so the call
    // goes on to start it anew.
    if (m_link->IsRunning() && !m_link->Props().abortRcvThread.load())
        return;
    // A new listening starts afresh: an earlier abort does not end it at once.
    m_link->Props().abortRcvThread = false;
    // Read at each start, so changed settings take effect with the next listening.
    const RobotListenSettings settings = RobotListenSettings::Read();
    if (!m_link->Start(settings)) {
        // The connect wait ends on this flag; the line tells the user why (a port taken by another program).
        std::fprintf(stderr, "KukaCore: cannot listen for the controller on %s port %u\n",
                     qPrintable(settings.address.toString()), unsigned(settings.port));
        // Set after the message is printed, so whoever waits on the flag finds the reason already
        // written.
        m_link->Props().abortRcvThread = true;
    }
}

void KukaCore::AbortRobotProgram()
{
    // The message must go out before Stop, which ends the link it travels on.
    m_link->Send(Writer(AbortProgram).Bytes());
    m_link->Stop();
}

quint16 KukaCore::ListeningPort() const
{
    return m_link->Port();
}

void KukaCore::CalibrationMeasurementComplete(bool success)
{
    // Completions bypass Ack: they carry no error code and leave a pending one for the next
    // acknowledgement.
    m_link->Send(Writer(MeasurementComplete).Flag(success).Bytes());
}

void KukaCore::SolutionComplete(bool success, double rms, double robustness)
{
    // The qualifier is needed because inside this method the plain name means the method itself,
    // not the message kind.
    m_link->Send(Writer(KukaWire::SolutionComplete).Flag(success).F64(rms).F64(robustness).Bytes());
}

namespace {

// An acknowledgement carries the error code set since the previous one and then clears it, so a failure is
// reported once and never sticks to the answers of later requests.
Writer Ack(KukaLink& link, std::uint16_t request)
{
    // The reply's kind is the request's kind with the kAck bits added. The cast is there because
    // the OR of two 16-bit values yields an int.
    Writer w(std::uint16_t(kAck | request));
    // Reading and clearing are one atomic step; done separately, a code set in between would be
    // lost. With 7 pending, this acknowledgement carries 7 and the next one 0.
    w.I32(link.Props().ackErrorCode.exchange(0));
    return w;
}

// Appends six doubles and returns the same writer, so further fields can be chained. It serves for
// joint values as well as for frames.
Writer& Frame6(Writer& w, double x, double y, double z, double rx, double ry, double rz)
{
    return w.F64(x).F64(y).F64(z).F64(rx).F64(ry).F64(rz);
}

} // namespace

void KukaCore::ErrorConditionAck()
{
    // Acknowledgements without parameters, like this one, consist of the error code alone.
    m_link->Send(Ack(*m_link, ErrorCondition).Bytes());
}

void KukaCore::DefaultActionAck()
{
    m_link->Send(Ack(*m_link, DefaultAction).Bytes());
}

void KukaCore::OpenCalibrationAck()
{
    m_link->Send(Ack(*m_link, OpenCalibration).Bytes());
}

void KukaCore::ClearCalibrationAck()
{
    m_link->Send(Ack(*m_link, ClearCalibration).Bytes());
}

void KukaCore::SolveCalibrationAck()
{
    m_link->Send(Ack(*m_link, SolveCalibration).Bytes());
}

void KukaCore::CloseCalibrationAck()
{
    m_link->Send(Ack(*m_link, CloseCalibration).Bytes());
}

void KukaCore::SelectCalibrationAck()
{
    m_link->Send(Ack(*m_link, SelectCalibration).Bytes());
}

void KukaCore::AddToolDataAck()
{
    m_link->Send(Ack(*m_link, AddToolData).Bytes());
}

void KukaCore::AddCalibrationPointAck()
{
    m_link->Send(Ack(*m_link, AddCalibrationPoint).Bytes());
}

void KukaCore::RefineTargetPointAck(double a1, double a2, double a3, double a4, double a5, double a6,
                                    qint32 momentPolarity)
{
    // A named writer is needed because Frame6 takes a non-const reference, which cannot bind to
    // the temporary Ack returns.
    Writer w = Ack(*m_link, RefineTargetPoint);
    Frame6(w, a1, a2, a3, a4, a5, a6).I32(momentPolarity);
    m_link->Send(w.Bytes());
}

void KukaCore::CheckTargetPointAck()
{
    m_link->Send(Ack(*m_link, CheckTargetPoint).Bytes());
}

void KukaCore::GetToolFrameAck(qint32 calId, qint32 toolNo, double x, double y, double z, double rx, double ry,
                               double rz, double mass, double cx, double cy, double cz, double jx, double jy, double jz)
{
    Writer w = Ack(*m_link, GetToolFrame);
    w.I32(calId).I32(toolNo);
    // After the two ids come the same 13 values, in the same order, as in an AddToolData request.
    Frame6(w, x, y, z, rx, ry, rz).F64(mass).F64(cx).F64(cy).F64(cz).F64(jx).F64(jy).F64(jz);
    m_link->Send(w.Bytes());
}

void KukaCore::GetBaseFrameAck(qint32 calId, double x, double y, double z, double rx, double ry, double rz)
{
    Writer w = Ack(*m_link, GetBaseFrame);
    // The calibration id goes in ahead of the frame, since I32 runs before Frame6 is entered.
    Frame6(w.I32(calId), x, y, z, rx, ry, rz);
    m_link->Send(w.Bytes());
}

void KukaCore::GetRefinedTcpFrameAck(qint32 calId, double x, double y, double z, double rx, double ry, double rz,
                                     qint32 momentPolarity)
{
    Writer w = Ack(*m_link, GetRefinedTcpFrame);
    Frame6(w.I32(calId), x, y, z, rx, ry, rz).I32(momentPolarity);
    m_link->Send(w.Bytes());
}

void KukaCore::SetRefinedFlangeFrameAck(qint32 calId, double x, double y, double z, double rx, double ry, double rz)
{
    Writer w = Ack(*m_link, SetRefinedFlangeFrame);
    // Unlike the other two replies to this request layout, this one ends with the frame and has no
    // moment polarity.
    Frame6(w.I32(calId), x, y, z, rx, ry, rz);
    m_link->Send(w.Bytes());
}

void KukaCore::GetDeflectionDataAck(qint32 calId, double x, double y, double z, double rx, double ry, double rz,
                                    qint32 momentPolarity)
{
    Writer w = Ack(*m_link, GetDeflectionData);
    // The polarity is an integer after the six doubles; the order of the chain is the order on the
    // wire.
    Frame6(w.I32(calId), x, y, z, rx, ry, rz).I32(momentPolarity);
    m_link->Send(w.Bytes());
}

} // namespace KukaCoreInterface

/*
 * Serves one robot controller over a socket: the program listens, the controller connects and
 * sends requests, and each complete request gets one reply. ConnectRobot waits in short turns
 * until OnAccept reports a connection. OnReceive then collects a message in m_receive and
 * DispositionMessage has it handled, filling m_reply, which is sent back at once. m_reply is kept
 * from one message to the next. Measurements and solves end later, and their completion methods
 * only write the outcome into m_reply, where the controller finds it in a following reply.
 */
#include "tarvix/AbbRobot.h"

#include "brontal/SixDOFVector.h"
#include "platform/CArchive.h"
#include "platform/HandlerCall.h"
#include "platform/MessageWindow.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/foundation/QorLog.h"
#include "qorcore/foundation/QorProgress.h"
#include "qorcore/math/GenVec.h"
#include "qorcore/math/Vector.h"
#include "tarvix/RobInterface.h"
#include "tarvix/RobInterfaceServices.h"
#include "tarvix/RobotSocket.h"
#include "tarvix/ZKToolData.h"

IMPLEMENT_DYNAMIC(AbbRobot, Robot)

namespace {

// Posted to the main dialog when the controller connection ended; it re-arms its reconnect timer.
constexpr unsigned kUwmRobotConnectionClosed = WM_USER + 103;
// Shortest message that carries the type, the length and at least one byte more.
constexpr qint32 kMinLength = 9;
// Type and length together; Length() belongs to the current message only after this many bytes
// have arrived.
constexpr int kHeaderBytes = 8;
// Longest time, in milliseconds, that a press of the cancel button can go unnoticed.
constexpr int kPollMs = 50;

} // namespace

// Failed messages and connection lines are counted by two separate objects, so frequent reconnects
// do not use up the lines meant for failures. Both callbacks hold the services by reference, so
// the services must outlive this object.
AbbRobot::AbbRobot(RobInterface* owner, RobInterfaceServices& services)
    : Robot(owner, services), m_failureLines(QStringLiteral("AbbRobot: ... %1 more messages failed"),
                                             [&services](const QString& text) { services.Log().ErrorF(text); }),
      m_linkLines(QStringLiteral("AbbRobot: ... %1 more lines on controller links"),
                  [&services](const QString& text) { services.Log().InfoF(text); })
{}

// Closes just the sockets; unlike OnClose it sets no status text and sends nothing to the main
// window.
AbbRobot::~AbbRobot()
{
    m_listenSocket->Close();
    m_connectionSocket->Close();
}

// One version byte follows the data of the base class. Loading reads it although nothing depends
// on its value yet: without that, whatever follows in the archive would be read one byte too
// early.
void AbbRobot::Serialize(CArchive& ar)
{
    Robot::Serialize(ar);
    if (ar.IsStoring()) {
        ar << BYTE(0);
    } else {
        BYTE version = 0;
        ar >> version;
    }
}

bool AbbRobot::ConnectRobot(QStringList& robotSysInfo, bool resetConnection)
{
    (void)resetConnection;
    // Events run during the wait below, so this can be called again while an earlier call is still
    // waiting. It then returns true at once; true therefore means connected or listening, not
    // always connected.
    if (m_listening || m_connected)
        return true;
    const auto attemptFailed = [&robotSysInfo] {
        robotSysInfo.append(QorLang[QStringLiteral("ABB robot connection attempt failed")]);
        return false;
    };
    if (ApplicationIsQuitting())
        return attemptFailed();

    // A status or frame from an earlier connection would otherwise go out with the first replies
    // of the new one, because the handlers write only the fields they need.
    m_reply.Clear();
    m_receive.Clear();
    m_receivedCount = 0;
    m_measurementPending = false;

    QorProgress progress;
    progress.Start(QorLang[QStringLiteral("Connecting to ABB Robot...")]);
    progress.SetMsg(QorLang[QStringLiteral("Waiting for Connection to ABB Robot ...")]);
    progress.StepBar(0);

    const ListenSettings settings = ReadListenSettings();
    if (!m_listenSocket->Listen(settings.address, settings.port, 1, settings.allowedPeers)) {
        Services().Log().Info(QStringLiteral("AbbRobot: cannot listen on %s port %d, error = %d\n"),
                              settings.address.toString(), int(settings.port), m_listenSocket->LastError());
        return false;
    }
    m_listening = true;
    // Asked of the socket and not taken from the settings: with port 0 the system picks a free
    // one.
    m_listeningPort = m_listenSocket->ListeningPort();
    Services().Log().Info(QStringLiteral("AbbRobot: waiting for the controller on %s port %d\n"),
                          settings.address.toString(), int(m_listeningPort.load()));

    // Wake at least every poll interval to look at the cancel button; an accept ends the wait as soon as its
    // event has run.
    while (m_listening && !m_connected) {
        if (!RunWaitTurn(kPollMs)) {
            // The program is ending: a controller that connects from now on would only reach a program that is
            // going away.
            Services().Log().Info(QStringLiteral("AbbRobot: the program is ending; no longer waiting for the "
                                                 "controller\n"));
            DisconnectRobot();
            return attemptFailed();
        }
        // The connection is checked again because the turn that has just run may have accepted a
        // controller; in that case the connection wins over the cancel button.
        if (progress.WasCancelPressed() && !m_connected) {
            m_listenSocket->Close();
            m_listening = false;
            m_listeningPort = 0;
            robotSysInfo.append(QorLang[QStringLiteral("ABB robot connection aborted by user")]);
            return false;
        }
    }
    // The loop also ends without a connection, for instance when an event during a turn calls
    // DisconnectRobot. That case ends as a failed attempt.
    if (m_connected) {
        robotSysInfo.append(QorLang[QStringLiteral("ABB robot connected")]);
        return true;
    }
    return attemptFailed();
}

// Can be called in any state and brings both sockets and all flags back to the start. Clearing the
// pending flag means that a measurement that ends later is only logged. m_reply stays as it is
// until the next ConnectRobot.
bool AbbRobot::DisconnectRobot()
{
    m_connectionSocket->Close();
    m_listenSocket->Close();
    m_connected = false;
    m_listening = false;
    m_listeningPort = 0;
    m_receivedCount = 0;
    m_measurementPending = false;
    return true;
}

void AbbRobot::OnAccept()
{
    // A part of a message left from an earlier connection must not count towards the first header
    // of this one.
    m_receivedCount = 0;
    if (!m_connectionSocket->Accept(*m_listenSocket))
        return; // keep listening
    // One controller at a time: nothing listens any more, so a second one is refused by the system.
    m_listenSocket->Close();
    m_listening = false;
    m_listeningPort = 0;
    m_connectionSocket->SetDefaultOptions();
    // Set before the wait turn is ended: the loop in ConnectRobot looks at the flags next, and
    // with listening already off and no connection it would report a failed attempt.
    m_connected = true;
    EndWaitTurn();
    if (m_linkLines.Admit())
        Services().Log().Info(QStringLiteral("AbbRobot: controller connected from %s\n"),
                              m_connectionSocket->PeerAddress().toString());
}

// The flags are cleared before the main window is told. Its reconnect ends in ConnectRobot, which
// does nothing while m_connected or m_listening is still set.
void AbbRobot::OnClose()
{
    DisconnectRobot();
    UpdateConnectionStatusIndicator(false);
}

void AbbRobot::UpdateConnectionStatusIndicator(bool connected)
{
    // Only the end of a connection is reported from here; a call with true has no effect.
    if (connected)
        return;
    Services().SetRobotStatusText(QorLang[QStringLiteral("Connection to ABB robot terminated")]);
    Services().PostToMainWindow(kUwmRobotConnectionClosed, 0, 0);
}

// Ends the connection from this side, after a bad length or a failed send. Only the log line can
// be held back; the status text and the notice to the main window go out each time.
void AbbRobot::DropConnection(const QString& why)
{
    if (m_linkLines.Admit())
        Services().Log().Info(QStringLiteral("AbbRobot: %s; closing the controller connection\n"), why);
    OnClose();
}

void AbbRobot::OnReceive()
{
    if (ApplicationIsQuitting()) {
        // A message that arrives while the program ends is not served: the services work on what the exit is
        // about to free.
        Services().Log().Info(QStringLiteral("AbbRobot: a controller message arrived while the program ends; "
                                             "closing the controller connection\n"));
        DisconnectRobot();
        return;
    }
    // Read the header first and then exactly the rest of the message its length announces, so a message is
    // never mixed with the start of the next one.
    const qint32 wanted =
        m_receivedCount < kHeaderBytes ? kHeaderBytes - m_receivedCount : m_receive.Length() - m_receivedCount;
    // One read per call, with the position kept in m_receivedCount. For a message of 40 bytes the
    // first read asks for 8 and the second for 32; if only 20 of those arrive, the count is 28 and
    // the next call asks for 12.
    const qint64 n = m_connectionSocket->Receive(m_receive.data() + m_receivedCount, wanted);
    // The count is left alone, so the next call goes on at the same place in the message.
    if (n < 0) {
        if (m_linkLines.Admit())
            Services().Log().Info(QStringLiteral("AbbRobot::OnReceive error = %d\n"), m_connectionSocket->LastError());
        return;
    }
    // Zero means that the controller closed the connection. It cannot come from asking for zero
    // bytes: a header leaves at least one byte to read, as lengths below kMinLength are turned
    // away.
    if (n == 0) {
        m_receivedCount = 0;
        m_connected = false;
        OnClose();
        return;
    }
    m_receivedCount += qint32(n);
    if (m_receivedCount < kHeaderBytes)
        return;

    const qint32 length = m_receive.Length();
    // Checked as soon as the header is complete, before the length is used to read on. A length of
    // 8 would leave nothing to ask for, and one above kSize would let the next read run past the
    // end of m_receive.
    if (length < kMinLength || length > SAbbMessage::kSize) {
        DropConnection(QStringLiteral("message type %1 has the length %2, outside %3..%4")
                           .arg(m_receive.Type())
                           .arg(length)
                           .arg(kMinLength)
                           .arg(SAbbMessage::kSize));
        return;
    }
    if (m_receivedCount < length)
        return;

    DispositionMessage();
    m_receivedCount = 0;
    // DispositionMessage has copied the request's length into the reply, so the controller gets as
    // many bytes as it sent. Reply fields beyond that length stay behind.
    const qint32 replyLength = m_reply.Length();
    if (m_connectionSocket->Send(m_reply.data(), replyLength) < 0) {
        DropConnection(QStringLiteral("the reply could not be queued (error %1)").arg(m_connectionSocket->LastError()));
    }
}

void AbbRobot::DispositionMessage()
{
    // Starts from success, since most handlers write the error field only when something fails; a
    // code left from the previous message would otherwise be sent again.
    m_reply.SetInt(SAbbMessage::kError, 0);
    // A failing service must not take the event loop down; the controller sees the general failure code.
    const HandlerFailureLog log([this](const QString& line) { Services().Log().ErrorF(line); });
    const auto what = [this] { return QStringLiteral("AbbRobot: message type %1").arg(m_receive.Type()); };
    // On failure just the error code is set. Fields that the handler had written before it failed
    // stay in the reply, so the controller has to look at the error first.
    if (!CallHandler(
            log, what, [this] { DispatchMessageType(m_receive.Type()); }, &m_failureLines))
        m_reply.SetInt(SAbbMessage::kError, RobInterface::kNotAvailable);
    // Type, length and counter are echoed; the length is already checked to be 9..100.
    m_reply.CopyRange(m_receive, SAbbMessage::kType, 12);
}

// Turns the program's doubles into the 4-byte floats of the message. A rotation of x = 10, y = 20,
// z = 30 goes out as A = 30, B = 20, C = 10.
void AbbRobot::WriteFrame(const Vector& translation, const Vector& rotation)
{
    m_reply.SetFloat(SAbbMessage::kX, float(translation.x));
    m_reply.SetFloat(SAbbMessage::kY, float(translation.y));
    m_reply.SetFloat(SAbbMessage::kZ, float(translation.z));
    // Controllers take A about z, B about y, C about x.
    m_reply.SetFloat(SAbbMessage::kA, float(rotation.z));
    m_reply.SetFloat(SAbbMessage::kB, float(rotation.y));
    m_reply.SetFloat(SAbbMessage::kC, float(rotation.x));
}

void AbbRobot::ClearFrame()
{
    // Needs the six fields from kX to kC to follow one another in steps of 4 bytes; moving one of
    // them in the layout breaks this loop.
    for (int offset = SAbbMessage::kX; offset <= SAbbMessage::kC; offset += 4)
        m_reply.SetFloat(offset, 0.0f);
}

// The reply of the tool-frame questions (types 32 and 34): the frame and the moment polarity, or -1002 with both
// cleared.
void AbbRobot::WriteToolFrameReply(qint32 calId, bool ok, const Vector& t, const Vector& r, int momentPolarity)
{
    // The calibration number is returned on failure too, so the controller can tell which question
    // was refused.
    m_reply.SetInt(SAbbMessage::kCalibrationId, calId);
    if (ok) {
        WriteFrame(t, r);
        m_reply.SetInt(SAbbMessage::kData, momentPolarity);
    } else {
        m_reply.SetInt(SAbbMessage::kError, RobInterface::kNotAvailable);
        ClearFrame();
        m_reply.SetInt(SAbbMessage::kData, 0);
    }
}

void AbbRobot::OnJointRangeInfo()
{
    // The order of the offsets is the order of the arguments below. The fourteen values are not in
    // one block: after 44 the table goes on at 52, and 48 is not read.
    static constexpr int kOffsets[14] = { 24, 28, 32, 36, 40, 44, 52, 56, 60, 64, 68, 72, 76, 80 };
    double v[14];
    for (int i = 0; i < 14; ++i)
        v[i] = In(kOffsets[i]);
    if (!m_robInterface->SetJointRanges(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12],
                                        v[13]))
        m_reply.SetInt(SAbbMessage::kError, RobInterface::kNotAvailable);
}

void AbbRobot::OnGetToolFrame()
{
    const qint32 calId = m_receive.Int(SAbbMessage::kCalibrationId);
    const qint32 toolNo = m_receive.Int(SAbbMessage::kToolNumber);
    ZKToolData td;
    SixDOFVector v;
    const bool ok = m_robInterface->GetToolFrame(calId, toolNo, td, v);
    m_reply.SetInt(SAbbMessage::kCalibrationId, calId);
    m_reply.SetInt(SAbbMessage::kToolNumber, toolNo);
    if (ok) {
        WriteFrame(v.Translation, v.Rotation);
        m_reply.SetFloat(SAbbMessage::kValue1, float(td.m_mass));
        // The six joint fields carry no joint angles in this reply: the first three hold m_cm and
        // the last three m_j.
        m_reply.SetJoint(0, float(td.m_cm.x));
        m_reply.SetJoint(1, float(td.m_cm.y));
        m_reply.SetJoint(2, float(td.m_cm.z));
        m_reply.SetJoint(3, float(td.m_j.x));
        m_reply.SetJoint(4, float(td.m_j.y));
        m_reply.SetJoint(5, float(td.m_j.z));
    } else {
        // Every value field of the successful reply is cleared, because m_reply may still hold the
        // tool data of an earlier question.
        m_reply.SetInt(SAbbMessage::kError, RobInterface::kNotAvailable);
        ClearFrame();
        for (int i = 0; i < 6; ++i)
            m_reply.SetJoint(i, 0.0f);
        m_reply.SetFloat(SAbbMessage::kValue1, 0.0f);
    }
}

void AbbRobot::OnOpenCalibration()
{
    // No result comes back here; the error stays 0 unless the call fails in DispositionMessage.
    m_robInterface->OpenCalibration(m_receive.Int(SAbbMessage::kCalibrationId));
}

void AbbRobot::OnClearCalibration()
{
    m_robInterface->ClearCalibration(m_receive.Int(SAbbMessage::kCalibrationId));
}

void AbbRobot::OnSolveCalibration()
{
    // The status now belongs to this solve: a measurement still outstanding may not overwrite it later.
    m_measurementPending = false;
    // Must stand before the solve: SolutionComplete writes the same field, and a solve that ends
    // within the call would have its outcome wiped out by a later reset.
    m_reply.SetInt(SAbbMessage::kStatus, 0);
    m_robInterface->SolveCalibration(m_receive.Int(SAbbMessage::kCalibrationId), m_receive.Int(SAbbMessage::kData),
                                     In(SAbbMessage::kX), In(SAbbMessage::kY), In(SAbbMessage::kZ), In(SAbbMessage::kA),
                                     In(SAbbMessage::kB), In(SAbbMessage::kC));
}

void AbbRobot::OnCloseCalibration()
{
    m_robInterface->CloseCalibration(m_receive.Int(SAbbMessage::kCalibrationId), m_receive.Int(SAbbMessage::kData));
}

void AbbRobot::OnSelectCalibration()
{
    if (!m_robInterface->SelectCalibration(m_receive.Int(SAbbMessage::kCalibrationId), true))
        m_reply.SetInt(SAbbMessage::kError, RobInterface::kNotAvailable);
}

void AbbRobot::OnAddToolData()
{
    // Reads the fields that OnGetToolFrame writes: frame, value 1 and six joint fields. The
    // arguments are plain numbers told apart by position alone, so two swapped ones would compile
    // without a warning.
    const bool ok = m_robInterface->AddToolData(
        m_receive.Int(SAbbMessage::kCalibrationId), m_receive.Int(SAbbMessage::kToolNumber), In(SAbbMessage::kX),
        In(SAbbMessage::kY), In(SAbbMessage::kZ), In(SAbbMessage::kA), In(SAbbMessage::kB), In(SAbbMessage::kC),
        In(SAbbMessage::kValue1), m_receive.Joint(0), m_receive.Joint(1), m_receive.Joint(2), m_receive.Joint(3),
        m_receive.Joint(4), m_receive.Joint(5));
    if (!ok)
        m_reply.SetInt(SAbbMessage::kError, RobInterface::kNotAvailable);
}

// Starts a measurement and answers at once, without waiting for it. The status is 0 while it runs
// and -1 if it could not be requested; CalibrationMeasurementComplete later changes the 0 to 1 or
// -1.
void AbbRobot::RequestMeasurementFor(int pointId)
{
    const bool sent = m_robInterface->RequestMeasurement(
        m_receive.Int(SAbbMessage::kCalibrationId), m_receive.Int(SAbbMessage::kToolNumber), pointId,
        In(SAbbMessage::kX), In(SAbbMessage::kY), In(SAbbMessage::kZ), In(SAbbMessage::kA), In(SAbbMessage::kB),
        In(SAbbMessage::kC), m_receive.Joint(0), m_receive.Joint(1), m_receive.Joint(2), m_receive.Joint(3),
        m_receive.Joint(4), m_receive.Joint(5), 0);
    m_reply.SetInt(SAbbMessage::kStatus, sent ? 0 : -1);
    // Set after the request has returned, so a completion has to arrive after this method to be
    // counted. A refused request also clears the flag of an earlier one.
    m_measurementPending = sent;
}

void AbbRobot::OnAddCalibrationPoint()
{
    RequestMeasurementFor(m_receive.Int(SAbbMessage::kData));
}

void AbbRobot::OnCheckTargetPoint()
{
    // A check belongs to no calibration point, so it passes 0 and does not read the data field.
    RequestMeasurementFor(0);
}

void AbbRobot::OnRefineTargetPoint()
{
    // The reply starts as the whole request, outcome fields (value 1, value 2, status) included: the controller
    // chose those values, may rely on seeing them echoed, and learns a solve's end from an earlier poll.
    m_reply.CopyRange(m_receive, 0, SAbbMessage::kSize);

    // Goes in with the joints of the request and comes back with the refined ones.
    GenVec joints(6, 1);
    for (int i = 0; i < 6; ++i)
        joints[i] = m_receive.Joint(i);
    int momentPolarity = 0;
    const int result = m_robInterface->RefineTargetPoint(
        m_receive.Int(SAbbMessage::kCalibrationId), m_receive.Int(SAbbMessage::kToolNumber), In(SAbbMessage::kX),
        In(SAbbMessage::kY), In(SAbbMessage::kZ), In(SAbbMessage::kA), In(SAbbMessage::kB), In(SAbbMessage::kC), joints,
        momentPolarity);
    // The service's own result code is passed on here, not just the general failure code.
    m_reply.SetInt(SAbbMessage::kError, result);
    // The service gets the vector itself and may change its size, so the loop also stops at the
    // present end. Joint fields beyond that keep the values copied from the request.
    for (int i = 0; i < 6 && i < joints.GetSize(); ++i)
        m_reply.SetJoint(i, float(joints[i]));
    // On failure the 0 replaces the request's data value, which the copy above put here and which
    // could be taken for a polarity.
    m_reply.SetInt(SAbbMessage::kData, result == RobInterface::kSuccess ? momentPolarity : 0);
}

void AbbRobot::OnGetBaseFrame()
{
    const qint32 calId = m_receive.Int(SAbbMessage::kCalibrationId);
    SixDOFVector v;
    if (m_robInterface->GetBaseFrame(calId, v)) {
        m_reply.SetInt(SAbbMessage::kCalibrationId, calId);
        WriteFrame(v.Translation, v.Rotation);
    } else {
        m_reply.SetInt(SAbbMessage::kError, RobInterface::kNotAvailable);
        // Unlike the tool-frame replies, a refusal is also marked by a calibration number of -1.
        m_reply.SetInt(SAbbMessage::kCalibrationId, -1);
        ClearFrame();
    }
}

void AbbRobot::OnGetRefinedTcpFrame()
{
    const qint32 calId = m_receive.Int(SAbbMessage::kCalibrationId);
    Vector t, r;
    int momentPolarity = 0;
    const bool ok = m_robInterface->GetRefinedTcpFrame(
        calId, m_receive.Int(SAbbMessage::kToolNumber), m_receive.Joint(0), m_receive.Joint(1), m_receive.Joint(2),
        m_receive.Joint(3), m_receive.Joint(4), m_receive.Joint(5), t, r, momentPolarity);
    // The shared helper writes either the full answer or the cleared one, so t and r do not matter
    // when ok is false.
    WriteToolFrameReply(calId, ok, t, r, momentPolarity);
}

void AbbRobot::OnSetRefinedFlangeFrame()
{
    const qint32 calId = m_receive.Int(SAbbMessage::kCalibrationId);
    Vector t, r;
    const bool ok = m_robInterface->SetRefinedFlangeFrame(
        calId, m_receive.Int(SAbbMessage::kToolNumber), m_receive.Joint(0), m_receive.Joint(1), m_receive.Joint(2),
        m_receive.Joint(3), m_receive.Joint(4), m_receive.Joint(5), t, r);
    // Written out here instead of through WriteToolFrameReply, because there is no moment polarity
    // to put into the data field.
    m_reply.SetInt(SAbbMessage::kCalibrationId, calId);
    if (ok) {
        WriteFrame(t, r);
    } else {
        m_reply.SetInt(SAbbMessage::kError, RobInterface::kNotAvailable);
        ClearFrame();
    }
}

void AbbRobot::OnGetDeflectionData()
{
    const qint32 calId = m_receive.Int(SAbbMessage::kCalibrationId);
    Vector t, r;
    int momentPolarity = 0;
    const bool ok = m_robInterface->GetDeflectionData(
        calId, m_receive.Int(SAbbMessage::kToolNumber), m_receive.Joint(0), m_receive.Joint(1), m_receive.Joint(2),
        m_receive.Joint(3), m_receive.Joint(4), m_receive.Joint(5), t, r, momentPolarity);
    WriteToolFrameReply(calId, ok, t, r, momentPolarity);
}

// Sends nothing itself: the status waits in m_reply and goes out with the next reply whose handler
// does not set it anew.
void AbbRobot::CalibrationMeasurementComplete(bool success)
{
    // Without a pending request the status belongs to something else, such as a solve started
    // since, and must not be overwritten.
    if (!m_measurementPending) {
        Services().Log().Info(QStringLiteral("AbbRobot: measurement completion (%s) without a pending request of "
                                             "the controller; status left at %d\n"),
                              success ? "success" : "failure", m_reply.Int(SAbbMessage::kStatus));
        return;
    }
    // One request takes one completion; a second one ends in the branch above.
    m_measurementPending = false;
    m_reply.SetInt(SAbbMessage::kStatus, success ? 1 : -1);
}

// Leaves the outcome in m_reply for a later poll, with no check for a pending request. On failure
// both values become 0, so figures from an earlier solve are not read as belonging to this one.
void AbbRobot::SolutionComplete(bool success, double rms, double robustness)
{
    m_reply.SetFloat(SAbbMessage::kValue1, success ? float(rms) : 0.0f);
    m_reply.SetFloat(SAbbMessage::kValue2, success ? float(robustness) : 0.0f);
    m_reply.SetInt(SAbbMessage::kStatus, success ? 1 : -1);
}

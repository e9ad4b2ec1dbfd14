/*
 * Answers a FANUC controller one message at a time: the bridge's packet event leads to OnReceive,
 * which fetches the record, lets DispositionMessage run the matching handler and then has the
 * bridge send the reply record. Handlers read the received record, call the robot interface and
 * write only the reply fields they are concerned with, so other fields carry over from one message
 * to the next. Outcomes of measurements and solves go into the same reply record under
 * m_replyLock, or are parked while a message is being handled. ConnectRobot is the one long wait:
 * it chooses the robot, starts the bridge and turns the event loop until the attempt is decided.
 */
#include "tarvix/FanucRobot.h"

#include "brontal/SixDOFVector.h"
#include "platform/CArchive.h"
#include "platform/HandlerCall.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/foundation/QorLog.h"
#include "qorcore/foundation/QorProfile.h"
#include "qorcore/foundation/QorProgress.h"
#include "qorcore/math/GenVec.h"
#include "qorcore/math/Vector.h"
#include "qorcore/ui/DialogKit.h"
#include "tarvix/DResetFanucConnection.h"
#include "tarvix/RobInterface.h"
#include "tarvix/RobInterfaceServices.h"
#include "tarvix/ZKToolData.h"

#include <QApplication>
#include <QScopeGuard>
#include <QSettings>

#include <algorithm>

IMPLEMENT_DYNAMIC(FanucRobot, Robot)

namespace {

const QString kSection = QStringLiteral("Network Connections");
const QString kPathKey = QStringLiteral("Robot Path");
const QString kNameKey = QStringLiteral("Robot Name");
// Length of one wait turn in ConnectRobot, and so roughly how long a cancel press or a finished
// attempt can go unnoticed.
constexpr int kPollMs = 50;
// Alarms come in short bursts (an emergency stop raises a few at once); calibration points come one per robot
// move, so an honest calibration stays well under this many a minute and every one of its points is logged.
constexpr int kAlarmsShown = 10;
constexpr int kPointsShown = 60;
// The component reports a connection before the controller's program is ready for its first message.
constexpr int kSettleMs = 2000;

// The caller owns the settings object. QSettings writes pending changes at the latest when it is
// destroyed, so a caller that stores something should keep the object in a short scope.
std::unique_ptr<QSettings> Profile()
{
    return QorProfile::Open(kSection, QStringLiteral("Tarvix"));
}

// A key that was never stored gives an empty string, which ConnectRobot takes to mean that no
// robot has been chosen yet.
void ReadStoredRobot(QString& path, QString& name)
{
    const std::unique_ptr<QSettings> profile = Profile();
    path = profile->value(kPathKey, QString()).toString();
    name = profile->value(kNameKey, QString()).toString();
}

// Controllers take A about z, B about y, C about x.
void WriteFrame(IQorFanucMsg& tx, const Vector& t, const Vector& r)
{
    tx.PosData[0] = float(t.x);
    tx.PosData[1] = float(t.y);
    tx.PosData[2] = float(t.z);
    // The rotation goes out in reverse order: r = (10, 20, 30) about x, y and z fills PosData[3]
    // to PosData[5] with 30, 20 and 10.
    tx.PosData[3] = float(r.z);
    tx.PosData[4] = float(r.y);
    tx.PosData[5] = float(r.x);
}

// The reply record is reused and DispositionMessage resets only its error code, so a failure reply
// has to zero the frame itself or it could carry the pose of an earlier answer.
void ClearFrame(IQorFanucMsg& tx)
{
    std::fill(std::begin(tx.PosData), std::end(tx.PosData), 0.0f);
}

// The reply of the tool-frame questions (types 32 and 34).
void WriteToolFrameReply(IQorFanucMsg& tx, qint32 calId, bool ok, const Vector& t, const Vector& r, int momentPolarity)
{
    tx.CalId = calId;
    if (ok) {
        WriteFrame(tx, t, r);
        tx.IntVal1 = momentPolarity;
    } else {
        tx.ErrorCode = RobInterface::kNotAvailable;
        ClearFrame(tx);
        tx.IntVal1 = 0;
    }
}

} // namespace

// ---- events ----

void CFanucEvents::Connect()
{
    fanucRobot->OnConnect();
}

void CFanucEvents::Disconnect()
{
    fanucRobot->OnDisconnect();
}

void CFanucEvents::Connecting()
{
    fanucRobot->OnConnecting();
}

void CFanucEvents::PacketEvent()
{
    // The whole cycle of fetching, serving and replying runs inside this call, so the thread that
    // raised the event is busy until the reply has been handed over.
    fanucRobot->OnReceive();
}

void CFanucEvents::AlarmEvent(QString text)
{
    fanucRobot->OnAlarmEvent(text);
}

// ---- life ----

FanucRobot::BridgeMaker FanucRobot::LinkedBridge()
{
    // Creation and release travel as a pair, because the destructor hands the bridge to destroy
    // and does not delete it.
    return { &IOrlith::CreateInstance, &IOrlith::Destroy };
}

// The three line counters capture services by reference, so the services object must outlive the
// driver. The maker must deliver a bridge, since the pointer is used at once.
FanucRobot::FanucRobot(RobInterface* owner, RobInterfaceServices& services, BridgeMaker bridge)
    : Robot(owner, services), m_bridgeMaker(std::move(bridge)),
      m_failureLines(QStringLiteral("FanucRobot: ... %1 more messages failed"),
                     [&services](const QString& text) { services.Log().ErrorF(text); }),
      m_alarmLines(QStringLiteral("FanucRobot: ... %1 more alarms"),
                   [&services](const QString& text) { services.Log().InfoF(text); }, kAlarmsShown),
      m_pointLines(QStringLiteral("FanucRobot: ... %1 more calibration points"),
                   [&services](const QString& text) { services.Log().InfoF(text); }, kPointsShown)
{
    m_connected = false;
    m_pFanuc = m_bridgeMaker.create();
    m_pEvents = std::make_unique<CFanucEvents>(this);
    // The bridge gets a bare pointer while m_pEvents keeps ownership. The sink therefore has to
    // exist before this call and outlast the bridge.
    m_pFanuc->SetEventHandler(m_pEvents.get());
    // Both pointers lead into the bridge object itself and are valid only as long as m_pFanuc is.
    m_pRx = &m_pFanuc->m_rxRecord;
    m_pTx = &m_pFanuc->m_txRecord;
}

FanucRobot::~FanucRobot()
{
    m_closing = true;
    // The bridge first: its component stops and joins its threads, so no event reaches the sink after this.
    m_bridgeMaker.destroy(m_pFanuc);
    m_pFanuc = nullptr;
}

void FanucRobot::Serialize(CArchive& ar)
{
    Robot::Serialize(ar);
    if (ar.IsStoring()) {
        ar << BYTE(0);
    } else {
        BYTE version = 0;
        // The byte must be consumed although its value is not used, or whatever follows in the
        // archive would be read one byte too early.
        ar >> version;
    }
}

// ---- connection ----

bool FanucRobot::ConnectRobot(QStringList& robotSysInfo, bool resetConnection)
{
    // An attempt already under way also returns true, so this early success does not yet promise a
    // working link.
    if (m_pFanuc->IsConnecting() || m_pFanuc->IsConnected())
        return true;
    // Lets a failing exit add its message and return false in one statement. A cancel by the user
    // has its own text and does not go through here.
    const auto attemptFailed = [&robotSysInfo] {
        robotSysInfo.append(QorLang[QStringLiteral("FANUC robot connection attempt failed")]);
        return false;
    };

    QString path;
    QString name;
    ReadStoredRobot(path, name);
    // The stored pair only fills the dialog in advance. The result of exec is not looked at:
    // whatever path and name the dialog holds when it closes are used.
    if (resetConnection) {
        DResetFanucConnection dialog(m_pFanuc, QApplication::activeWindow());
        dialog.m_pathStr = path;
        dialog.m_nameStr = name;
        dialogkit::UseLanguageFont(dialog, DResetFanucConnection::IDD);
        dialog.exec();
        path = dialog.m_pathStr;
        name = dialog.m_nameStr;
    }

    {
        // Outcomes parked during an earlier link are dropped together with the bridge's data, so
        // the new controller is not told the end of work it never asked for.
        std::lock_guard<std::mutex> guard(m_replyLock);
        m_pFanuc->ZeroData();
        m_lateMeasurement.reset();
        m_lateSolve.reset();
    }
    m_pFanuc->Connect(path, name);
    // With either half missing the profile is read once more. If the path is empty and the name
    // set, only a complete stored pair leads to the second Connect; otherwise both stay as they
    // are and the attempt ends as failed below.
    if (path.isEmpty() || name.isEmpty()) {
        QString storedPath;
        QString storedName;
        ReadStoredRobot(storedPath, storedName);
        if (!storedPath.isEmpty() && !storedName.isEmpty()) {
            path = storedPath;
            name = storedName;
            m_pFanuc->Connect(path, name);
        }
    }
    if (path.isEmpty() || name.isEmpty())
        return attemptFailed();
    {
        // Stored before the wait, so the choice is remembered even when this attempt fails or is
        // cancelled. The block closes the profile before the long wait begins.
        const std::unique_ptr<QSettings> profile = Profile();
        profile->setValue(kPathKey, path);
        profile->setValue(kNameKey, name);
    }

    QorProgress progress;
    progress.Start(QorLang[QStringLiteral("Connecting to FANUC Robot...")]);
    progress.SetMsg(QorFormat(QStringLiteral("Waiting for Connection to FANUC Robot (%s)"), name));
    progress.StepBar(1);
    // Events keep running in each turn: the component's connection events and the completions need them.
    while (m_pFanuc->IsConnecting() && !m_pFanuc->IsConnected()) {
        if (!RunWaitTurn(kPollMs)) {
            // The program is ending: a connection made from now on would only reach a program that is going away.
            Services().Log().Info(QStringLiteral("FanucRobot: the program is ending; no longer waiting for the "
                                                 "controller\n"));
            m_pFanuc->Disconnect();
            return attemptFailed();
        }
        // A cancel has to end the attempt in the bridge too, or the link could still come up after
        // the caller was told that it was aborted.
        if (progress.WasCancelPressed()) {
            m_pFanuc->Disconnect();
            robotSysInfo.append(QorLang[QStringLiteral("FANUC robot connection aborted by user")]);
            return false;
        }
    }
    // The settling turn also runs after an attempt that was given up. The link is asked for only
    // afterwards, so one that dropped while settling is reported as failed.
    if (!RunWaitTurn(kSettleMs)) {
        m_pFanuc->Disconnect();
        return attemptFailed();
    }
    progress.Kill();
    if (m_pFanuc->IsConnected())
        return true;
    return attemptFailed();
}

// Only asks the bridge to end the link and always reports true. The connected flag and the status
// text change in OnDisconnect, when the event arrives.
bool FanucRobot::DisconnectRobot()
{
    m_pFanuc->Disconnect();
    return true;
}

void FanucRobot::OnConnect()
{
    m_connected = true;
    UpdateConnectionStatusIndicator(true);
}

void FanucRobot::OnDisconnect()
{
    // The end of the link also ends the open runs of alarms and points, so lines held back so far
    // are accounted for before the log moves on.
    m_alarmLines.BatchDone();
    m_pointLines.BatchDone();
    m_connected = false;
    UpdateConnectionStatusIndicator(false);
}

void FanucRobot::OnConnecting()
{
    // An attempt in progress counts as not connected, even if a link existed before it.
    m_connected = false;
    Services().SetRobotStatusText(QorLang[QStringLiteral("Attempting to connect to FANUC robot")]);
}

void FanucRobot::UpdateConnectionStatusIndicator(bool connected)
{
    Services().SetRobotStatusText(QorLang[connected ? QStringLiteral("Connection to FANUC robot activated")
                                                    : QStringLiteral("Connection to FANUC robot terminated")]);
}

// An admitted alarm takes two log lines, a fixed heading and then the controller's text. One that
// is not admitted leaves neither.
void FanucRobot::OnAlarmEvent(const QString& str)
{
    if (!m_alarmLines.Admit())
        return;
    Services().Log().InfoF(QStringLiteral("FANUC Alarm Event"));
    Services().Log().InfoF(str);
}

// ---- messages ----

void FanucRobot::OnReceive()
{
    if (m_closing)
        return;
    // A message ends a run of alarms: what was left out of the log is counted there now.
    m_alarmLines.BatchDone();
    {
        std::lock_guard<std::mutex> guard(m_replyLock);
        // From here until the scope guard below has run, a completion parks its outcome instead of
        // writing the reply record.
        m_handling = true;
    }
    // An outcome that came while this message was handled goes over the record once the reply is out, so the
    // controller sees it with the reply to its next message; also when something here throws.
    const auto handled = qScopeGuard([this] {
        // Locals are destroyed in reverse order, so the lock taken for PutData is released before
        // this runs. Declaring that lock above the scope guard would make this thread lock a
        // std::mutex it already holds.
        std::lock_guard<std::mutex> guard(m_replyLock);
        ApplyLateCompletions();
        // Applying the outcomes and ending the handling phase under one lock leaves no gap in
        // which a completion could be parked with nobody left to apply it.
        m_handling = false;
    });
    m_pFanuc->GetData();
    DispositionMessage();
    // Under the lock: the reply the component sends is one consistent record, never half a completion. It answers
    // this message as its handler left it (type 28 says "request accepted").
    std::lock_guard<std::mutex> guard(m_replyLock);
    m_pFanuc->PutData();
}

void FanucRobot::DispositionMessage()
{
    const qint32 type = m_pRx->MsgType;
    // Each message starts as a success and a handler only has to report failure. Measurement and
    // Solution are not reset here, which is how an outcome stays visible until a new request
    // replaces it.
    WriteReply([](IQorFanucMsg& tx) { tx.ErrorCode = 0; });
    // A failing service must not reach the component's thread; the controller sees the general failure code.
    const HandlerFailureLog log([this](const QString& line) { Services().Log().ErrorF(line); });
    const auto what = [type] { return QStringLiteral("FanucRobot: message type %1").arg(type); };
    const bool handled = CallHandler(
        log, what, [this, type] { DispatchMessageType(type); }, &m_failureLines);
    WriteReply([&](IQorFanucMsg& tx) {
        // A handler that broke off may already have written a code of its own; the general failure
        // code replaces it.
        if (!handled)
            tx.ErrorCode = RobInterface::kNotAvailable;
        // Type and count are echoed after a failure as well, so that the controller can match the
        // reply to its message.
        tx.MsgType = m_pRx->MsgType;
        tx.MsgCount = m_pRx->MsgCount;
    });
}

void FanucRobot::ApplyLateCompletions()
{
    // Example: a type 28 reply leaves with Measurement 0, and the measurement ended well while
    // that message was being handled. The record becomes 1 here, and the next reply carries it.
    if (m_lateMeasurement)
        m_pTx->Measurement = *m_lateMeasurement ? 1 : -1;
    if (m_lateSolve) {
        m_pTx->RealVal1 = m_lateSolve->success ? float(m_lateSolve->rms) : 0.0f;
        m_pTx->RealVal2 = m_lateSolve->success ? float(m_lateSolve->robustness) : 0.0f;
        m_pTx->Solution = m_lateSolve->success ? 1 : -1;
    }
    // Emptied after use, or the same outcome would be laid over the record after the next message
    // too and hide the 0 of a newer request.
    m_lateMeasurement.reset();
    m_lateSolve.reset();
}

void FanucRobot::OnJointRangeInfo()
{
    // This message uses the pose and joint fields for limits, a minus and a plus value per joint:
    // PosData[0] and [1] belong to joint 1, JointData[0] and [1] to joint 4, RealVal1 and RealVal2
    // to joint 7.
    const IQorFanucMsg& rx = *m_pRx;
    const bool taken = m_robInterface->SetJointRanges(
        rx.PosData[0], rx.PosData[1], rx.PosData[2], rx.PosData[3], rx.PosData[4], rx.PosData[5], rx.JointData[0],
        rx.JointData[1], rx.JointData[2], rx.JointData[3], rx.JointData[4], rx.JointData[5], rx.RealVal1, rx.RealVal2);
    if (!taken)
        WriteReply([](IQorFanucMsg& tx) { tx.ErrorCode = RobInterface::kNotAvailable; });
}

void FanucRobot::OnGetToolFrame()
{
    const IQorFanucMsg& rx = *m_pRx;
    ZKToolData td;
    SixDOFVector v;
    const bool ok = m_robInterface->GetToolFrame(rx.CalId, rx.ToolId, td, v);
    WriteReply([&](IQorFanucMsg& tx) {
        tx.CalId = rx.CalId;
        tx.ToolId = rx.ToolId;
        if (!ok) {
            // What a failed service left behind is no tool: the controller gets zeros with the failure.
            tx.ErrorCode = RobInterface::kNotAvailable;
            ClearFrame(tx);
            std::fill(std::begin(tx.JointData), std::end(tx.JointData), 0.0f);
            tx.RealVal1 = 0.0f;
            return;
        }
        WriteFrame(tx, v.Translation, v.Rotation);
        tx.RealVal1 = float(td.m_mass);
        // JointData holds no joint angles here: the first three values are m_cm and the last three
        // m_j, with the mass in RealVal1. OnAddToolData reads its request in the same layout.
        tx.JointData[0] = float(td.m_cm.x);
        tx.JointData[1] = float(td.m_cm.y);
        tx.JointData[2] = float(td.m_cm.z);
        tx.JointData[3] = float(td.m_j.x);
        tx.JointData[4] = float(td.m_j.y);
        tx.JointData[5] = float(td.m_j.z);
    });
}

// No result is read back from the service, so the reply keeps error code 0 unless the call itself
// breaks off. Clearing and closing a calibration work the same way.
void FanucRobot::OnOpenCalibration()
{
    m_robInterface->OpenCalibration(m_pRx->CalId);
}

void FanucRobot::OnClearCalibration()
{
    m_robInterface->ClearCalibration(m_pRx->CalId);
}

void FanucRobot::OnSolveCalibration()
{
    const IQorFanucMsg& rx = *m_pRx;
    // The solve ends the calibration's points: what was left out of the log is counted there.
    m_pointLines.BatchDone();
    // Before the solve starts, so its end (on another thread) comes after this.
    WriteReply([](IQorFanucMsg& tx) { tx.Solution = 0; });
    // IntVal1 is the calibration mode. The reply says only that the solve was asked for; its
    // outcome comes through SolutionComplete.
    m_robInterface->SolveCalibration(rx.CalId, rx.IntVal1, rx.PosData[0], rx.PosData[1], rx.PosData[2], rx.PosData[3],
                                     rx.PosData[4], rx.PosData[5]);
}

void FanucRobot::OnCloseCalibration()
{
    m_robInterface->CloseCalibration(m_pRx->CalId, m_pRx->IntVal1);
}

void FanucRobot::OnSelectCalibration()
{
    if (!m_robInterface->SelectCalibration(m_pRx->CalId, true))
        WriteReply([](IQorFanucMsg& tx) { tx.ErrorCode = RobInterface::kNotAvailable; });
}

void FanucRobot::OnAddToolData()
{
    const IQorFanucMsg& rx = *m_pRx;
    const bool ok =
        m_robInterface->AddToolData(rx.CalId, rx.ToolId, rx.PosData[0], rx.PosData[1], rx.PosData[2], rx.PosData[3],
                                    rx.PosData[4], rx.PosData[5], rx.RealVal1, rx.JointData[0], rx.JointData[1],
                                    rx.JointData[2], rx.JointData[3], rx.JointData[4], rx.JointData[5]);
    if (!ok)
        WriteReply([](IQorFanucMsg& tx) { tx.ErrorCode = RobInterface::kNotAvailable; });
}

// Shared by types 28 and 31. A Measurement of 0 means requested and still awaited, -1 means that
// it could not be sent. The error code stays 0 either way, so the controller has to read the
// status field.
void FanucRobot::RequestMeasurementFor(int pointId)
{
    const IQorFanucMsg& rx = *m_pRx;
    const bool sent = m_robInterface->RequestMeasurement(rx.CalId, rx.ToolId, pointId, rx.PosData[0], rx.PosData[1],
                                                         rx.PosData[2], rx.PosData[3], rx.PosData[4], rx.PosData[5],
                                                         rx.JointData[0], rx.JointData[1], rx.JointData[2],
                                                         rx.JointData[3], rx.JointData[4], rx.JointData[5], 0);
    WriteReply([sent](IQorFanucMsg& tx) { tx.Measurement = sent ? 0 : -1; });
}

void FanucRobot::OnAddCalibrationPoint()
{
    const IQorFanucMsg& rx = *m_pRx;
    // The point is requested before the log limit is asked, so a withheld log line never costs a
    // measurement.
    RequestMeasurementFor(rx.IntVal1);
    if (!m_pointLines.Admit())
        return;
    Services().Log().Info(QStringLiteral("Cal pt[%2d]: %8.3lf, %8.3lf, %8.3lf, %8.3lf, %8.3lf, %8.3lf\n"), rx.IntVal1,
                          double(rx.PosData[0]), double(rx.PosData[1]), double(rx.PosData[2]), double(rx.PosData[3]),
                          double(rx.PosData[4]), double(rx.PosData[5]));
}

void FanucRobot::OnCheckTargetPoint()
{
    // The message's IntVal1 is not read for a check; the request goes out with point id 0.
    RequestMeasurementFor(0);
}

void FanucRobot::OnRefineTargetPoint()
{
    const IQorFanucMsg& rx = *m_pRx;
    // The reply starts as the whole request; only the outcome fields are replaced.
    WriteReply([&rx](IQorFanucMsg& tx) { tx = rx; });
    // The vector goes in with the received joints and comes back with the refined ones, as a
    // column of six.
    GenVec joints(6, 1);
    for (int i = 0; i < 6; ++i)
        joints[i] = rx.JointData[i];
    int momentPolarity = 0;
    const int result =
        m_robInterface->RefineTargetPoint(rx.CalId, rx.ToolId, rx.PosData[0], rx.PosData[1], rx.PosData[2],
                                          rx.PosData[3], rx.PosData[4], rx.PosData[5], joints, momentPolarity);
    WriteReply([&](IQorFanucMsg& tx) {
        // The service's own result code is passed on unchanged, so the controller can tell one
        // refusal from another.
        tx.ErrorCode = result;
        for (int i = 0; i < 6 && i < joints.GetSize(); ++i)
            tx.JointData[i] = float(joints[i]);
        tx.IntVal1 = momentPolarity;
    });
}

void FanucRobot::OnGetBaseFrame()
{
    const qint32 calId = m_pRx->CalId;
    SixDOFVector v;
    const bool ok = m_robInterface->GetBaseFrame(calId, v);
    WriteReply([&](IQorFanucMsg& tx) {
        if (ok) {
            tx.CalId = calId;
            WriteFrame(tx, v.Translation, v.Rotation);
        } else {
            tx.ErrorCode = RobInterface::kNotAvailable;
            // The id is replaced too, whereas the replies of types 32, 33 and 34 echo it on
            // failure and rely on the error code alone.
            tx.CalId = -1;
            ClearFrame(tx);
        }
    });
}

// The service is passed as a member pointer, so both message types share one request layout. What
// a failed service left in t, r and momentPolarity does not reach the reply.
void FanucRobot::ServeToolFrame(ToolFrameService service)
{
    const IQorFanucMsg& rx = *m_pRx;
    Vector t, r;
    int momentPolarity = 0;
    const bool ok = (m_robInterface->*service)(rx.CalId, rx.ToolId, rx.JointData[0], rx.JointData[1], rx.JointData[2],
                                               rx.JointData[3], rx.JointData[4], rx.JointData[5], t, r, momentPolarity);
    WriteReply([&](IQorFanucMsg& tx) { WriteToolFrameReply(tx, rx.CalId, ok, t, r, momentPolarity); });
}

void FanucRobot::OnGetRefinedTcpFrame()
{
    ServeToolFrame(&RobInterface::GetRefinedTcpFrame);
}

// Has the request layout of ServeToolFrame, but this service yields no moment polarity, so IntVal1
// of the reply is left untouched.
void FanucRobot::OnSetRefinedFlangeFrame()
{
    const IQorFanucMsg& rx = *m_pRx;
    Vector t, r;
    const bool ok =
        m_robInterface->SetRefinedFlangeFrame(rx.CalId, rx.ToolId, rx.JointData[0], rx.JointData[1], rx.JointData[2],
                                              rx.JointData[3], rx.JointData[4], rx.JointData[5], t, r);
    WriteReply([&](IQorFanucMsg& tx) {
        tx.CalId = rx.CalId;
        if (ok) {
            WriteFrame(tx, t, r);
        } else {
            tx.ErrorCode = RobInterface::kNotAvailable;
            ClearFrame(tx);
        }
    });
}

void FanucRobot::OnGetDeflectionData()
{
    ServeToolFrame(&RobInterface::GetDeflectionData);
}

// ---- completions ----

void FanucRobot::CalibrationMeasurementComplete(bool success)
{
    // Testing m_handling and storing the outcome under one lock sends it to exactly one place, the
    // parking field or the record. Nothing is transmitted from here.
    std::lock_guard<std::mutex> guard(m_replyLock);
    if (m_handling) {
        m_lateMeasurement = success;
        return;
    }
    m_pTx->Measurement = success ? 1 : -1;
}

void FanucRobot::SolutionComplete(bool success, double rms, double robustness)
{
    std::lock_guard<std::mutex> guard(m_replyLock);
    if (m_handling) {
        // A second outcome during the same message would replace the first, so the controller sees
        // the latest one.
        m_lateSolve = SolveOutcome{ success, rms, robustness };
        return;
    }
    // A success with rms 0.12 and robustness 0.9 gives 0.12, 0.9 and Solution 1. A failure with
    // the same numbers gives 0, 0 and -1, so the figures of a failed solve never look usable.
    m_pTx->RealVal1 = success ? float(rms) : 0.0f;
    m_pTx->RealVal2 = success ? float(robustness) : 0.0f;
    m_pTx->Solution = success ? 1 : -1;
}

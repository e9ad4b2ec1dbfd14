/*
 * Supplies the behaviour robot drivers inherit: a connect that succeeds without opening a link, a
 * one-byte settings part, the step from message number to virtual handler, and a bounded wait that
 * keeps events running. RunWaitTurn and EndWaitTurn work together through m_waitTurn, which points
 * to an event loop on RunWaitTurn's stack, so it may be set only while that call runs.
 */
#include "tarvix/Robot.h"

#include "platform/CArchive.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "tarvix/RobInterfaceServices.h"
#include "tarvix/RobotSocket.h"

#include <QEventLoop>
#include <QTimer>

namespace {

// What a turn's own timer or EndWaitTurn ends its loop with; an application that asks its event loops to exit
// ends them with its exit code, and a loop started after that returns -1 at once.
constexpr int kTurnDone = 1;

} // namespace

IMPLEMENT_DYNAMIC(Robot, CObject)

Robot::Robot(RobInterface* owner, RobInterfaceServices& services)
    : m_listenSocket(std::make_unique<RobotSocket>(this, services.Log())),
      m_connectionSocket(std::make_unique<RobotSocket>(this, services.Log())), m_robInterface(owner),
      m_services(services)
{}

Robot::~Robot() = default;

void Robot::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The cast keeps the stored type equal to the BYTE read on loading; a different width
        // would shift whatever a derived driver stores next.
        ar << BYTE(2);
    } else {
        BYTE version = 0;
        ar >> version;
    }
}

bool Robot::ConnectRobot(QStringList& robotSysInfo, bool resetConnection)
{
    (void)resetConnection;
    robotSysInfo.append(QorLang[QStringLiteral("Simulation Mode")]);
    return true;
}

bool Robot::DisconnectRobot()
{
    return true;
}

void Robot::DispatchMessageType(qint32 type)
{
    // The handlers are virtual, so type 28 runs a driver's own OnAddCalibrationPoint if it
    // overrides it, and otherwise ends in OnDefaultResponse.
    switch (type) {
    case 1: OnErrorCondition(); break;
    case 2: OnNoAction(); break;
    case 3: OnProgramReady(); break;
    case 4: OnMotionComplete(); break;
    case 5: OnStatusUpdate(); break;
    case 6: OnProgramComplete(); break;
    case 8: OnProgramAbort(); break;
    case 10: OnMoveToPosition(); break;
    case 11: OnMoveJoints(); break;
    case 12: OnSetParameter(); break;
    case 13: OnHitEStop(); break;
    case 14: OnJointRangeInfo(); break;
    case 15: OnForwardKinematics(); break;
    case 16: OnInverseKinematics(); break;
    case 17: OnGetToolFrame(); break;
    case 18: OnSetToolFrame(); break;
    case 19: OnAddToFrameArray(); break;
    case 20: OnDoSpline(); break;
    case 21: OnDoMultiLine(); break;
    case 22: OnOpenCalibration(); break;
    case 23: OnClearCalibration(); break;
    case 24: OnSolveCalibration(); break;
    case 25: OnCloseCalibration(); break;
    case 26: OnSelectCalibration(); break;
    case 27: OnAddToolData(); break;
    case 28: OnAddCalibrationPoint(); break;
    case 29: OnRefineTargetPoint(); break;
    case 30: OnGetBaseFrame(); break;
    case 31: OnCheckTargetPoint(); break;
    case 32: OnGetRefinedTcpFrame(); break;
    case 33: OnSetRefinedFlangeFrame(); break;
    case 34: OnGetDeflectionData(); break;
    default: OnDefaultResponse(); break; // 7, 9 and every number outside 1..34
    }
}

bool Robot::ApplicationIsQuitting() const
{
    return m_services.IsQuitting();
}

bool Robot::RunWaitTurn(int milliseconds)
{
    if (ApplicationIsQuitting())
        return false;
    QEventLoop turn;
    // With the loop as context object, a timer still pending after an early end is dropped when
    // the loop is destroyed, so the lambda never touches a dead loop.
    QTimer::singleShot(milliseconds, &turn, [&turn] { turn.exit(kTurnDone); });
    // Events run inside a turn may start another one; restoring the outer pointer afterwards lets
    // EndWaitTurn reach the outer loop again, or null if there was none.
    QEventLoop* const outer = m_waitTurn;
    m_waitTurn = &turn;
    const int result = turn.exec();
    m_waitTurn = outer;
    // A loop ended by the application's exit returns another code, such as -1, and so counts as
    // quitting even if the services do not report it.
    return result == kTurnDone && !ApplicationIsQuitting();
}

void Robot::EndWaitTurn()
{
    if (m_waitTurn)
        m_waitTurn->exit(kTurnDone);
}

#pragma once
// The base of every robot controller driver, and the driver of the simulated robot (robot type 0). It fixes the
// virtual operations through which the robot interface connects and disconnects a controller, and through which a
// driver that receives numbered controller messages dispatches them: one handler per message type, a default
// response, and the two completion callbacks of a measurement and a solve.
#include "platform/CObject.h"

#include <QStringList>
#include <atomic>
#include <memory>

class QEventLoop;
class RobInterface;
class RobInterfaceServices;
class RobotSocket;

class Robot : public CObject
{
    DECLARE_DYNAMIC(Robot)
public:
    // owner (may be null for a driver tested alone) and services outlive the driver.
    Robot(RobInterface* owner, RobInterfaceServices& services);
    ~Robot() override;
    Robot(const Robot&) = delete;
    Robot& operator=(const Robot&) = delete;

    // The driver's part of the robot type's settings file: one version byte (2); on loading it is read and
    // ignored. Derived drivers call this first and then store their own part.
    void Serialize(CArchive& ar) override;

    // Appends "Simulation Mode" (translated) and succeeds.
    virtual bool ConnectRobot(QStringList& robotSysInfo, bool resetConnection);
    virtual bool DisconnectRobot();
    virtual void OnAccept() {}
    virtual void OnClose() {}
    virtual void OnConnect() {}
    virtual void OnReceive() {}
    // Drivers of numbered messages read the type and call exactly one handler (DispatchMessageType).
    virtual void DispositionMessage() { OnDefaultResponse(); }

    // The controller message set (types 1-34 without 7 and 9); each base handler gives the default response.
    virtual void OnErrorCondition() { OnDefaultResponse(); }        // 1
    virtual void OnNoAction() { OnDefaultResponse(); }              // 2
    virtual void OnProgramReady() { OnDefaultResponse(); }          // 3
    virtual void OnMotionComplete() { OnDefaultResponse(); }        // 4
    virtual void OnStatusUpdate() { OnDefaultResponse(); }          // 5
    virtual void OnProgramComplete() { OnDefaultResponse(); }       // 6
    virtual void OnProgramAbort() { OnDefaultResponse(); }          // 8
    virtual void OnMoveToPosition() { OnDefaultResponse(); }        // 10
    virtual void OnMoveJoints() { OnDefaultResponse(); }            // 11
    virtual void OnSetParameter() { OnDefaultResponse(); }          // 12
    virtual void OnHitEStop() { OnDefaultResponse(); }              // 13
    virtual void OnJointRangeInfo() { OnDefaultResponse(); }        // 14
    virtual void OnForwardKinematics() { OnDefaultResponse(); }     // 15
    virtual void OnInverseKinematics() { OnDefaultResponse(); }     // 16
    virtual void OnGetToolFrame() { OnDefaultResponse(); }          // 17
    virtual void OnSetToolFrame() { OnDefaultResponse(); }          // 18
    virtual void OnAddToFrameArray() { OnDefaultResponse(); }       // 19
    virtual void OnDoSpline() { OnDefaultResponse(); }              // 20
    virtual void OnDoMultiLine() { OnDefaultResponse(); }           // 21
    virtual void OnOpenCalibration() { OnDefaultResponse(); }       // 22
    virtual void OnClearCalibration() { OnDefaultResponse(); }      // 23
    virtual void OnSolveCalibration() { OnDefaultResponse(); }      // 24
    virtual void OnCloseCalibration() { OnDefaultResponse(); }      // 25
    virtual void OnSelectCalibration() { OnDefaultResponse(); }     // 26
    virtual void OnAddToolData() { OnDefaultResponse(); }           // 27
    virtual void OnAddCalibrationPoint() { OnDefaultResponse(); }   // 28
    virtual void OnRefineTargetPoint() { OnDefaultResponse(); }     // 29
    virtual void OnGetBaseFrame() { OnDefaultResponse(); }          // 30
    virtual void OnCheckTargetPoint() { OnDefaultResponse(); }      // 31
    virtual void OnGetRefinedTcpFrame() { OnDefaultResponse(); }    // 32
    virtual void OnSetRefinedFlangeFrame() { OnDefaultResponse(); } // 33
    virtual void OnGetDeflectionData() { OnDefaultResponse(); }     // 34
    virtual void OnDefaultResponse() {}

    // Whether a controller's link is up now. Safe from any thread.
    bool IsConnected() const { return m_connected.load(); }
    // Whether the link serves a controller, or is ready to serve the next one that connects: a reconnect then
    // has nothing to bring up and would only tear the link down. The base: a controller is connected.
    virtual bool IsLinkUp() const { return IsConnected(); }

    virtual void CalibrationMeasurementComplete(bool success) { (void)success; }
    virtual void SolutionComplete(bool success, double rms, double robustness)
    {
        (void)success;
        (void)rms;
        (void)robustness;
    }

protected:
    // Calls the handler of message type `type` (types 7, 9 and every number outside 1..34: OnDefaultResponse).
    void DispatchMessageType(qint32 type);

    // One turn of a wait for a controller: lets events run for at most `milliseconds` (less once EndWaitTurn is
    // called). False when the application is quitting, whether it was asked to before the turn or during it: a
    // wait that went on would keep the program from ending until some controller happened to connect.
    bool RunWaitTurn(int milliseconds);
    // Ends the running turn early, so that a wait sees an accept at once; nothing when no turn runs.
    void EndWaitTurn();
    bool ApplicationIsQuitting() const;
    RobInterfaceServices& Services() const { return m_services; }

    std::unique_ptr<RobotSocket> m_listenSocket;
    std::unique_ptr<RobotSocket> m_connectionSocket;
    // Written by drivers whose link component raises its events on a thread of its own.
    std::atomic<bool> m_connected{ false };
    bool m_listening = false;
    RobInterface* m_robInterface; // not owned

private:
    RobInterfaceServices& m_services;
    QEventLoop* m_waitTurn = nullptr; // the running turn of a wait, not owned
};

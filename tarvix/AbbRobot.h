#pragma once
// The driver of ABB controllers (robot type 1). Tarvix is the server: it listens for one controller, which sends
// fixed binary messages of the controller message set (SAbbMessage); each complete message runs one handler that
// calls a service of the robot interface and fills the reply, and the reply goes back at once on the same
// connection. Work that ends later (a measurement, a solve) sends nothing of its own: it only updates the reply
// buffer, so the controller learns the outcome from the status field of a later reply.
//
// Everything runs on the user-interface thread: socket events arrive through its event loop and the completion
// callbacks come from the main dialog's message handlers.
#include "components/robotlisten/RobotListenSettings.h"
#include "qorcore/foundation/RepeatedLines.h"
#include "tarvix/Robot.h"
#include "tarvix/SAbbMessage.h"

#include <QHostAddress>
#include <QStringList>

#include <atomic>

class SixDOFVector;
class Vector;

class AbbRobot : public Robot
{
    DECLARE_DYNAMIC(AbbRobot)
public:
    static constexpr quint16 kDefaultPort = RobotListenSettings::kDefaultPort;

    // Where the driver listens and whom it admits (the profile's "Network Connections" section).
    using ListenSettings = RobotListenSettings;
    static ListenSettings ReadListenSettings() { return RobotListenSettings::Read(); }

    AbbRobot(RobInterface* owner, RobInterfaceServices& services);
    ~AbbRobot() override;

    // The Robot part, then one version byte (0); on loading the byte is read and ignored.
    void Serialize(CArchive& ar) override;

    // Clears both buffers, listens and waits (letting the event loop run, with a cancellable progress window)
    // until a controller connects. True at once when already listening or connected; false without listening, or
    // as soon as the wait sees it, when the application is quitting.
    bool ConnectRobot(QStringList& robotSysInfo, bool resetConnection) override;
    bool DisconnectRobot() override;
    void OnAccept() override;
    void OnClose() override;
    void OnReceive() override;
    void DispositionMessage() override;

    void OnJointRangeInfo() override;        // 14
    void OnGetToolFrame() override;          // 17
    void OnOpenCalibration() override;       // 22
    void OnClearCalibration() override;      // 23
    void OnSolveCalibration() override;      // 24
    void OnCloseCalibration() override;      // 25
    void OnSelectCalibration() override;     // 26
    void OnAddToolData() override;           // 27
    void OnAddCalibrationPoint() override;   // 28
    void OnRefineTargetPoint() override;     // 29
    void OnGetBaseFrame() override;          // 30
    void OnCheckTargetPoint() override;      // 31
    void OnGetRefinedTcpFrame() override;    // 32
    void OnSetRefinedFlangeFrame() override; // 33
    void OnGetDeflectionData() override;     // 34
    // Writes nothing: the reply keeps what earlier handlers and completions put there.
    void OnDefaultResponse() override {}

    // Status 1 or -1 for the measurement a type 28 or 31 asked for; a completion that belongs to no pending
    // request of this controller leaves the status alone.
    void CalibrationMeasurementComplete(bool success) override;
    // Status 1 with value 1 = rms and value 2 = robustness, or -1 with both 0.
    void SolutionComplete(bool success, double rms, double robustness) override;

    // Sets the main dialog's robot status text and, when the connection ended, asks it to reconnect.
    void UpdateConnectionStatusIndicator(bool connected);

    bool IsListening() const { return m_listening; }
    // The port listened on while waiting for a controller (0 otherwise); readable from any thread, so a
    // controller started beside the program can find a listener on a free port.
    quint16 ListeningPort() const { return m_listeningPort.load(); }
    int ReceivedCount() const { return m_receivedCount; }
    const SAbbMessage& ReplyBuffer() const { return m_reply; }

private:
    double In(int offset) const { return double(m_receive.Float(offset)); }
    void RequestMeasurementFor(int pointId);
    void WriteFrame(const Vector& translation, const Vector& rotation);
    void ClearFrame();
    void WriteToolFrameReply(qint32 calId, bool ok, const Vector& t, const Vector& r, int momentPolarity);
    // Ends the connection on purpose (a malformed message, a peer that does not read its replies) the way a
    // peer's close ends it, so the main dialog reconnects.
    void DropConnection(const QString& why);

    qint32 m_receivedCount = 0;
    SAbbMessage m_reply;
    SAbbMessage m_receive;
    // A type 28 or 31 sent its measurement request and its completion has not come yet: only that completion may
    // set the status, so a late or foreign one cannot overwrite the outcome of a solve.
    bool m_measurementPending = false;
    std::atomic<quint16> m_listeningPort{ 0 };
    // A controller repeating a message that fails, or connecting and dropping its link again and again, must not
    // write a line for each.
    RepeatedLines m_failureLines;
    RepeatedLines m_linkLines;
};

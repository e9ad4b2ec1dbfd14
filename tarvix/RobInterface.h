#pragma once
// The one object through which robot controllers reach the calibration: it owns the driver of the selected robot
// type and the link to the measuring host, keeps one settings file per robot type, and offers the calibration
// services the drivers call for the controller. Every service works on the active calibration of the
// application's calibration map, its robot model and its tool data, under the calibration lock where it touches
// them.
#include "platform/CObject.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class CriticalSectionWrapper;
class GenVec;
class RobInterfaceServices;
class Robot;
class SixDOFVector;
class Vector;
class ZKCalDataMap;
class ZKCalibration;
class ZKInstrument;
class ZKToolData;

class RobInterface : public CObject
{
    DECLARE_DYNAMIC(RobInterface)
public:
    enum RobotType { Simulation = 0, Abb = 1, Kuka = 2, Fanuc = 3 };
    // Result codes the controllers see.
    static constexpr int kSuccess = 0;
    static constexpr int kNoSolution = -1001;
    static constexpr int kNotAvailable = -1002;
    static constexpr int kToolNotFound = -1003;

    // The robot selection a prompted connect shows: it receives the current type and, on OK, sets the chosen type
    // and whether the connection is to be reset; false (cancelled) ends the connect. The user interface installs
    // it; without one a prompted connect keeps the current type.
    using RobotSelection = std::function<bool(int& robotType, bool& resetConnection)>;

    // While one exists, the calls of other threads that wait in a service for this (the user-interface) thread end
    // unsent, and new ones are refused. Made before this thread joins a thread that may be inside a service: a
    // driver's component thread, when the driver is disconnected or destroyed. They nest.
    class OtherThreadsHeldOff
    {
    public:
        explicit OtherThreadsHeldOff(const RobInterface& robInterface);
        ~OtherThreadsHeldOff();
        OtherThreadsHeldOff(const OtherThreadsHeldOff&) = delete;
        OtherThreadsHeldOff& operator=(const OtherThreadsHeldOff&) = delete;

    private:
        ZKInstrument* m_instrument; // null without an instrument link
    };

    // Settings file name of a robot type ("ZKRobotInterface_Simulation.bin", ...).
    static QString SettingsFileNameOf(int robotType);
    // The robot type whose settings file in the folder was written last (each is written when its driver
    // disconnects); -1 when there is none.
    static int RobotTypeOfNewestSettings(const QString& dataFolder);

    // calDataMap, calLock and services belong to the application and outlive this object; dataFolder ends with '/'.
    // The drivers and the instrument link get the same services.
    RobInterface(ZKCalDataMap& calDataMap, CriticalSectionWrapper& calLock, QString dataFolder,
                 RobInterfaceServices& services);
    ~RobInterface() override;
    RobInterface(const RobInterface&) = delete;
    RobInterface& operator=(const RobInterface&) = delete;

    // The settings file form: the driver's part, then one version byte (0).
    void Serialize(CArchive& ar) override;

    // Connection and settings (no calibration lock).
    bool ConnectInstrument(QStringList& robotSysInfo);
    void SetRobType(int robType) { m_robotType = robType; }
    int GetRobType() const { return m_robotType.load(); }
    // Refused (false) while a driver's connect is running: that driver is still on the stack.
    bool SetRobotTypeAndEstablish(int rt);
    // A connect asked for while another one is running (its wait lets events through) is refused.
    bool ConnectRobot(QStringList& robotSysInfo, bool promptUser);
    bool IsConnecting() const { return m_connecting; }
    // Whether the driver's link to its controller is up (Robot::IsLinkUp): a connect now would only tear it down.
    bool IsRobotLinkUp() const;
    void SetRobotSelection(RobotSelection selection) { m_robotSelection = std::move(selection); }
    // What asks the program to end when the settings file is not compatible (the services' RequestQuit unless
    // replaced).
    void SetQuitRequest(std::function<void()> quit) { m_quitRequest = std::move(quit); }
    void DisconnectRobot();
    // Forgets the measurement request awaiting the host's answer: a late answer then adds no pose. Safe from any
    // thread (a driver gives up the request of a controller whose link ended).
    virtual void ClearPendingRequest();
    // Whether a measurement request awaits the host's answer (not yet answered, cleared or given up). Safe from any
    // thread.
    virtual bool IsMeasurementPending() const;
    void LoadSettings();
    void SaveSettings();
    void OnConnectionClosed() {}

    Robot* GetRobot() const { return m_robot.get(); }
    ZKInstrument& GetInstrument() const { return *m_instrument; }
    // Settings file name of the current type ("ZKRobotInterface_ABB.bin", ...), empty before a driver exists.
    const QString& GetSettingsFileName() const { return m_settingsFileName; }

    // Calibration services (called by the drivers). Virtual so that a driver can be tested against a stand-in.
    // Safe from any thread: the FANUC and KUKA drivers call them from their components' threads. What they reach
    // on the user-interface thread (the instrument link's sockets) is carried out there while the caller waits; no
    // lock of the interface is held across that wait, and a caller must hold none that the user-interface thread
    // may take either (a driver's own lock included).
    virtual void OpenCalibration(int calId);
    virtual bool SelectCalibration(int calId, bool verifyCalValid);
    virtual void CloseCalibration(int calId, int calStatus);
    virtual void ClearCalibration(int calId);
    virtual bool AddToolData(int calId, int toolNo, double x, double y, double z, double A, double B, double C,
                             double mass, double cx, double cy, double cz, double jx, double jy, double jz);
    virtual void SolveCalibration(int calId, int calMode, double x, double y, double z, double A, double B, double C);
    virtual bool RequestMeasurement(int calId, int toolNo, int pointId, double x, double y, double z, double A,
                                    double B, double C, double a1, double a2, double a3, double a4, double a5,
                                    double a6, int tcpMode);
    // The completions of a measurement and of a solve save the context (a failed measurement added no pose and
    // saves nothing) before the controller hears of them.
    virtual void CalibrationMeasurementComplete(bool success);
    virtual void SolutionComplete(bool success);
    virtual bool GetToolFrame(int calId, int toolNo, ZKToolData& td, SixDOFVector& v);
    virtual bool GetBaseFrame(int calId, SixDOFVector& v);
    virtual bool GetRefinedTcpFrame(int calId, int toolNo, double a1, double a2, double a3, double a4, double a5,
                                    double a6, Vector& t, Vector& r, int& momentPolarity);
    virtual bool GetDeflectionData(int calId, int toolNo, double a1, double a2, double a3, double a4, double a5,
                                   double a6, Vector& t, Vector& r, int& momentPolarity);
    virtual bool SetRefinedFlangeFrame(int calId, int toolNo, double a1, double a2, double a3, double a4, double a5,
                                       double a6, Vector& t, Vector& r);
    virtual int RefineTargetPoint(int calId, int toolNo, double x, double y, double z, double A, double B, double C,
                                  GenVec& joints, int& momentPolarity);
    // Refused whole (false, no limit changed) when a pair that a variable joint would take is not finite or has its
    // minimum above its maximum: such a limit would fail every later inverse-kinematics search.
    virtual bool SetJointRanges(double j1Minus, double j1Plus, double j2Minus, double j2Plus, double j3Minus,
                                double j3Plus, double j4Minus, double j4Plus, double j5Minus, double j5Plus,
                                double j6Minus, double j6Plus, double j7Minus, double j7Plus);
    int GetMomentPolarityInJointDirection();

protected:
    // For stand-ins in driver tests: no map, no lock, no instrument link is touched by the base services.
    explicit RobInterface(RobInterfaceServices& services);

private:
    // Replaces the driver (the new one may be null). Its component's thread may be waiting for this thread in a
    // service while the old driver joins it: such waits are ended first.
    void ReplaceDriver(std::unique_ptr<Robot> driver);
    // Disconnects the driver, which may join its component's thread in turn.
    void DisconnectDriver();
    bool HasDriver() const { return m_hasDriver.load(); }
    bool EstablishDriver(int rt);
    QString SettingsPath() const;
    // Puts tool toolNo of the calibration on its model; false (model unchanged) when the tool is not declared.
    static bool InstallTool(ZKCalibration& cal, int toolNo);
    bool RefinedToolFrame(int calId, int toolNo, const double (&joints)[6], bool verifyCalValid, Vector& t, Vector& r,
                          int& momentPolarity);

    RobInterfaceServices& m_services;
    ZKCalDataMap* m_calDataMap = nullptr;        // not owned
    CriticalSectionWrapper* m_calLock = nullptr; // not owned
    QString m_dataFolder;
    std::unique_ptr<Robot> m_robot;
    std::unique_ptr<ZKInstrument> m_instrument;
    std::atomic<int> m_robotType{ Kuka };
    // Whether m_robot is set, for the services on the components' threads (only this thread changes m_robot).
    std::atomic<bool> m_hasDriver{ false };
    QString m_settingsFileName;
    bool m_connecting = false; // a driver's connect wait is running: a nested connect must not delete it
    RobotSelection m_robotSelection;
    std::function<void()> m_quitRequest;
};

#pragma once
// One simulated robot controller's side of a calibration, whatever its wire: the steps a controller program takes
// with the calibration application, each answered with what the controller learns from the reply. The ABB, FANUC
// and KUKA simulators each implement it over their own protocol, so one scripted calibration (CalibrationScript)
// and the end-to-end tests run unchanged over every controller.
//
// Poses are X, Y, Z (mm) then A, B, C (degrees; rotations about z, y and x); joints are a1 to a6 (degrees).
// Every call blocks until the answer came or its time-out passed; a session is used by one thread at a time.
#include <array>
#include <chrono>
#include <cstdint>
#include <string>

namespace controllersim {

using Six = std::array<double, 6>;
using Three = std::array<double, 3>;
using Millis = std::chrono::milliseconds;

// What a reply told the controller. Fields a step does not carry stay at their defaults.
struct Reply
{
    bool answered = false;      // false: no answer (link down, time-out, malformed); the session's LastError says why
    std::int32_t errorCode = 0; // 0, or the application's code (-1002: not available; a refinement's result)
    std::int32_t calId = 0;
    std::int32_t status = 0; // measurement or solve: 0 accepted, 1 done, -1 failed
    Six pose{};              // a frame or target: X, Y, Z, A, B, C
    Six joints{};            // refined target joints
    double value1 = 0.0;     // solve: rms; tool frame: mass
    double value2 = 0.0;     // solve: robustness
    Three centreOfMass{};    // tool frame
    Three inertiaAxis{};     // tool frame: jx, jy, jz
    std::int32_t momentPolarity = 0;
    std::string text; // one line describing the reply as the wire carried it, for the simulators' printouts
};

class ControllerSession
{
public:
    virtual ~ControllerSession() = default;

    // Until the link with the application is up (however the protocol brings it up); false after `patience`.
    virtual bool Connect(Millis patience) = 0;
    // Ends the link as a controller that stops or restarts does; Connect brings it back.
    virtual void Close() = 0;
    virtual bool IsConnected() const = 0;
    virtual std::string LastError() const = 0;

    virtual Reply OpenCalibration(int calId) = 0;
    virtual Reply ClearCalibration(int calId) = 0;
    virtual Reply AddToolData(int calId, int tool, const Six& frame, double mass, const Three& centreOfMass,
                              const Three& inertiaAxis) = 0;
    // status 0: the application sent the measurement request; -1: it could not.
    virtual Reply AddCalibrationPoint(int calId, int tool, int pointId, const Six& pose, const Six& joints) = 0;
    // The outcome of the last requested measurement: status 1 or -1 (answered false on a time-out).
    virtual Reply WaitMeasurement(Millis timeout) = 0;
    // status 0: the solve started.
    virtual Reply SolveCalibration(int calId, int mode, const Six& base) = 0;
    // The solve's outcome: status 1 with value1 = rms and value2 = robustness, or -1.
    virtual Reply WaitSolution(Millis timeout) = 0;
    virtual Reply CloseCalibration(int calId, int calStatus) = 0;
    virtual Reply GetBaseFrame(int calId) = 0;
    virtual Reply GetToolFrame(int calId, int tool) = 0;
    virtual Reply GetRefinedTcpFrame(int calId, int tool, const Six& joints) = 0;
    virtual Reply SetRefinedFlangeFrame(int calId, int tool, const Six& joints) = 0;
    // pose: the target; joints: where the search starts. Answers errorCode and the refined joints.
    virtual Reply RefineTargetPoint(int calId, int tool, const Six& pose, const Six& startJoints) = 0;
    // One message that asks for nothing (a status poll), for timing a round trip; false when the protocol has none.
    virtual bool Ping(Millis timeout)
    {
        (void)timeout;
        return false;
    }
};

} // namespace controllersim

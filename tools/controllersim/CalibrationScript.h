#pragma once
// The calibration a controller program runs, the same over every controller: open and clear the calibration, send
// the tool data, request a measurement at each pose and wait for it, solve and wait for the outcome, close, then
// ask for the refined base, tool, TCP and flange frames and one refined target. Optionally the link drops after a
// pose and comes back, as when a controller restarts, and a burst of round trips is timed at the end.
#include "tools/controllersim/ControllerSession.h"

#include <functional>
#include <string>
#include <vector>

namespace controllersim {

struct ScriptOptions
{
    int calibrationId = 5;
    int tool = 1;
    int modeWord = 0x0211;
    Six toolFrame{ 0, 0, 150, 0, 0, 0 };
    double toolMass = 2.0;
    Three toolCm{ 0, 0, 60 };
    Three toolInertiaAxis{ 0, 0, 0 };
    Six baseGuess{ 0, 0, 0, 0, 0, 0 };
    int dropAfterPose = -1; // the link is closed after this pose (1-based) and connected again
    int burst = 0;          // round trips timed after the run
    Millis measureTimeout{ 60000 };
    Millis solveTimeout{ 600000 };
    Millis connectPatience{ 30000 };
};

// What the controller sends: per pose its joints and the nominal TCP pose it reports, and the joints at which the
// frames are asked with the target the refinement must reach.
struct ScriptPoses
{
    std::vector<Six> joints;
    std::vector<Six> poses;
    Six probeJoints{};
    Six targetPose{};
};

struct ScriptOutcome
{
    bool finished = false; // the script ran to its end
    std::vector<std::string> failures;
    int measured = 0; // measurements that ended with status 1
    Reply solve, baseFrame, toolFrame, tcpFrame, flangeFrame, target;
    Six probeJoints{};
    Six targetPose{};
    double runSeconds = 0.0;   // open to the refined target
    double solveSeconds = 0.0; // solve request to its outcome
    double burstSeconds = 0.0;
    int burstDone = 0;
};

class CalibrationScript
{
public:
    // Receives one line per step and outcome; none when empty.
    using Printer = std::function<void(const std::string& line)>;

    CalibrationScript(ControllerSession& session, ScriptOptions options, Printer printer = {});

    // Runs the whole sequence on a connected session; every failed step is recorded and the script goes on, but a
    // link that cannot be brought back after a drop ends it.
    ScriptOutcome Run(const ScriptPoses& poses);

private:
    // A step whose reply must have come and carry error 0.
    bool Step(const std::string& label, const Reply& reply, Reply* out = nullptr);
    // A measurement's or solve's outcome: status 1 counts as done.
    bool Outcome(const std::string& what, const Reply& reply, Reply* out = nullptr);
    void Burst();
    void Print(const std::string& line) const;

    ControllerSession& m_session;
    ScriptOptions m_options;
    Printer m_printer;
    ScriptOutcome m_outcome;
};

} // namespace controllersim

/*
 * Runs the calibration sequence on a ControllerSession and gathers results, failures and timings
 * in m_outcome. Each request is made as an argument of Step or Outcome, so it has finished before
 * they judge it: Step looks at the error code of a direct reply, Outcome at the status a wait
 * returned. Both record and print what went wrong and return false, leaving Run to decide whether
 * to go on. LastError must be read before the next session call, since that may replace the text.
 */
#include "tools/controllersim/CalibrationScript.h"

#include <cstdio>
#include <utility>

namespace controllersim {

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Lines longer than 255 characters are cut, so long texts are appended to the result instead of
// passed through the format.
std::string Format(const char* format, auto... values)
{
    char line[256];
    std::snprintf(line, sizeof line, format, values...);
    return line;
}

} // namespace

// The session is held by reference, so it must outlive the script.
CalibrationScript::CalibrationScript(ControllerSession& session, ScriptOptions options, Printer printer)
    : m_session(session), m_options(std::move(options)), m_printer(std::move(printer))
{}

ScriptOutcome CalibrationScript::Run(const ScriptPoses& poses)
{
    // Starting from an empty outcome keeps failures and counts of an earlier Run out of this one.
    m_outcome = ScriptOutcome();
    m_outcome.probeJoints = poses.probeJoints;
    m_outcome.targetPose = poses.targetPose;
    const int cal = m_options.calibrationId;
    const int tool = m_options.tool;
    const auto start = Clock::now();

    Step("open calibration", m_session.OpenCalibration(cal));
    Step("clear calibration", m_session.ClearCalibration(cal));
    Step("tool data", m_session.AddToolData(cal, tool, m_options.toolFrame, m_options.toolMass, m_options.toolCm,
                                            m_options.toolInertiaAxis));

    // Only complete pairs are used: 3 joint sets with 2 poses give 2 points.
    const int count = int(std::min(poses.joints.size(), poses.poses.size()));
    for (int n = 0; n < count; ++n) {
        const std::size_t i = std::size_t(n);
        Reply reply;
        if (!Step(Format("calibration point %d", n + 1),
                  m_session.AddCalibrationPoint(cal, tool, n + 1, poses.poses[i], poses.joints[i]), &reply))
            continue;
        // Status 0 means the outcome is still open and worth waiting for. Any other value shows
        // that no measurement is under way, so the wait is skipped, and so is a link drop set for
        // this pose.
        if (reply.status != 0) {
            m_outcome.failures.push_back(Format("calibration point %d: the measurement request was not sent "
                                                "(status %d)",
                                                n + 1, reply.status));
            Print(m_outcome.failures.back());
            continue;
        }
        if (Outcome("measurement", m_session.WaitMeasurement(m_options.measureTimeout)))
            ++m_outcome.measured;
        // Comes after the wait, so this pose's outcome has been read or given up before the link
        // closes. The default of -1 matches no pose.
        if (n + 1 == m_options.dropAfterPose) {
            Print("the controller drops its link and connects again");
            m_session.Close();
            if (!m_session.Connect(m_options.connectPatience)) {
                m_outcome.failures.push_back("reconnect: " + m_session.LastError());
                Print(m_outcome.failures.back());
                // Leaves finished false and runSeconds at 0, but keeps the measurements and
                // failures gathered so far.
                return m_outcome;
            }
        }
    }

    Step("solve", m_session.SolveCalibration(cal, m_options.modeWord, m_options.baseGuess));
    // Taken once the solve request has been answered, so solveSeconds covers the wait for the
    // outcome and is set even when the solve fails.
    const auto solveStart = Clock::now();
    if (Outcome("solve", m_session.WaitSolution(m_options.solveTimeout), &m_outcome.solve))
        Print(Format("  solve: %.1f s, RMS %.6g mm, robustness %.6g", Since(solveStart), m_outcome.solve.value1,
                     m_outcome.solve.value2));
    m_outcome.solveSeconds = Since(solveStart);
    Step("close calibration", m_session.CloseCalibration(cal, 0));

    Step("refined base frame", m_session.GetBaseFrame(cal), &m_outcome.baseFrame);
    Step("tool frame", m_session.GetToolFrame(cal, tool), &m_outcome.toolFrame);
    Step("refined TCP frame", m_session.GetRefinedTcpFrame(cal, tool, poses.probeJoints), &m_outcome.tcpFrame);
    Step("refined flange frame", m_session.SetRefinedFlangeFrame(cal, tool, poses.probeJoints), &m_outcome.flangeFrame);
    // The search starts 2 degrees away from the probe on every joint.
    Six startJoints = poses.probeJoints;
    for (double& j : startJoints)
        j += 2.0;
    // The target pose goes out unchanged; only the starting joints are shifted, so a probe joint
    // of 10 starts at 12.
    Step("refined target", m_session.RefineTargetPoint(cal, tool, poses.targetPose, startJoints), &m_outcome.target);
    // Includes any reconnection during the run but not the burst that follows.
    m_outcome.runSeconds = Since(start);

    Burst();
    // Says only that the sequence reached its end; success also needs an empty failures list.
    m_outcome.finished = true;
    return m_outcome;
}

bool CalibrationScript::Step(const std::string& label, const Reply& reply, Reply* out)
{
    // Copied before any check, so the caller has the reply even when the step fails.
    if (out)
        *out = reply;
    if (!reply.answered) {
        m_outcome.failures.push_back(label + ": " + m_session.LastError());
        Print(Format("%-28s FAILED: %s", label.c_str(), m_session.LastError().c_str()));
        return false;
    }
    // The reply text is joined on rather than formatted, as it can be longer than Format's buffer.
    Print(Format("%-28s ", label.c_str()) + reply.text);
    if (reply.errorCode != 0) {
        m_outcome.failures.push_back(label + ": error " + std::to_string(reply.errorCode));
        Print(Format("  error %d", reply.errorCode));
        return false;
    }
    return true;
}

bool CalibrationScript::Outcome(const std::string& what, const Reply& reply, Reply* out)
{
    if (out)
        *out = reply;
    if (!reply.answered) {
        m_outcome.failures.push_back(what + ": no outcome: " + m_session.LastError());
        Print("  " + m_outcome.failures.back());
        return false;
    }
    Print(Format("  %s: status %d", what.c_str(), reply.status));
    // Only 1 is success; a status of 2 is recorded as "measurement: status 2".
    if (reply.status != 1) {
        m_outcome.failures.push_back(what + ": status " + std::to_string(reply.status));
        return false;
    }
    return true;
}

void CalibrationScript::Burst()
{
    if (m_options.burst <= 0)
        return;
    const auto start = Clock::now();
    int done = 0;
    for (; done < m_options.burst; ++done) {
        // The first failed ping ends the burst, so a dead link costs one time-out and not one per
        // remaining poll.
        if (!m_session.Ping(Millis(10000)))
            break;
    }
    m_outcome.burstSeconds = Since(start);
    m_outcome.burstDone = done;
    // 200 polls in 0.5 s print as 2.500 ms each; with none done the average is given as 0 to avoid
    // dividing by zero.
    Print(Format("%d status polls in %.3f s (%.3f ms each)", done, m_outcome.burstSeconds,
                 done ? 1000.0 * m_outcome.burstSeconds / done : 0.0));
    if (done != m_options.burst)
        m_outcome.failures.push_back("the poll burst broke off after " + std::to_string(done));
}

void CalibrationScript::Print(const std::string& line) const
{
    // Calling an empty std::function would throw, so without a printer the lines are dropped.
    if (m_printer)
        m_printer(line);
}

} // namespace controllersim

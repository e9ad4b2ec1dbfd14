#pragma once
// The simulated trajectory test: a list of target frames run through the active model's inverse kinematics
// without the robot. The input is a comma-separated text: a first line of six joint values to start from, then one
// line per target (label, X, Y, Z, Rx, Ry, Rz); the joint solutions are written to the results file beside it. The
// run ends early once a handful of targets have failed, since a model that misses that many is not worth watching.
#include <QIODevice>
#include <QString>
#include <functional>

class ZKCalibration;

class SimulatedTrajectory
{
public:
    // Runs the body with the active calibration under the calibration lock.
    using CalAccess = std::function<void(const std::function<void(ZKCalibration&)>&)>;
    // Shows why a target failed: its label, then the solver's messages, one per line.
    using ShowFailure = std::function<void(const QString&)>;

    struct Outcome
    {
        int tested = 0;
        int failures = 0;
    };

    static constexpr int kMaxFailures = 5;

    // "moves.csv" gives "moves.results"; a name without the ".csv" ending gets ".results" appended.
    static QString ResultsPath(const QString& inputPath);

    // The model's joint values change as it solves (its parameters do not). The lock is held only while the model
    // is used, never while a failure is shown.
    static Outcome Run(QIODevice& input, QIODevice& output, const CalAccess& withCal, const ShowFailure& showFailure);
};

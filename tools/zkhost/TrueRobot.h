#pragma once
// The robot as the simulated measuring host "sees" it: a nominal model (a model file) with known errors added -
// link offsets, a base error and a tool error - measured by forward kinematics at the joint values of each
// request, with optional seeded Gaussian noise and one optional gross error. Calibrating the nominal model against
// these measurements should find the errors again, which is what the end-to-end tests check.
//
// Units are the engine's: millimetres and degrees.
#include "brontal/Manipulator.h"

#include <QString>
#include <map>
#include <optional>
#include <random>

class ZKMeasurementResult;
class ZKRequestMeasurement;

// Errors added to the offsets of the nominal model.
struct TrueRobotErrors
{
    struct Pose
    {
        double x = 0, y = 0, z = 0, rx = 0, ry = 0, rz = 0;
    };
    // Of one arm link (chain index 1 .. last arm link), in its own parameters: for Denavit-Hartenberg links
    // alpha, a, d, theta; for Hayati-Roberts links alpha, l (as a), d ignored, theta; for 6-DOF links rotation z
    // (theta) and translation x (a), z (d), rotation x (alpha).
    struct Link
    {
        double alpha = 0, a = 0, d = 0, theta = 0;
    };

    Pose base;
    Pose tool;
    std::map<int, Link> links;

    // The fixed set used when no other is given:
    //   base: x +1.0, y -0.5, z +0.8 mm, rx +0.02, ry -0.01, rz +0.03 degrees;
    //   tool: x +0.5, y +0.3, z -0.4 mm, rx +0.01, ry +0.02, rz -0.01 degrees;
    //   arm links 2 to 6: theta +0.05, -0.04, +0.03, -0.02, +0.01 degrees; links 2 and 3: a +0.3 and -0.2 mm.
    static TrueRobotErrors Default();
    // A settings file (INI): [Base] and [Tool] with "Offset=x,y,z,rx,ry,rz"; [Links] with "<index>=alpha,a,d,theta".
    // Entries left out are zero. False (and the reason) for a missing file or a malformed entry.
    static bool Load(const QString& path, TrueRobotErrors& errors, QString* reason = nullptr);
};

class TrueRobot
{
public:
    TrueRobot();

    // The nominal model; the true model is rebuilt from it with the errors.
    bool LoadNominal(const QString& modelPath, QString* reason = nullptr);
    void SetNominal(const Manipulator& nominal);
    // A base or tool nominal for the true robot (for example where the robot stands in the part frame); the errors
    // are added on top.
    void SetTrueBase(const Transform& partFromBase);
    void SetTrueTool(const Transform& flangeToTool);
    void SetErrors(const TrueRobotErrors& errors);
    const TrueRobotErrors& GetErrors() const { return m_errors; }
    const Manipulator& GetNominal() const { return m_nominal; }
    const Manipulator& GetTrue() const { return m_true; }

    // Gaussian noise of that standard deviation (mm) on each coordinate of the point, from its own seeded
    // generator; 0 turns it off.
    void SetNoise(double sigmaMm, unsigned seed);
    // Adds mm along the part's z axis to the point of every measurement of that pose index.
    void SetOutlier(int poseIndex, double mm);

    // The tool frame in the part frame of the true robot at these joints; false when the joint count is wrong.
    bool TrueToolInPart(const GenVec& joints, Transform& toolInPart);
    // The answer to a request: point (and frame) of the true robot at the request's joints, in the request's
    // units, named "calPose<index>". An invalid result when the joints do not fit the model.
    ZKMeasurementResult Measure(const ZKRequestMeasurement& request);

private:
    void Rebuild();

    Manipulator m_nominal;
    Manipulator m_true;
    TrueRobotErrors m_errors;
    std::optional<Transform> m_trueBase;
    std::optional<Transform> m_trueTool;
    double m_noiseSigma = 0.0;
    std::mt19937 m_random;
    std::optional<std::pair<int, double>> m_outlier;
};

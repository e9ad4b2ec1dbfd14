// A stand-in for the robot interface's own services, which other work provides: the ABB driver tests derive a
// recording stand-in from it and link nothing else of it. Remove this file once the robot interface is
// implemented.
#include "tarvix/RobInterface.h"
#include "tarvix/Robot.h"

// This empty definition makes the type complete here. A different definition of the same class in
// another linked source would break the one-definition rule.
class ZKInstrument
{
};

// Defines the run-time class data for RobInterface and names CObject as its base, so the base
// given here must match the one in the class declaration.
IMPLEMENT_DYNAMIC(RobInterface, CObject)

RobInterface::RobInterface() = default;
RobInterface::~RobInterface() = default;
void RobInterface::Serialize(CArchive&) {}
void RobInterface::OpenCalibration(int) {}
// Like every bool method here this answers false, so callers take their refusal path.
bool RobInterface::SelectCalibration(int, bool) { return false; }
void RobInterface::CloseCalibration(int, int) {}
void RobInterface::ClearCalibration(int) {}
bool RobInterface::AddToolData(int, int, double, double, double, double, double, double, double, double, double,
                               double, double, double, double)
{
    return false;
}
void RobInterface::SolveCalibration(int, int, double, double, double, double, double, double) {}
// Refuses without starting anything, and no method here calls CalibrationMeasurementComplete, so a
// test that waits for a completion must raise it itself.
bool RobInterface::RequestMeasurement(int, int, int, double, double, double, double, double, double, double, double,
                                      double, double, double, double, int)
{
    return false;
}
void RobInterface::CalibrationMeasurementComplete(bool) {}
void RobInterface::SolutionComplete(bool) {}
// The output references are left as the caller passed them, so they may be read only after a true
// result.
bool RobInterface::GetToolFrame(int, int, ZKToolData&, SixDOFVector&) { return false; }
bool RobInterface::GetBaseFrame(int, SixDOFVector&) { return false; }
bool RobInterface::GetRefinedTcpFrame(int, int, double, double, double, double, double, double, Vector&, Vector&,
                                      int&)
{
    return false;
}
bool RobInterface::GetDeflectionData(int, int, double, double, double, double, double, double, Vector&, Vector&,
                                     int&)
{
    return false;
}
bool RobInterface::SetRefinedFlangeFrame(int, int, double, double, double, double, double, double, Vector&, Vector&)
{
    return false;
}
// Reports the result as unavailable and leaves the target point and the last argument unchanged.
int RobInterface::RefineTargetPoint(int, int, double, double, double, double, double, double, GenVec&, int&)
{
    return kNotAvailable;
}
void RobInterface::SetJointRanges(double, double, double, double, double, double, double, double, double, double,
                                  double, double, double, double)
{
}

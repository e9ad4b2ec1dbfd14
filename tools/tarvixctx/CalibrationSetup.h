#pragma once
// What a calibration run needs besides the programs: the robot model with the parameters a full calibration
// solves for, the context file that starts Tarvix on it, and the measure of how close a calibrated model comes to
// the true robot of the simulated host.
#include "brontal/Manipulator.h"
#include "qorcore/math/GenVec.h"

#include <QString>
#include <vector>

class ZKCalDataMap;

namespace TarvixSetup {

// The engine's six-axis default model with the full-calibration flags on the link parameters that points measured
// at the tool can tell apart from the base and tool frames (which the solve frees by its base and tool modes).
void BuildCalibrationModel(Manipulator& model);

// The default KUKA model Tarvix starts with when it has no context: a KR 5-class six-axis arm on the same chain,
// with its joint limits and the same full-calibration flags. The build writes it as "Robot Models/Kuka KR 5.ManipKin"
// beside the program.
void BuildKukaModel(Manipulator& model);

// Position difference of the tool point (in the part frame) between two models over the given joint sets.
struct PointErrors
{
    double rms = 0.0;
    double max = 0.0;
    int count = 0;
};
PointErrors ComparePoints(const Manipulator& model, const Manipulator& truth, const std::vector<GenVec>& joints);

// A context map with one calibration on the model: the robot type, and the outlier loop's settings (at most
// maxOutliers poses rejected while the residuals exceed the tolerances, in mm; 0 turns the loop off).
void PrepareContext(ZKCalDataMap& map, const Manipulator& model, int robotType, int maxOutliers = 0,
                    double avgTolerance = 0.0, double maxTolerance = 0.0);

// Reads a context file (as Tarvix writes it) into the map; false and the reason when it cannot.
bool ReadContext(const QString& path, ZKCalDataMap& map, QString* reason = nullptr);

// A TCP port on 127.0.0.1 that was free a moment ago (0 when none could be had).
quint16 FreeLoopbackPort();

} // namespace TarvixSetup

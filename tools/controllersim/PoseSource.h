#pragma once
// Where a simulated controller sends its robot: joint sets spread over the model's joint ranges, and the nominal
// pose of its TCP at each, which a controller reports with every measurement request.
#include "brontal/Manipulator.h"
#include "qorcore/math/GenVec.h"
#include "tools/controllersim/ControllerSession.h"

#include <vector>

namespace controllersim {

// Joint sets spread over the middle 80 % of each joint's range: every joint walks its own shuffled strata, so the
// sets cover the whole range rather than cluster. The same model, count and seed give the same sets.
std::vector<GenVec> SpreadJoints(const Manipulator& model, int count, unsigned seed);

Six ToSix(const GenVec& values);
GenVec ToGenVec(const Six& values);

// The nominal forward kinematics of the controller's model with its tool frame.
class PoseSource
{
public:
    // toolFrame: X, Y, Z, A, B, C of the tool on the flange.
    PoseSource(const Manipulator& model, const Six& toolFrame);

    // X, Y, Z, A (about z), B (about y), C (about x) of the TCP in the base frame.
    Six Pose(const Six& joints);
    const Manipulator& Model() const { return m_model; }

private:
    Manipulator m_model;
};

} // namespace controllersim

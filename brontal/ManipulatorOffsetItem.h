#pragma once
// One group of poses measured at one joint configuration: the joint values (the key), the fitted transform of the
// flange, the fit's residual per point and the poses of the group.
#include "platform/Arrays.h"
#include "platform/CObject.h"
#include "qorcore/math/DoubleArray.h"
#include "qorcore/math/GenVec.h"
#include "qorcore/math/Transform.h"

class ManipulatorOffsetItem : public CObject
{
public:
    ManipulatorOffsetItem() = default;
    ~ManipulatorOffsetItem() override = default;

    // True when both keys have the same size and every component differs by at most the tolerance (inclusive);
    // two empty keys match.
    bool CheckProximity(const GenVec& joints, const double& tolerance) const;

    GenVec JointValues;
    Transform OffsetTransform;
    DoubleArray Residuals;
    CDWordArray PoseIndices;
};

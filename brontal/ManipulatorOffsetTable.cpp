/*
 * Keeps fitted transforms under joint-value keys and looks them up by a linear search with a
 * per-joint tolerance.
 */
#include "brontal/ManipulatorOffsetTable.h"

#include <cmath>
#include <memory>

bool ManipulatorOffsetItem::CheckProximity(const GenVec& joints, const double& tolerance) const
{
    if (JointValues.GetSize() != joints.GetSize())
        return false;
    // The negated comparison makes a NaN difference a mismatch. With tolerance 0.5, 10.0 matches
    // 10.5.
    for (int i = 0; i < joints.GetSize(); ++i)
        if (!(std::fabs(JointValues[i] - joints[i]) <= tolerance))
            return false;
    return true;
}

void ManipulatorOffsetTable::AddOffset(const GenVec& joints, const Transform& offset, DoubleArray& residuals,
                                       CDWordArray& poseIndices)
{
    auto item = std::make_unique<ManipulatorOffsetItem>();
    item->JointValues = joints;
    item->OffsetTransform = offset;
    item->Residuals = residuals;
    item->PoseIndices.Copy(poseIndices);
    // The array takes over the item; ClearTable deletes it.
    Items.Add(std::move(item));
}

bool ManipulatorOffsetTable::FindOffset(const GenVec& joints, const double& tolerance, Transform& offset) const
{
    // The earliest match wins, not the nearest: with keys 10.0 and 10.4 and tolerance 0.5, a
    // search for 10.4 returns the transform stored at 10.0.
    for (const CObject* object : Items) {
        const auto* item = static_cast<const ManipulatorOffsetItem*>(object);
        if (item && item->CheckProximity(joints, tolerance)) {
            offset = item->OffsetTransform;
            return true;
        }
    }
    return false;
}

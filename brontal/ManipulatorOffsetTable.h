#pragma once
// Fitted flange transforms keyed by joint values, in insertion order. A scratch object: nothing stores it.
#include "brontal/ManipulatorOffsetItem.h"
#include "qorcore/foundation/QorObArray.h"

class ManipulatorOffsetTable
{
public:
    ManipulatorOffsetTable() = default;
    virtual ~ManipulatorOffsetTable() = default;

    void ClearTable() { Items.DeleteAll(); }
    // Appends an item holding copies of the arguments; an existing equal key is not replaced.
    void AddOffset(const GenVec& joints, const Transform& offset, DoubleArray& residuals,
                   CDWordArray& poseIndices);
    // The first item whose key lies within the tolerance of joints; false, offset unchanged, when none does.
    bool FindOffset(const GenVec& joints, const double& tolerance, Transform& offset) const;

    QorObArray<ManipulatorOffsetItem> Items;
};

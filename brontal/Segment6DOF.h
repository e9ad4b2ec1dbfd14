#pragma once
// A link given as a general frame: nominal and offset translation and rotation. The manipulator's base and tool
// links are of this type.
#include "brontal/LinkFrameCache.h"
#include "brontal/Segment.h"
#include "brontal/SegmentParameters.h"
#include "brontal/SixDOFFlags.h"
#include "brontal/SixDOFVector.h"

class Segment6DOF : public Segment, public SegmentParameters<SixDOFVector, SixDOFFlags>
{
    DECLARE_SERIAL(Segment6DOF)

public:
    Segment6DOF() = default;
    Segment6DOF(const Segment6DOF& other);
    Segment6DOF& operator=(const Segment6DOF& other);

    Segment& operator=(const Segment& other) override;
    void Scale(const double& factor) override;
    bool Properties(int& result) override;
    void ComputeSegmentToPrevious() override;
    void ExtractVariables(int mode, ManipCalVariableManager& manager) override;
    void ZeroOffsets() override;
    void CreateReport(TextFileContainer& report, bool header) override;

    void SetNominalTransform(const Transform& transform);
    // The nominal frame alone: no offset, no joint value.
    Transform GetNominalTransform() const;

    void Serialize(CArchive& ar) override;

private:
    LinkFrameCache::TranslationRotationFrame m_frame;
};

#pragma once
// An arm link in modified Denavit-Hartenberg form: rotation about X by Alpha, translation along X by A, rotation
// about Z by Theta, translation along Z by D.
#include "brontal/DHFlags.h"
#include "brontal/DHVector.h"
#include "brontal/LinkFrameCache.h"
#include "brontal/Segment.h"
#include "brontal/SegmentParameters.h"

class SegmentDH : public Segment, public SegmentParameters<DHVector, DHFlags>
{
    DECLARE_SERIAL(SegmentDH)

public:
    SegmentDH();
    SegmentDH(const SegmentDH& other);
    SegmentDH& operator=(const SegmentDH& other);

    Segment& operator=(const Segment& other) override;
    void Scale(const double& factor) override;
    bool Properties(int& result) override;
    void ComputeSegmentToPrevious() override;
    void ExtractVariables(int mode, ManipCalVariableManager& manager) override;
    void ZeroOffsets() override;
    void CreateReport(TextFileContainer& report, bool header) override;
    // Final: GetFlexibility reads the same sum directly.
    void GetCurrentFlexibilityValue(Vector& flexibility) const final;
    void SaveJointAngle(LinkFrameCache::SineCosine::Entry& entry) const override { entry = m_theta.Recent(); }
    void RestoreJointAngle(const LinkFrameCache::SineCosine::Entry& entry) override { m_theta.Keep(entry); }

    void Serialize(CArchive& ar) override;

private:
    LinkFrameCache::SineCosine m_alpha;
    LinkFrameCache::SineCosine m_theta;
};

#pragma once
// An arm link in Hayati-Roberts form: the Z axis tilted to (a, b, sqrt(1 - a^2 - b^2)) with a and b the Alpha and
// Beta angles in radians, the origin moved to (L, M, 0), then a rotation about Z by Theta. Suited to nearly
// parallel neighbouring joint axes, where Denavit-Hartenberg parameters are ill-conditioned.
#include "brontal/HRFlags.h"
#include "brontal/HRVector.h"
#include "brontal/Segment.h"
#include "brontal/SegmentParameters.h"

class SegmentHR : public Segment, public SegmentParameters<HRVector, HRFlags>
{
    DECLARE_SERIAL(SegmentHR)

public:
    SegmentHR();
    SegmentHR(const SegmentHR& other);
    SegmentHR& operator=(const SegmentHR& other);

    Segment& operator=(const Segment& other) override;
    void Scale(const double& factor) override;
    bool Properties(int& result) override;
    void ComputeSegmentToPrevious() override;
    void ExtractVariables(int mode, ManipCalVariableManager& manager) override;
    void ZeroOffsets() override;
    void CreateReport(TextFileContainer& report, bool header) override;
    // Final: GetFlexibility reads the same sum directly.
    void GetCurrentFlexibilityValue(Vector& flexibility) const final;

    void Serialize(CArchive& ar) override;
};

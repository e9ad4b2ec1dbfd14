/*
 * Implements the Hayati-Roberts link with the parameters Alpha, Beta, L, M and Theta. Nominal,
 * offset and joint contributions are added and handed to SetHayatiRoberts on each run, with no
 * caching of frames or angles. The flexibility vector is kept beside them and does not enter the
 * transform.
 */
#include "brontal/SegmentHR.h"

#include "brontal/DSegmentProperties.h"
#include "brontal/ManipCalVariableManager.h"
#include "brontal/SegmentReport.h"
#include "platform/CArchive.h"

#include <array>

IMPLEMENT_SERIAL(SegmentHR, Segment, 0)

SegmentHR::SegmentHR()
{
    // Registers this object's own vectors with the base, so that the loading step can add them
    // directly.
    SetFlexibilitySum(nominalValues.Flexibility, offsetValues.Flexibility);
}

// The default constructor runs first because the base's flexibility pointers must lead into the
// new link, not into other.
SegmentHR::SegmentHR(const SegmentHR& other) : SegmentHR()
{
    SegmentHR::operator=(static_cast<const Segment&>(other));
}

SegmentHR& SegmentHR::operator=(const SegmentHR& other)
{
    // Without the cast, overload resolution would pick this same operator again.
    SegmentHR::operator=(static_cast<const Segment&>(other));
    return *this;
}

Segment& SegmentHR::operator=(const Segment& other)
{
    if (this == &other)
        return *this;
    Segment::operator=(other);
    // A null result means other is a different link type: the common fields are already copied,
    // and the Hayati-Roberts parameters stay unchanged.
    if (const auto* source = dynamic_cast<const SegmentHR*>(&other))
        CopyParameters(*source);
    return *this;
}

void SegmentHR::Scale(const double& factor)
{
    // The centre of gravity belongs to the base and is scaled separately from the link parameters.
    LinkCG.Scale(factor);
    ScaleParameters(factor);
}

namespace {

// Only the z component of the flexibility can be edited, and the flag F belongs to it. Both lists
// must stay in step, entry by entry.
std::array<double*, 6> HRColumns(HRVector& v)
{
    return { &v.Alpha, &v.Beta, &v.L, &v.M, &v.Theta, &v.Flexibility.z };
}

std::array<bool*, 6> HRFlagColumns(HRFlags& f)
{
    return { &f.Alpha, &f.Beta, &f.L, &f.M, &f.Theta, &f.F };
}

} // namespace

bool SegmentHR::Properties(int& result)
{
    DSegmentHRProp dialog;
    dialog.LoadCommon(*this);
    dialog.LoadParameters(*this, HRColumns, HRFlagColumns);
    // Cancelling leaves the link untouched, because the dialog holds its own values until the
    // Store calls.
    if (!dialog.Run(result))
        return false;
    dialog.StoreCommon(*this);
    dialog.StoreParameters(*this, HRColumns, HRFlagColumns);
    return true;
}

void SegmentHR::ComputeSegmentToPrevious()
{
    HRVector sum = nominalValues;
    sum += offsetValues;
    HRVector joint;
    // The five geometric parameters are added one at a time; the joint's flexibility is left out,
    // as the frame does not use it. For L, nominal 100, offset 0.2 and joint value 50 give 150.2.
    if (joint.SetJointComponentValue(JointVar)) {
        sum.Alpha += joint.Alpha;
        sum.Beta += joint.Beta;
        sum.L += joint.L;
        sum.M += joint.M;
        sum.Theta += joint.Theta;
    }
    segmentToPrevious.SetHayatiRoberts(sum.Alpha, sum.Beta, sum.L, sum.M, sum.Theta);
}

void SegmentHR::ExtractVariables(int mode, ManipCalVariableManager& manager)
{
    // The mode picks which set of flags applies; with none, the link adds nothing to the
    // calibration.
    const HRFlags* flags = FlagsForMode(mode);
    if (!flags)
        return;
    if (flags->Alpha) manager.AddVariable(&offsetValues.Alpha, true, false);
    if (flags->Beta) manager.AddVariable(&offsetValues.Beta, true, false);
    if (flags->L) manager.AddVariable(&offsetValues.L, false, false);
    if (flags->M) manager.AddVariable(&offsetValues.M, false, false);
    if (flags->Theta) manager.AddVariable(&offsetValues.Theta, true, false);
    // Flexibility is the one variable registered with both flags true. Its x and y components are
    // not offered for this link type.
    if (flags->F) manager.AddVariable(&offsetValues.Flexibility.z, true, true);
}

void SegmentHR::ZeroOffsets()
{
    offsetValues.Zero();
}

void SegmentHR::CreateReport(TextFileContainer& report, bool header)
{
    if (header) {
        AddReportRow(report, { QStringLiteral("Link"), QString(), QStringLiteral("Alpha"), QStringLiteral("Beta"),
                               QStringLiteral("L"), QStringLiteral("M"), QStringLiteral("Theta"),
                               QStringLiteral("F") });
    }
    CStringArray nominal;
    nominal.Add(Name);
    nominal.Add(QStringLiteral("Nominal"));
    nominalValues.GetAsStrings(nominal);
    nominal.Add(QString());
    // The joint's own report follows the nominal values after one blank cell; the offset row has
    // no such part.
    JointVar.GetReport(nominal);
    AddReportRow(report, nominal);

    CStringArray offset;
    offset.Add(QString());
    offset.Add(QStringLiteral("Offset"));
    offsetValues.GetAsStrings(offset);
    AddReportRow(report, offset);
}

void SegmentHR::GetCurrentFlexibilityValue(Vector& flexibility) const
{
    // The whole vector is summed, including x and y, to agree with what GetFlexibility computes.
    flexibility = nominalValues.Flexibility + offsetValues.Flexibility;
}

void SegmentHR::Serialize(CArchive& ar)
{
    // The parameters follow the base fields in the stream, and the same order serves both
    // directions.
    Segment::Serialize(ar);
    SerializeParameters(ar);
}

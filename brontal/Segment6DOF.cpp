/*
 * Implements the link described by three translations and three rotations. Nominal values, offsets
 * and the joint's contribution are summed component by component, and the sum becomes
 * segmentToPrevious. The dialog edits the parameters, while calibration receives pointers to the
 * offsets, so a change made through either shows in the frame only after the next
 * ComputeSegmentToPrevious.
 */
#include "brontal/Segment6DOF.h"

#include "brontal/DSegmentProperties.h"
#include "brontal/ManipCalVariableManager.h"
#include "brontal/SegmentReport.h"
#include "platform/CArchive.h"

#include <array>

IMPLEMENT_SERIAL(Segment6DOF, Segment, 0)

Segment6DOF::Segment6DOF(const Segment6DOF& other) : Segment()
{
    Segment6DOF::operator=(static_cast<const Segment&>(other));
}

Segment6DOF& Segment6DOF::operator=(const Segment6DOF& other)
{
    // The cast selects the overload taking a Segment; without it this operator would call itself
    // without end.
    Segment6DOF::operator=(static_cast<const Segment&>(other));
    return *this;
}

Segment& Segment6DOF::operator=(const Segment& other)
{
    if (this == &other)
        return *this;
    Segment::operator=(other);
    // A source of another link type supplies only the common fields, and this link keeps its own
    // parameters.
    if (const auto* source = dynamic_cast<const Segment6DOF*>(&other))
        CopyParameters(*source);
    return *this;
}

void Segment6DOF::Scale(const double& factor)
{
    ScaleParameters(factor);
}

namespace {

// Gives the dialog its column order. The pointers lead into v itself, so writing through them
// changes the link's values, and the flag columns below must keep the same order.
std::array<double*, 6> SixDOFColumns(SixDOFVector& v)
{
    return { &v.Translation.x, &v.Translation.y, &v.Translation.z, &v.Rotation.x, &v.Rotation.y, &v.Rotation.z };
}

std::array<int*, 6> SixDOFFlagColumns(SixDOFFlags& f)
{
    return { &f.X, &f.Y, &f.Z, &f.Rx, &f.Ry, &f.Rz };
}

} // namespace

bool Segment6DOF::Properties(int& result)
{
    DSegmentProperties dialog(*this);
    dialog.LoadCommon(*this);
    dialog.LoadParameters(*this, SixDOFColumns, SixDOFFlagColumns);
    // The link is written only after Run returns true; otherwise it stays as it was.
    if (!dialog.Run(result))
        return false;
    dialog.StoreCommon(*this);
    dialog.StoreParameters(*this, SixDOFColumns, SixDOFFlagColumns);
    return true;
}

void Segment6DOF::ComputeSegmentToPrevious()
{
    Vector t = nominalValues.Translation + offsetValues.Translation;
    Vector r = nominalValues.Rotation + offsetValues.Rotation;
    // The base and tool have no joint: no joint vector to build and add on every run.
    const int type = JointVar.componentType;
    // The range test relies on the component types from X to Rz being consecutive.
    if (type >= JointVariable::X && type <= JointVariable::Rz) {
        SixDOFVector joint;
        // The joint adds to its own component only when a value is available. A nominal z of 100,
        // an offset of 0.2 and a joint value of 50 along z give 150.2.
        if (joint.SetJointComponentValue(JointVar)) {
            t += joint.Translation;
            r += joint.Rotation;
        }
    }
    // The base and tool frames are the same run after run.
    segmentToPrevious = m_frame.Get(t, r);
}

void Segment6DOF::ExtractVariables(int mode, ManipCalVariableManager& manager)
{
    // A mode without a flag set for this link yields null, and the link then contributes no
    // variables.
    const SixDOFFlags* flags = FlagsForMode(mode);
    if (!flags)
        return;
    // The manager is given the address of the offset, so this link must not be moved or destroyed
    // while those variables are in use. The first flag is true for the rotations and false for the
    // translations.
    if (flags->X) manager.AddVariable(&offsetValues.Translation.x, false, false);
    if (flags->Y) manager.AddVariable(&offsetValues.Translation.y, false, false);
    if (flags->Z) manager.AddVariable(&offsetValues.Translation.z, false, false);
    if (flags->Rx) manager.AddVariable(&offsetValues.Rotation.x, true, false);
    if (flags->Ry) manager.AddVariable(&offsetValues.Rotation.y, true, false);
    if (flags->Rz) manager.AddVariable(&offsetValues.Rotation.z, true, false);
}

void Segment6DOF::ZeroOffsets()
{
    offsetValues.Zero();
}

void Segment6DOF::CreateReport(TextFileContainer& report, bool header)
{
    if (header)
        AddReportRow(report, { QStringLiteral("Name"), QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z"),
                               QStringLiteral("Rx"), QStringLiteral("Ry"), QStringLiteral("Rz") });
    // The frame as the last forward kinematics left it: joint value and deflection included.
    CStringArray cells;
    cells.Add(Name);
    Vector t, r;
    segmentToPrevious.GetTranslationRotation(t, r);
    t.GetAsStrings(cells, false);
    r.GetAsStrings(cells, false);
    cells.Add(QStringLiteral("Inverse:"));
    // The inverse cells follow the forward ones in the same row, reusing t and r; the header names
    // only the forward columns.
    const Transform inverse = !segmentToPrevious;
    inverse.GetTranslationRotation(t, r);
    t.GetAsStrings(cells, false);
    r.GetAsStrings(cells, false);
    AddReportRow(report, cells);
}

void Segment6DOF::SetNominalTransform(const Transform& transform)
{
    nominalValues.Set(transform);
}

Transform Segment6DOF::GetNominalTransform() const
{
    const Vector& r = nominalValues.Rotation;
    const Vector& t = nominalValues.Translation;
    // The constructor takes the rotations before the translations, the reverse of the order used
    // in the column lists.
    return Transform(r.x, r.y, r.z, t.x, t.y, t.z);
}

void Segment6DOF::Serialize(CArchive& ar)
{
    // The common fields come first in the stream, for loading as well as storing, so the two calls
    // cannot be swapped.
    Segment::Serialize(ar);
    SerializeParameters(ar);
}

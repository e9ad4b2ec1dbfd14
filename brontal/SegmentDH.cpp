/*
 * Implements the Denavit-Hartenberg arm link. ComputeSegmentToPrevious adds nominal, offset and
 * joint value for each parameter and builds the frame from cached sines and cosines. Flexibility
 * takes a separate path: it is the sum of a nominal and an offset vector, read by the loading step
 * through the base class. Dialog, calibration and report work on the same nominal and offset sets.
 */
#include "brontal/SegmentDH.h"

#include "brontal/DSegmentProperties.h"
#include "brontal/ManipCalVariableManager.h"
#include "brontal/SegmentReport.h"
#include "platform/CArchive.h"

#include <array>
#include "qorcore/foundation/QorFormat.h"

IMPLEMENT_SERIAL(SegmentDH, Segment, 0)

SegmentDH::SegmentDH()
{
    // The base keeps pointers to these two members, which lets GetFlexibility add them without a
    // virtual call. Each constructor has to reach this line.
    SetFlexibilitySum(nominalValues.Flexibility, offsetValues.Flexibility);
}

// Delegating to the default constructor points the flexibility sum at this link's own vectors; the
// assignment then copies values and leaves those pointers alone.
SegmentDH::SegmentDH(const SegmentDH& other) : SegmentDH()
{
    SegmentDH::operator=(static_cast<const Segment&>(other));
}

SegmentDH& SegmentDH::operator=(const SegmentDH& other)
{
    // As the argument is cast to the base type, this lands in the overload that does the copying
    // instead of recursing.
    SegmentDH::operator=(static_cast<const Segment&>(other));
    return *this;
}

Segment& SegmentDH::operator=(const Segment& other)
{
    if (this == &other)
        return *this;
    Segment::operator=(other);
    // Copying from a different link type stops after the common part. The cached sines and cosines
    // are not copied either; they are tied to an angle and get rebuilt when it differs.
    if (const auto* source = dynamic_cast<const SegmentDH*>(&other))
        CopyParameters(*source);
    return *this;
}

void SegmentDH::Scale(const double& factor)
{
    LinkCG.Scale(factor);
    ScaleParameters(factor);
}

namespace {

// Flexibility runs z, x, y here, as in the report header. The flag list has to follow the same
// order, or a checkbox would apply to the wrong parameter.
std::array<double*, 7> DHColumns(DHVector& v)
{
    return { &v.Alpha, &v.A, &v.D, &v.Theta, &v.Flexibility.z, &v.Flexibility.x, &v.Flexibility.y };
}

std::array<bool*, 7> DHFlagColumns(DHFlags& f)
{
    return { &f.Alpha, &f.A, &f.D, &f.Theta, &f.Fz, &f.Fx, &f.Fy };
}

} // namespace

bool SegmentDH::Properties(int& result)
{
    DSegmentDHProp dialog;
    dialog.LoadCommon(*this);
    dialog.LoadParameters(*this, DHColumns, DHFlagColumns);
    // Masses and centre of gravity are not covered by LoadCommon and LoadParameters here, so they
    // are carried over by hand, and back again after Run succeeds.
    dialog.m_jointMass = JointMass;
    dialog.m_linkMass = LinkMass;
    dialog.m_linkCG[0] = LinkCG.x;
    dialog.m_linkCG[1] = LinkCG.y;
    dialog.m_linkCG[2] = LinkCG.z;
    if (!dialog.Run(result))
        return false;
    dialog.StoreCommon(*this);
    dialog.StoreParameters(*this, DHColumns, DHFlagColumns);
    JointMass = dialog.m_jointMass;
    LinkMass = dialog.m_linkMass;
    LinkCG = Vector(dialog.m_linkCG[0], dialog.m_linkCG[1], dialog.m_linkCG[2]);
    return true;
}

void SegmentDH::ComputeSegmentToPrevious()
{
    double alpha = nominalValues.Alpha + offsetValues.Alpha;
    double a = nominalValues.A + offsetValues.A;
    double d = nominalValues.D + offsetValues.D;
    double theta = nominalValues.Theta + offsetValues.Theta;
    // The joint's value goes into the one parameter it moves; a whole DHVector per link and run costs more than
    // the frame itself.
    const int type = JointVar.componentType;
    double value = 0.0;
    // If the joint moves none of the four parameters, or has no value to give, the frame comes
    // from nominal plus offset alone.
    if (type >= JointVariable::DH_ALPHA && type <= JointVariable::DH_THETA && JointVar.ComputeComponentValue(value)) {
        switch (type) {
        case JointVariable::DH_ALPHA: alpha += value; break;
        case JointVariable::DH_A: a += value; break;
        case JointVariable::DH_D: d += value; break;
        // The range test above leaves only DH_THETA for this branch. With nominal 90, offset 0.1
        // and joint value 30, theta becomes 120.1.
        default: theta += value; break;
        }
    }
    // The flexibility only feeds the deflection step, never this transform. The sines and cosines are kept while
    // their angle stays the same: alpha's nearly always, theta's when the joint moves another parameter.
    double sa, ca, st, ct;
    // These caches also serve SaveJointAngle and RestoreJointAngle, which pass theta's entry
    // between runs; the entry is current only after this call.
    m_alpha.Get(alpha, sa, ca);
    m_theta.Get(theta, st, ct);
    segmentToPrevious.SetDenavitHartenbergFromSinesCosines(ca, sa, a, d, ct, st);
}

void SegmentDH::ExtractVariables(int mode, ManipCalVariableManager& manager)
{
    const DHFlags* flags = FlagsForMode(mode);
    if (!flags)
        return;
    // Only offsets are offered for calibration, never nominal values. The second argument marks
    // angles and flexibilities, the third flexibilities alone. The pointers stay valid only as
    // long as this link does.
    if (flags->Alpha) manager.AddVariable(&offsetValues.Alpha, true, false);
    if (flags->A) manager.AddVariable(&offsetValues.A, false, false);
    if (flags->D) manager.AddVariable(&offsetValues.D, false, false);
    if (flags->Theta) manager.AddVariable(&offsetValues.Theta, true, false);
    if (flags->Fz) manager.AddVariable(&offsetValues.Flexibility.z, true, true);
    if (flags->Fx) manager.AddVariable(&offsetValues.Flexibility.x, true, true);
    if (flags->Fy) manager.AddVariable(&offsetValues.Flexibility.y, true, true);
}

void SegmentDH::ZeroOffsets()
{
    offsetValues.Zero();
}

void SegmentDH::CreateReport(TextFileContainer& report, bool header)
{
    if (header) {
        AddReportRow(report, { QStringLiteral("Link"), QString(), QStringLiteral("Alpha"), QStringLiteral("A"),
                               QStringLiteral("D"), QStringLiteral("Theta"), QStringLiteral("Fz"),
                               QStringLiteral("Fx"), QStringLiteral("Fy"), QString(), QString(), QString(),
                               QString(), QStringLiteral("Deflect"), QStringLiteral("Orgin Kg"),
                               QStringLiteral("CG Kg"), QStringLiteral("CM X"), QStringLiteral("CM Y"),
                               QStringLiteral("CM Z") });
    }
    CStringArray nominal;
    nominal.Add(Name);
    nominal.Add(QStringLiteral("Nominal"));
    nominalValues.GetAsStrings(nominal);
    nominal.Add(QString());
    JointVar.GetReport(nominal);
    nominal.Add(QString());
    // Masses and centre of gravity have no offset counterpart, so they appear in the nominal row
    // only.
    for (double v : { JointMass, LinkMass, LinkCG.x, LinkCG.y, LinkCG.z })
        nominal.Add(QorFormat(QStringLiteral("%f"), v));
    AddReportRow(report, nominal);

    CStringArray offset;
    // The empty first cell stands under the link name, which keeps the offsets in the same columns
    // as the nominal values above.
    offset.Add(QString());
    offset.Add(QStringLiteral("Offset"));
    offsetValues.GetAsStrings(offset);
    AddReportRow(report, offset);
}

void SegmentDH::GetCurrentFlexibilityValue(Vector& flexibility) const
{
    // This must remain the sum registered in the constructor, since GetFlexibility computes it
    // directly and callers may use either way.
    flexibility = nominalValues.Flexibility + offsetValues.Flexibility;
}

void SegmentDH::Serialize(CArchive& ar)
{
    // The base part is read and written first; changing the order would make stored links
    // unreadable.
    Segment::Serialize(ar);
    SerializeParameters(ar);
}

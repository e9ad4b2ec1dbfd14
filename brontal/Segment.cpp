/*
 * Holds what the link types share: copying, the tie to the owning chain, access to neighbouring
 * encoder values and storage of the common fields. The geometric operations are empty defaults
 * that derived links override.
 */
#include "brontal/Segment.h"

#include "brontal/Manipulator.h"
#include "platform/CArchive.h"

IMPLEMENT_SERIAL(Segment, CObject, 0)

Segment::Segment(const Segment& other) : CObject()
{
    Segment::operator=(other);
}

Segment& Segment::operator=(const Segment& other)
{
    if (this == &other)
        return *this;
    JointVar = other.JointVar;
    Name = other.Name;
    DeflectionRotation = other.DeflectionRotation;
    JointMass = other.JointMass;
    LinkMass = other.LinkMass;
    LinkCG = other.LinkCG;
    return *this;
}

void Segment::Scale(const double& factor)
{
    LinkCG.Scale(factor);
}

bool Segment::Properties(int& /*result*/)
{
    return false;
}

void Segment::ComputeSegmentToPrevious() {}

void Segment::ExtractVariables(int /*mode*/, ManipCalVariableManager& /*manager*/) {}

void Segment::ZeroOffsets() {}

void Segment::CreateReport(TextFileContainer& /*report*/, bool /*header*/) {}

void Segment::GetCurrentFlexibilityValue(Vector& /*flexibility*/) const {}

// The joint gets a pointer back to this link, and the link one to its chain; GetEncoderValue needs
// Owner and Index to be current.
void Segment::SetParent(Manipulator& owner, int index)
{
    Owner = &owner;
    Index = index;
    JointVar.SetParent(*this);
}

bool Segment::GetEncoderValue(int relative, double& value) const
{
    if (!Owner || Owner->GetSegmentCount() < 1)
        return false;
    // The sum is formed in 64 bits so that a large relative cannot overflow int. Index 2 with
    // relative -3 gives -1 and is refused.
    const qint64 j = qint64(Index) + relative;
    if (j < 0 || j >= Owner->GetSegmentCount())
        return false;
    const JointVariable& joint = Owner->GetSegment(int(j)).JointVar;
    if (!joint.IsVariable())
        return false;
    value = joint.encoderValue;
    return true;
}

void Segment::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << BYTE(2) << Name << JointMass << LinkMass << LinkCG.x << LinkCG.y << LinkCG.z;
        JointVar.Serialize(ar);
        return;
    }
    BYTE version = 0;
    ar >> version >> Name;
    // Streams below version 2 hold no masses or centre of gravity, so these members keep the
    // values they had before loading.
    if (version >= 2)
        ar >> JointMass >> LinkMass >> LinkCG.x >> LinkCG.y >> LinkCG.z;
    JointVar.Serialize(ar);
    JointVar.SetParent(*this);
}

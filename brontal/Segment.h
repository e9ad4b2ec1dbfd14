#pragma once
// One link of a manipulator chain: its name, joint, transforms relative to the previous link, the base and the part,
// the masses used for gravity loading, and the moment and deflection rotation that the loading step computes.
// Concrete link types (6-DOF, Denavit-Hartenberg, Hayati-Roberts) derive from it.
#include "brontal/JointVariable.h"
#include "brontal/LinkFrameCache.h"
#include "platform/CObject.h"
#include "qorcore/math/Transform.h"
#include "qorcore/math/Vector.h"

#include <QString>

class Manipulator;
class ManipCalVariableManager;
class TextFileContainer;

class Segment : public CObject
{
    DECLARE_SERIAL(Segment)

public:
    Segment() = default;
    Segment(const Segment& other);
    ~Segment() override = default;

    // Base copy: joint (without its parent), name, deflection rotation and masses. Transforms, moment, owner and
    // index stay: they belong to this link's place in its own chain.
    virtual Segment& operator=(const Segment& other);
    // Scales the lengths of the link (callers pass 25.4 to turn an inch model into millimetres).
    virtual void Scale(const double& factor);
    // Opens the link's property dialog; false when the link type has none.
    virtual bool Properties(int& result);
    // Rebuilds segmentToPrevious from nominal + offset + joint value.
    virtual void ComputeSegmentToPrevious();
    // Appends the offset parameters flagged for the calibration mode (1 full, 2 partial/drift, 3 custom).
    virtual void ExtractVariables(int mode, ManipCalVariableManager& manager);
    virtual void ZeroOffsets();
    virtual void CreateReport(TextFileContainer& report, bool header);
    // Joint flexibility (Fx, Fy, Fz); links without flexibility leave the vector unchanged.
    virtual void GetCurrentFlexibilityValue(Vector& flexibility) const;
    // The same value without the virtual call for link types that keep it as a sum of two of their vectors: the
    // loading step asks every arm link for it on every forward kinematics run.
    void GetFlexibility(Vector& flexibility) const
    {
        if (!m_nominalFlexibility) {
            GetCurrentFlexibilityValue(flexibility);
            return;
        }
        flexibility.x = m_nominalFlexibility->x + m_offsetFlexibility->x;
        flexibility.y = m_nominalFlexibility->y + m_offsetFlexibility->y;
        flexibility.z = m_nominalFlexibility->z + m_offsetFlexibility->z;
    }
    // The sine and cosine of the link's joint angle from its last ComputeSegmentToPrevious, and taking over such
    // an entry from another run: an evaluation of many poses hands each pose's angles to the next evaluation of
    // the same pose. Links without a joint angle keep nothing.
    virtual void SaveJointAngle(LinkFrameCache::SineCosine::Entry& /*entry*/) const {}
    virtual void RestoreJointAngle(const LinkFrameCache::SineCosine::Entry& /*entry*/) {}

    void SetParent(Manipulator& owner, int index);
    Manipulator* GetOwner() const { return Owner; }
    int GetIndex() const { return Index; }
    // The encoder value of the link at Index + relative in the owner's chain; false when there is no such link
    // or it has no joint.
    bool GetEncoderValue(int relative, double& value) const;
    void GetMomentInSegment(Vector& moment) const { moment = Moment; }

    void Serialize(CArchive& ar) override;

    QString Name;
    JointVariable JointVar;
    Transform segmentToPrevious;
    Transform segmentToBase;
    Transform segmentToPart;
    double JointMass = 0.0;
    double LinkMass = 0.0;
    Vector LinkCG;
    Vector Moment;
    Vector DeflectionRotation;

protected:
    // For a link type whose flexibility is nominal + offset (its GetCurrentFlexibilityValue final), called by each
    // of its constructors. The pointers lead into the link itself, so copies and assignments never take them over.
    void SetFlexibilitySum(const Vector& nominal, const Vector& offset)
    {
        m_nominalFlexibility = &nominal;
        m_offsetFlexibility = &offset;
    }

    Manipulator* Owner = nullptr;
    int Index = 0;

private:
    const Vector* m_nominalFlexibility = nullptr;
    const Vector* m_offsetFlexibility = nullptr;
};

/*
 * Copies and stores one calibration pose and works out its orientation error. Copying and reading
 * both write into the load object that each constructor allocates, so OwnToolLoad must never be
 * null. Results of the last evaluation are copied and stored with the measurements, so a pose read
 * back still carries its residuals.
 */
#include "brontal/ManipCalPose.h"

#include "platform/CArchive.h"
#include "qorcore/foundation/QorSerialize.h"

IMPLEMENT_SERIAL(ManipCalPose, CObject, 0)

ManipCalPose::ManipCalPose() : OwnToolLoad(std::make_unique<ManipulatorDeflection>())
{
}

// The load must exist before the assignment, which writes through the pointer instead of replacing
// it.
ManipCalPose::ManipCalPose(const ManipCalPose& other)
    : CObject(), OwnToolLoad(std::make_unique<ManipulatorDeflection>())
{
    *this = other;
}

ManipCalPose::~ManipCalPose() = default;

ManipCalPose& ManipCalPose::operator=(const ManipCalPose& other)
{
    if (&other == this)
        return *this;
    Name = other.Name;
    Active = other.Active;
    JointValues = other.JointValues;
    ToolPoint = other.ToolPoint;
    MeasuredPoint = other.MeasuredPoint;
    OrientationMeasured = other.OrientationMeasured;
    MeasuredToolTransform = other.MeasuredToolTransform;
    OwnToolLoadUsed = other.OwnToolLoadUsed;
    *OwnToolLoad = *other.OwnToolLoad;
    ComputedToolTransform = other.ComputedToolTransform;
    ComputedPoint = other.ComputedPoint;
    PositionResidual = other.PositionResidual;
    OrientationResidual = other.OrientationResidual;
    Grouped = other.Grouped;
    return *this;
}

Vector ManipCalPose::OrientationResidualFor(const Transform& toolInPart) const
{
    Transform inverse;
    toolInPart.Invert(&inverse);
    // The product is the rotation left over, seen in the computed tool's own axes: 10 degrees
    // computed and 12 measured about Z leave 2 about Z.
    Transform delta = inverse * MeasuredToolTransform;
    delta.SetTranslation(Vector(0.0, 0.0, 0.0));
    Vector residual;
    delta.GetRotationDeltasAsAngleAxisDeg(residual);
    return residual;
}

void ManipCalPose::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << quint8(1);
        ar << Name << Active << OrientationMeasured << Grouped;
        ar << OwnToolLoadUsed;
        OwnToolLoad->Serialize(ar);
    } else {
        quint8 version = 0;
        ar >> version;
        ar >> Name;
        QorSerialize::SerializeboolAsBYTE(ar, Active);
        QorSerialize::SerializeboolAsBYTE(ar, OrientationMeasured);
        QorSerialize::SerializeboolAsBYTE(ar, Grouped);
        if (version >= 1) {
            QorSerialize::SerializeboolAsBYTE(ar, OwnToolLoadUsed);
            OwnToolLoad->Serialize(ar);
        } else {
            // Version 0 holds no load, so whatever this object held before is reset rather than
            // kept.
            OwnToolLoadUsed = false;
            *OwnToolLoad = ManipulatorDeflection();
        }
    }
    // Storing and reading share this tail, so its order is part of the stored format.
    JointValues.Serialize(ar);
    ToolPoint.Serialize(ar);
    MeasuredPoint.Serialize(ar);
    MeasuredToolTransform.Serialize(ar);
    ComputedToolTransform.Serialize(ar);
    ComputedPoint.Serialize(ar);
    PositionResidual.Serialize(ar);
    OrientationResidual.Serialize(ar);
}

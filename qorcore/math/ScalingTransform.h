#pragma once
// A transform that may carry a uniform scale s inside its matrix: the rotation block holds R * s. It is stored as
// a plain Transform, so the scale travels in the matrix values.
#include "qorcore/math/Transform.h"

class ScalingTransform : public Transform
{
    DECLARE_DYNAMIC(ScalingTransform)
public:
    ScalingTransform() = default;
    ScalingTransform(const ScalingTransform& other);
    ScalingTransform(const Transform& other);
    ~ScalingTransform() override = default;

    // Copy rows 0 to 2; row 3 of the target is kept.
    ScalingTransform& operator=(const ScalingTransform& other);
    ScalingTransform& operator=(const Transform& other);
    void SetTransform(const Transform& other) { Transform::Set(other); }

    // The length of the Z column.
    double GetScale() const;
    void SetIdentityScale(double s);
    // this = this * S(s): scales the rotation columns, not the translation.
    void PostMultiplyScale(double s);
    void InsertScale(double s) { PostMultiplyScale(s); }
    // this = S(s) * this: scales rotation and translation.
    void PreMultiplyScale(double s);
    // Takes the scale out (leaving a normalised rigid transform) and returns it; a zero scale is left in place.
    double RemoveScale();

    // Normalises the rotation while keeping the scale.
    void Normalize() override;
    // The inverse including the scale: [R^T / s, -R^T t / s].
    void Invert(Transform* out) const override;
    // inverse(f) * this * f, normalised with the scale kept.
    ScalingTransform GetMotionInAltFrameST(const Transform& f) const;
};

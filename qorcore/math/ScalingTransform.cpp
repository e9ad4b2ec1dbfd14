/*
 * Scales, unscales and inverts a transform whose rotation block carries a uniform factor. No field
 * holds that factor; it is measured from the matrix when needed. Normalising and inverting both
 * take the scale out, run the rigid base routine, then put the scale or its reciprocal back, and
 * the motion in another frame builds on both.
 */
#include "qorcore/math/ScalingTransform.h"

IMPLEMENT_DYNAMIC(ScalingTransform, Transform)

ScalingTransform::ScalingTransform(const ScalingTransform& other) : Transform(other) {}

ScalingTransform::ScalingTransform(const Transform& other) : Transform(other) {}

ScalingTransform& ScalingTransform::operator=(const ScalingTransform& other)
{
    Transform::operator=(other);
    return *this;
}

ScalingTransform& ScalingTransform::operator=(const Transform& other)
{
    Transform::operator=(other);
    return *this;
}

double ScalingTransform::GetScale() const
{
    return GetZAxis().Length();
}

void ScalingTransform::SetIdentityScale(double s)
{
    SetIdentity();
    m[0][0] = m[1][1] = m[2][2] = s;
}

void ScalingTransform::PostMultiplyScale(double s)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] *= s;
}

void ScalingTransform::PreMultiplyScale(double s)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] *= s;
}

double ScalingTransform::RemoveScale()
{
    const double s = GetScale();
    // A collapsed matrix has no scale to divide out.
    if (s == 0.0)
        return s;
    PostMultiplyScale(1.0 / s);
    // The qualifier matters: the virtual Normalize calls RemoveScale, so an unqualified call would
    // recurse without end.
    Transform::Normalize();
    return s;
}

void ScalingTransform::Normalize()
{
    PostMultiplyScale(RemoveScale());
}

void ScalingTransform::Invert(Transform* out) const
{
    if (!out)
        return;
    ScalingTransform copy(*this);
    const double s = copy.RemoveScale();
    // The rigid inverse holds only with the scale out. For scale 2, no rotation and translation 4,
    // it gives -4; the pre-multiplication by 0.5 then makes that -2, and 2 * -2 + 4 = 0.
    copy.Transform::Invert(&copy);
    if (s != 0.0)
        copy.PreMultiplyScale(1.0 / s);
    *out = copy;
}

ScalingTransform ScalingTransform::GetMotionInAltFrameST(const Transform& f) const
{
    ScalingTransform frame(f);
    ScalingTransform inverse;
    frame.Invert(&inverse);
    ScalingTransform motion(inverse * static_cast<const Transform&>(*this) * frame);
    motion.Normalize();
    return motion;
}

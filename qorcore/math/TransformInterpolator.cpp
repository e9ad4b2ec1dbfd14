/*
 * Turns the relative motion between two frames into axis, angle and translation, then scales angle
 * and translation by a fraction to build each intermediate frame.
 */
#include "qorcore/math/TransformInterpolator.h"

void TransformInterpolator::CalcDelta(const Transform& from, const Transform& to)
{
    delta = !from * to;
}

void TransformInterpolator::Init()
{
    delta.GetRotation(&axis, &angle);
    translation = delta.GetTranslation();
    // The steps include both ends: 5 steps leave 4 gaps of 0.25, so i = 4 gives f = 1.
    stepFraction = steps > 1 ? 1.0 / double(steps - 1) : 1.0;
}

void TransformInterpolator::GetTrans(double f, Transform* out) const
{
    if (!out)
        return;
    out->SetRotation(axis, f * angle);
    out->SetTranslation(translation * f);
}

void TransformInterpolator::GetTrans(int i, Transform* out) const
{
    GetTrans(double(i) * stepFraction, out);
}

void TransformInterpolator::GetTotalTrans(int i, Transform* out) const
{
    if (!out)
        return;
    Transform step;
    GetTrans(i, &step);
    *out = start * step;
}

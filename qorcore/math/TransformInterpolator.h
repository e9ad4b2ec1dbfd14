#pragma once
// Splits the motion between two frames into equal steps: a turn about one fixed axis through the origin of the
// first frame and a straight translation, both scaled linearly.
//
// Calling order: set steps and start, CalcDelta, Init, then GetTrans or GetTotalTrans for i = 0 to steps - 1.
// Step 0 is the identity (start for GetTotalTrans); step steps - 1 is delta (start * delta).
#include "platform/CObject.h"
#include "qorcore/math/Transform.h"
#include "qorcore/math/Vector.h"

class TransformInterpolator : public CObject
{
public:
    TransformInterpolator() = default;
    ~TransformInterpolator() override = default;

    // delta = inverse(from) * to; start is not changed.
    void CalcDelta(const Transform& from, const Transform& to);
    // Reads delta as axis, angle and translation. With fewer than two steps, one step is the whole motion.
    void Init();
    // The fraction f of the whole motion.
    void GetTrans(double f, Transform* out) const;
    void GetTrans(int i, Transform* out) const;
    // start * GetTrans(i).
    void GetTotalTrans(int i, Transform* out) const;

    quint16 steps = 5;
    Vector axis;
    double angle = 0.0;
    Vector translation;
    double stepFraction = 1.0;
    Transform start;
    Transform delta;
};

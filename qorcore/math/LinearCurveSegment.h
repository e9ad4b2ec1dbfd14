#pragma once
// A straight segment: start + delta * t, delta being the whole run from start to end.
#include "qorcore/math/CurveSegment.h"
#include "qorcore/math/Vector.h"

class LinearCurveSegment : public CurveSegment
{
    DECLARE_SERIAL(LinearCurveSegment)
public:
    LinearCurveSegment() = default;
    LinearCurveSegment(const LinearCurveSegment& other) = default;
    LinearCurveSegment& operator=(const LinearCurveSegment& other) = default;
    ~LinearCurveSegment() override = default;

    // The base's form, then version byte 0, start and delta.
    void Serialize(CArchive& ar) override;
    void GetValue(double t, Vector* out) const override;
    int Reproduce(CObArray* list) const override;
    // Always succeeds: returns 1.
    virtual int Set(const Vector& startPoint, const Vector& endPoint);

    Vector start;
    Vector delta;
};

#pragma once
// A cubic Hermite segment: each coordinate runs as k0 + k1 t + k2 t^2 + k3 t^3 from the start point (t = 0) to
// the end point (t = 1), leaving and arriving along the given tangents scaled by a common factor.
#include "qorcore/math/CurveSegment.h"

class Vector;

class CubicCurveSegment : public CurveSegment
{
    DECLARE_SERIAL(CubicCurveSegment)
public:
    // Rows of geometry: one per coordinate x, y, z. Columns: start point, end point, start tangent, end tangent.
    enum GeometryColumn { StartPoint = 0, EndPoint = 1, StartTangent = 2, EndTangent = 3 };

    CubicCurveSegment() = default;
    CubicCurveSegment(const CubicCurveSegment& other) = default;
    CubicCurveSegment& operator=(const CubicCurveSegment& other) = default;
    ~CubicCurveSegment() override = default;

    // The base's form, version byte 0, then for x, y, z and j = 0..3 the coefficient kj followed by geometry
    // column j. Loading takes the stored coefficients as they are.
    void Serialize(CArchive& ar) override;
    void GetValue(double t, Vector* out) const override;
    int Reproduce(CObArray* list) const override;
    // Stores the geometry, then BuildK (tangentScale); returns 1.
    virtual int Set(const Vector& start, const Vector& startTangent, const Vector& end, const Vector& endTangent,
                    double tangentScale);
    // The coefficients from the geometry, then the length as the polyline through 101 points t = 0, 0.01, ... 1.
    virtual void BuildK(double tangentScale);

    double geometry[3][4] = {};
    double k[3][4] = {};
};

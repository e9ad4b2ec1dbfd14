/*
 * Turns end points and tangents into cubic coefficients per coordinate and evaluates them at a
 * given t. Set fills geometry and calls BuildK, which derives k and then measures length by
 * sampling through GetValue. GetValue reads k alone, so a direct change to geometry shows only
 * after BuildK runs again.
 */
#include "qorcore/math/CubicCurveSegment.h"

#include "platform/Arrays.h"
#include "platform/CArchive.h"
#include "qorcore/math/Vector.h"

IMPLEMENT_SERIAL(CubicCurveSegment, CurveSegment, 0)

void CubicCurveSegment::Serialize(CArchive& ar)
{
    CurveSegment::Serialize(ar);
    if (ar.IsStoring()) {
        ar << BYTE(0);
        for (int c = 0; c < 3; ++c)
            for (int j = 0; j < 4; ++j)
                ar << k[c][j] << geometry[c][j];
    } else {
        BYTE version = 0;
        ar >> version;
        // The tangent scale is not stored, so k could not be rebuilt from geometry alone; the
        // length comes from the base's part.
        for (int c = 0; c < 3; ++c)
            for (int j = 0; j < 4; ++j)
                ar >> k[c][j] >> geometry[c][j];
    }
}

int CubicCurveSegment::Set(const Vector& start, const Vector& startTangent, const Vector& end,
                           const Vector& endTangent, double tangentScale)
{
    // The column order differs from the parameter order: both points come first, then both
    // tangents.
    const Vector* columns[4] = { &start, &end, &startTangent, &endTangent };
    for (int j = 0; j < 4; ++j) {
        geometry[0][j] = columns[j]->x;
        geometry[1][j] = columns[j]->y;
        geometry[2][j] = columns[j]->z;
    }
    BuildK(tangentScale);
    return 1;
}

void CubicCurveSegment::BuildK(double tangentScale)
{
    const double s = tangentScale;
    for (int c = 0; c < 3; ++c) {
        const double p0 = geometry[c][StartPoint];
        const double p1 = geometry[c][EndPoint];
        const double t0 = s * geometry[c][StartTangent];
        const double t1 = s * geometry[c][EndTangent];
        k[c][0] = p0;
        k[c][1] = t0;
        // These make the cubic reach p1 with slope t1 at t = 1. With p0 = 0, p1 = 1 and zero
        // tangents, k is 0, 0, 3, -2, which gives 0.5 at t = 0.5.
        k[c][2] = -3.0 * p0 + 3.0 * p1 - 2.0 * t0 - t1;
        k[c][3] = 2.0 * p0 - 2.0 * p1 + t0 + t1;
    }

    // The parameter is advanced by adding, so the last sample is the one just below 1 + 1e-5 that the sum
    // reaches (1 within rounding): the slack keeps the end point in.
    length = 0.0;
    Vector previous;
    GetValue(0.0, &previous);
    for (double t = 0.01; t <= 1.00001; t += 0.01) {
        Vector point;
        GetValue(t, &point);
        length += previous.Distance(point);
        previous = point;
    }
}

void CubicCurveSegment::GetValue(double t, Vector* out) const
{
    if (!out)
        return;
    double value[3];
    for (int c = 0; c < 3; ++c)
        value[c] = k[c][0] + t * (k[c][1] + t * (k[c][2] + t * k[c][3]));
    *out = Vector(value[0], value[1], value[2]);
}

int CubicCurveSegment::Reproduce(CObArray* list) const
{
    if (!list)
        return -1;
    return int(list->Add(new CubicCurveSegment(*this)));
}

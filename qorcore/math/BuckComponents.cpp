/*
 * Fits a transform to points of which only one coordinate each was measured. Optimize passes the
 * object to a BestFitComponentsMatrix, whose trials write transform and then call Evaluate. That
 * call refreshes rotatedDirections and fills one residual per point, the points of axis 0 first,
 * then those of axes 1 and 2.
 */
#include "qorcore/math/BuckComponents.h"

#include "platform/Exceptions.h"
#include "qorcore/math/BestFitMatrix.h"

#include <vector>

namespace {

double Component(const Vector& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

} // namespace

BuckComponents::~BuckComponents()
{
    for (DoubleArray& v : values)
        v.RemoveAll();
}

Vector* BuckComponents::ptA(int axis, int i)
{
    if (axis < 0 || axis > 2)
        AfxThrowInvalidArgException();
    return &points[axis].Get(i);
}

int BuckComponents::EquationCount() const
{
    return int(points[0].GetSize() + points[1].GetSize() + points[2].GetSize());
}

int BuckComponents::Compute(Transform* result, VectorArray* residuals)
{
    const int solved = Optimize(residuals);
    if (result)
        *result = transform;
    return solved;
}

int BuckComponents::Optimize(VectorArray* residuals)
{
    // Evaluate reads a value for each point index, so a short value list has to stop the fit here;
    // surplus values are ignored.
    for (int a = 0; a < 3; ++a)
        if (values[a].GetSize() < points[a].GetSize())
            return 0;
    const OptimizationParameters defaults;
    BestFitComponentsMatrix system;
    system.owner = this;
    if (!system.Start(EquationCount(), settings ? *settings : defaults, transform, nullptr))
        return 0;
    system.showProgress = showProgress;
    system.SetProgress(progress);
    const int solved = system.Solve();

    if (residuals) {
        std::vector<double> r(static_cast<size_t>(EquationCount()));
        Evaluate(r.data());
        for (double v : r)
            residuals->Add(Vector(v, 0, 0));
    }
    return solved;
}

void BuckComponents::Evaluate(double* out)
{
    int e = 0;
    for (int a = 0; a < 3; ++a) {
        transform.MultiplyRot(directions[a], &rotatedDirections[a]);
        const Vector axis = a == 0 ? transform.GetXAxis() : a == 1 ? transform.GetYAxis() : transform.GetZAxis();
        // With a positive dot product, value 5 and offset 2, the residual is zero when the
        // component is -3; with the flip set it is zero at 7. A dot product of exactly zero counts
        // as not pointing along the axis.
        const double sign = rotatedDirections[a].Dot(axis) > 0 ? -1.0 : 1.0;
        const double factor = flip[a] ? -sign : sign;
        for (qint64 k = 0; k < points[a].GetSize(); ++k) {
            const Vector v = transform * points[a].Get(k);
            out[e++] = values[a].GetAt(int(k)) * factor + Component(offset, a) - Component(v, a);
        }
    }
}

#pragma once
// Aligns nominal points to single coordinate components measured along three axes (for instance probed on the
// faces of a part): each axis has its list of nominal points, one measured value per point, a measuring direction,
// a flip and an offset. The fit moves the points by the transform until component a of transform * point k meets
// value k of axis a, signed by the measuring direction (and reversed by the flip), plus the offset of axis a.
//
// Compute and Optimize return the solver's verdict: 1 when the solve converged, 0 when it did not or could not run
// (an axis with fewer values than points, residuals that are not numbers).
#include "qorcore/math/DoubleArray.h"
#include "qorcore/math/OptimizationParameters.h"
#include "qorcore/math/Transform.h"
#include "qorcore/math/VectorArray.h"

class SolverProgress;

class BuckComponents : public CObject
{
public:
    BuckComponents() = default;
    ~BuckComponents() override;
    BuckComponents(const BuckComponents&) = delete;
    BuckComponents& operator=(const BuckComponents&) = delete;

    // Optimize, then result = transform.
    int Compute(Transform* result, VectorArray* residuals);
    // The fit from the current transform; appends (residual, 0, 0) for every equation when residuals is given.
    int Optimize(VectorArray* residuals);
    // For each axis a in turn and each of its points k: value k * factor + offset a - component a of
    // transform * point k, where the factor is -1 when the rotated direction of a points along axis a of the
    // transform and +1 otherwise, reversed by the flip of a.
    void Evaluate(double* out);

    // Point i of the list of that axis (0, 1, 2); an axis or index outside raises the invalid-argument exception.
    Vector* ptA(int axis, int i);
    int EquationCount() const;

    VectorArray points[3];
    DoubleArray values[3];
    Vector directions[3]{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Work: the directions turned by the current rotation.
    Vector rotatedDirections[3];
    bool flip[3] = {false, false, false};
    Vector offset;
    // Solver settings (not owned); the defaults are used when none is set.
    const OptimizationParameters* settings = nullptr;
    int showProgress = 1;
    // Where the solve shows its progress while show progress is on (not owned; none by default).
    SolverProgress* progress = nullptr;
    Transform transform;
};

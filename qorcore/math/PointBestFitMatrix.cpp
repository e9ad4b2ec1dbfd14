/*
 * Fits a transform to weighted point pairs by handing the base solver a variable vector and a
 * residual function. Solve picks a start with Guess, sizes the system from the fit flags and
 * weights, packs the fitted components into x and then runs SystemSolver::Solve. Evaluate unpacks
 * x, rebuilds the transform and leaves each pair's mapped point and residual in m_points, where
 * the statistics and ZeroWeightOnWorstPoint read them. Packing, unpacking and counting must all
 * use the component order of FitFlag.
 */
#include "qorcore/math/PointBestFitMatrix.h"

#include "qorcore/foundation/NumericHelpers.h"
#include "qorcore/math/DoubleArray.h"
#include "qorcore/math/VectorArray.h"

#include <memory>
#include <vector>

namespace {
constexpr int kComponents = 7;  // tx, ty, tz, rx, ry, rz, scale

int WeightedAxisCount(const Vector& w)
{
    return (prec(w.x, 5) != 0.0) + (prec(w.y, 5) != 0.0) + (prec(w.z, 5) != 0.0);
}
} // namespace

PointBestFitMatrix::PointBestFitMatrix()
{
    SetSVDSingularValueTolerance(1e-12);
}

PointBestFitMatrix::~PointBestFitMatrix()
{
    ClearPs();
}

void PointBestFitMatrix::ClearPs()
{
    m_points.DeleteAll();
}

void PointBestFitMatrix::AddPoint(const Vector& a, const Vector& b, const Vector& w)
{
    AddPoint(QString(), a, b, w);
}

void PointBestFitMatrix::AddPoint(const QString& name, const Vector& a, const Vector& b, const Vector& w)
{
    m_points.Add(std::make_unique<PtFitItem>(name, a, b, w));
}

int PointBestFitMatrix::FitFlag(int component) const
{
    const int flags[kComponents] = {fitTx, fitTy, fitTz, fitRx, fitRy, fitRz, fitScale};
    return flags[component];
}

// Each non-zero weight component is one equation: pairs weighted (1, 1, 0) and (1, 0, 0) give 3
// equations. The test is an exact comparison with 0, the same as in Evaluate, because the count
// must equal the number of residuals written there.
void PointBestFitMatrix::CountSystemSize(int& variables, int& equations)
{
    variables = 0;
    for (int c = 0; c < kComponents; ++c)
        if (FitFlag(c))
            ++variables;
    equations = 0;
    for (quint64 i = 0; i < m_points.GetSize(); ++i) {
        const Vector& w = m_points[i].w;
        equations += (w.x != 0.0) + (w.y != 0.0) + (w.z != 0.0);
    }
    m_variableCount = variables;
    m_equationCount = equations;
}

// Builds one frame through three target points and one through the matching moving points, then
// takes the transform between the two. It leaves the transform alone when keepTransform is set,
// when a translation or rotation component is held fixed (the guess would overwrite its value), or
// when three pairs cannot be found.
int PointBestFitMatrix::Guess()
{
    if (keepTransform || !fitTx || !fitTy || !fitTz || !fitRx || !fitRy || !fitRz)
        return 0;

    // Pairs weighted on all three axes are the candidates for a well spread triangle of targets.
    VectorArray targets;
    std::vector<quint64> candidates;
    for (quint64 i = 0; i < m_points.GetSize(); ++i) {
        const Vector& w = m_points[i].w;
        if (prec(w.x * w.y * w.z, 5) != 0.0) {
            targets.Add(m_points[i].a);
            candidates.push_back(i);
        }
    }

    std::vector<quint64> chosen;
    int i = 0, j = 0, k = 0;
    if (targets.Find3FarthestPoints(&i, &j, &k)) {
        // The indices found refer to the filtered targets list; candidates turns them back into
        // indices of m_points.
        chosen = {candidates[i], candidates[j], candidates[k]};
    } else {
        for (size_t c = 0; c < candidates.size() && chosen.size() < 3; ++c)
            chosen.push_back(candidates[c]);
    }
    // Too few fully weighted pairs: fill up with pairs weighted on two axes, then on one.
    for (int wanted : {2, 1}) {
        // A pair's axis count matches only one of the two passes, so the second cannot pick a pair
        // that the first has taken.
        for (quint64 p = 0; p < m_points.GetSize() && chosen.size() < 3; ++p)
            if (WeightedAxisCount(m_points[p].w) == wanted)
                chosen.push_back(p);
    }
    if (chosen.size() < 3)
        return 0;

    const Vector targetPoints[3] = {m_points[chosen[0]].a, m_points[chosen[1]].a, m_points[chosen[2]].a};
    const Vector movingPoints[3] = {m_points[chosen[0]].b, m_points[chosen[1]].b, m_points[chosen[2]].b};
    Transform targetFrame;
    targetFrame.Set(targetPoints);
    Transform movingFrame;
    movingFrame.Set(movingPoints);
    // Read from right to left: the inverse moving frame expresses a moving point in that frame's
    // own coordinates, and the target frame places those coordinates among the targets.
    transform = targetFrame * !movingFrame;
    return 1;
}

int PointBestFitMatrix::Solve()
{
    // The result is not needed: without a guess the fit starts from the present transform.
    Guess();
    SetParameters(parameters, 0);

    int variables = 0;
    int equations = 0;
    CountSystemSize(variables, equations);
    // Nothing to fit, or nothing to fit it to: no transform can be called a result.
    if (variables == 0 || equations == 0)
        return 0;
    if (HasSystemSizeChanged(equations, variables) && !Prepare(equations, variables))
        return 0;

    // Works on a copy, so transform stays as it is here. The scale comes out before the angles are
    // read and becomes a component of its own.
    ScalingTransform start = transform;
    m_currentScale = start.RemoveScale();
    start.GetTranslation(&m_currentTranslation);
    start.GetRotation(&m_currentRotation);

    const double current[kComponents] = {m_currentTranslation.x, m_currentTranslation.y, m_currentTranslation.z,
                                         m_currentRotation.x,    m_currentRotation.y,    m_currentRotation.z,
                                         m_currentScale};
    int v = 0;
    // Only fitted components get a slot, without gaps. With just fitTx and fitScale set, x[0] is
    // tx with step PosDelta and x[1] is the scale with step scaleDerivativeStep.
    for (int c = 0; c < kComponents; ++c) {
        if (!FitFlag(c))
            continue;
        x[v] = current[c];
        dx[v] = c < 3 ? parameters.PosDelta : c < 6 ? parameters.AngDelta : scaleDerivativeStep;
        ++v;
    }

    const int result = SystemSolver::Solve();
    if (result)
        m_solved = true;
    return result;
}

void PointBestFitMatrix::Evaluate(double* residuals)
{
    // Starts from the values Solve saved, so components that are not fitted keep them; the loop
    // below replaces the others from x in packing order.
    double values[kComponents] = {m_currentTranslation.x, m_currentTranslation.y, m_currentTranslation.z,
                                  m_currentRotation.x,    m_currentRotation.y,    m_currentRotation.z,
                                  m_currentScale};
    int v = 0;
    for (int c = 0; c < kComponents; ++c)
        if (FitFlag(c))
            values[c] = x[v++];

    transform.SetTranslation(Vector(values[0], values[1], values[2]));
    transform.SetRotation(Vector(values[3], values[4], values[5]));
    transform.InsertScale(values[6]);

    int r = 0;
    for (quint64 i = 0; i < m_points.GetSize(); ++i) {
        PtFitItem& p = m_points[i];
        transform.Multiply(p.b, &p.transformed);
        p.residual = p.transformed - p.a;
        // A zero weight writes no residual at all, rather than a 0, which keeps r in step with the
        // equation count.
        if (p.w.x != 0.0)
            residuals[r++] = p.w.x * p.residual.x;
        if (p.w.y != 0.0)
            residuals[r++] = p.w.y * p.residual.y;
        if (p.w.z != 0.0)
            residuals[r++] = p.w.z * p.residual.z;
    }
}

bool PointBestFitMatrix::GetStatistics(double& rms, double& max) const
{
    if (!m_solved)
        return false;
    DoubleArray lengths;
    GetResiduals(lengths);
    // The lengths are unweighted: a weight decides whether a pair is included, not how much it
    // counts.
    rms = lengths.RMS();
    max = lengths.AbsMax();
    return true;
}

void PointBestFitMatrix::GetResiduals(DoubleArray& out) const
{
    for (quint64 i = 0; i < m_points.GetSize(); ++i)
        if (m_points[i].HasWeight())
            out.Add(m_points[i].residual.Length());
}

int PointBestFitMatrix::ZeroWeightOnWorstPoint()
{
    int worst = -1;
    // Starting below 0 lets a pair with residual length 0 still be chosen, so -1 comes back only
    // when no pair has weight. On a tie the earlier pair wins.
    double worstLength = -1.0;
    for (quint64 i = 0; i < m_points.GetSize(); ++i) {
        const PtFitItem& p = m_points[i];
        if (!p.HasWeight())
            continue;
        const double length = p.residual.Length();
        if (length > worstLength) {
            worstLength = length;
            worst = int(i);
        }
    }
    if (worst >= 0) {
        // The pair stays in the array, so the indices of the others do not shift. The transform is
        // not refitted here; that takes another Solve.
        m_points[worst].w.Zero();
        m_points[worst].residual.Zero();
    }
    return worst;
}

int PointBestFitMatrix::GetNumberOfNonZeroWeightedPoints() const
{
    int count = 0;
    for (quint64 i = 0; i < m_points.GetSize(); ++i)
        if (m_points[i].HasWeight())
            ++count;
    return count;
}

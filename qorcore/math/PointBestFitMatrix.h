#pragma once
// The transform (rigid, optionally with a uniform scale) that carries one set of points onto another, each pair
// weighted per axis, by nonlinear least squares. The fit starts from a frame built through three well spread
// pairs, so no prior transform is needed; after Solve, `transform` * moving point ~ target point.
#include "qorcore/foundation/QorObArray.h"
#include "qorcore/math/OptimizationParameters.h"
#include "qorcore/math/ScalingTransform.h"
#include "qorcore/math/SystemSolver.h"
#include "qorcore/math/Vector.h"

#include <QString>

class DoubleArray;

class PointBestFitMatrix : public SystemSolver
{
public:
    // One point pair: target a, moving b, per-axis weights w; after an evaluation the moving point mapped by the
    // transform and its unweighted residual (mapped - a).
    class PtFitItem : public CObject
    {
    public:
        PtFitItem() = default;
        PtFitItem(const QString& name, const Vector& a, const Vector& b, const Vector& w)
            : a(a), b(b), w(w), name(name) {}
        bool HasWeight() const { return !w.IsZero(); }

        Vector a;
        Vector b;
        Vector w{1.0, 1.0, 1.0};
        Vector transformed;
        Vector residual;
        QString name;
    };

    PointBestFitMatrix();
    ~PointBestFitMatrix() override;

    void ClearPs();
    void AddPoint(const Vector& a, const Vector& b, const Vector& w);
    void AddPoint(const QString& name, const Vector& a, const Vector& b, const Vector& w);
    const QorObArray<PtFitItem>& GetPoints() const { return m_points; }

    // Fits `transform`; 1 on success. Fails when no weighted coordinate or no fitted component is left.
    int Solve() override;

    // RMS and largest residual length over the weighted pairs; false until a solve has succeeded.
    bool GetStatistics(double& rms, double& max) const;
    // Appends the residual length of every weighted pair, in pair order.
    void GetResiduals(DoubleArray& out) const;
    // Drops the weighted pair with the largest residual (weights and residual set to 0); its index, or -1.
    int ZeroWeightOnWorstPoint();
    int GetNumberOfNonZeroWeightedPoints() const;
    bool IsSolved() const { return m_solved; }

    // The start of the fit and, after Solve, its result.
    ScalingTransform transform;
    // Which components are fitted; the others keep their value from `transform`.
    int fitTx = 1;
    int fitTy = 1;
    int fitTz = 1;
    int fitRx = 1;
    int fitRy = 1;
    int fitRz = 1;
    int fitScale = 0;
    OptimizationParameters parameters;
    double scaleDerivativeStep = 1e-4;
    // Non-zero: start from the present `transform` instead of the three-point guess.
    int keepTransform = 0;

private:
    void Evaluate(double* residuals) override;
    // The fitted component count and the weighted coordinate count.
    void CountSystemSize(int& variables, int& equations);
    // The three-point start; 1 when it set `transform`.
    int Guess();
    // The fitted components in variable order: tx, ty, tz, rx, ry, rz, scale.
    int FitFlag(int component) const;

    qint64 m_equationCount = 0;
    qint64 m_variableCount = 0;
    QorObArray<PtFitItem> m_points;
    Vector m_currentTranslation;
    Vector m_currentRotation;
    double m_currentScale = 1.0;
    bool m_solved = false;
};

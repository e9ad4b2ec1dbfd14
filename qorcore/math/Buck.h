#pragma once
// Aligns a set of measured (input) points to reference points by a least-squares transform: after a fit,
// transform * input point i ~ reference point i (the input point times the fitted scale when the scale is fitted).
// The fit starts from the frame through the first three pairs and refines translation and rotation angles (and the
// uniform scale) with the least-squares solver. Buck weights whole points (one weight per pair, axis weights
// common to all pairs); BuckWW weights each axis of each pair and picks its start pairs by their weights.
//
// Every fit returns the solver's verdict: 1 when the solve converged, 0 when it did not or could not run (fewer
// than three pairs, point lists of different lengths, a missing weight vector, residuals that are not numbers).
// The transform is whatever the solve ended with either way.
#include "qorcore/math/OptimizationParameters.h"
#include "qorcore/math/Transform.h"
#include "qorcore/math/Vector.h"

class DoubleArray;
class SolverProgress;
class VectorArray;

class Buck : public CObject
{
public:
    Buck() = default;
    ~Buck() override = default;
    Buck(const Buck&) = delete;
    Buck& operator=(const Buck&) = delete;

    // Starts from the frames through the first three pairs (reference frame times inverse input frame), fits, and
    // writes the transform to result and the fitted scale to *scale (the start scale is *scale; 1 when scale is
    // null). Appends the unweighted residual of every pair to residuals when it is given.
    virtual int Compute(Transform* result, VectorArray* residuals, double* scale);
    // The fit from the current transform and scale; appends the unweighted residual of every pair.
    int OptimizeIdealToMatch(VectorArray* residuals);

    // Three values per pair: transform * input point (times scale when fitted) - reference point.
    void EvaluateIdealToMatchNoWeight(double* out) const;
    // The unweighted values, each pair's three multiplied by its point weight (1 without a weight list or without
    // an element for that pair) and by the axis weights.
    virtual void EvaluateIdealToMatch(double* out) const;

    // Input point i and reference point i; an index outside the list raises the invalid-argument exception.
    const Vector* InA(int i) const;
    const Vector* RefA(int i) const;

    // The pairs (not owned): reference point i pairs with input point i.
    const VectorArray* referencePoints = nullptr;
    const VectorArray* inputPoints = nullptr;
    // Solver settings (not owned); the defaults are used when none is set.
    const OptimizationParameters* settings = nullptr;
    // One weight per pair (not owned, may be null).
    const DoubleArray* pointWeights = nullptr;
    int fitScale = 0;
    double scale = 1.0;
    int showProgress = 1;
    // Where the solve shows its progress while show progress is on (not owned; none by default).
    SolverProgress* progress = nullptr;
    Vector axisWeights{1.0, 1.0, 1.0};
    // The current fit, and the three-pair start of the last Compute.
    Transform transform;
    Transform startTransform;

protected:
    int PairCount() const;
    // Sets the start, fits and hands out the result; the start frames are built through the three pairs given.
    int ComputeFrom(const int (&startPairs)[3], bool normalizeStart, Transform* result, VectorArray* residuals,
                    double* scale);
    // The pairs can be fitted: both lists present, of one length, with at least three pairs.
    virtual bool CanFit() const;
};

class BuckWW : public Buck
{
public:
    BuckWW() = default;
    ~BuckWW() override = default;

    // As Buck::Compute, with the start frames through three pairs chosen by their weights: first pairs weighted on
    // all three axes, then pairs with at most one zero weight, then the others, each in pair order and each pair
    // at most once. The start is normalised.
    int Compute(Transform* result, VectorArray* residuals, double* scale) override;
    // Buck::Compute first (its start through the first three pairs), then, when that converged, Compute (its start
    // through the pairs chosen by weight, from the scale the first run found); the residuals of both runs are
    // appended.
    virtual int ComputeWOWeightsFirst(Transform* result, VectorArray* residuals, double* scale);

    // The unweighted values, each multiplied by the matching component of the pair's weight vector and by the
    // axis weights; every pair must have a weight vector.
    void EvaluateIdealToMatch(double* out) const override;

    // The x, y and z weights of each pair (not owned); one vector per pair is required.
    const VectorArray* weightVectors = nullptr;

protected:
    bool CanFit() const override;
};

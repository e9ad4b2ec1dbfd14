/*
 * Fits the transform that carries input points onto their reference points. Compute chooses three
 * pairs, ComputeFrom turns them into a starting transform, and OptimizeIdealToMatch hands the
 * object to a BestFitMatrix, which calls back into the virtual EvaluateIdealToMatch. The members
 * transform and scale are therefore working state during a solve as well as its outcome. BuckWW
 * replaces the choice of start pairs and the weighting and reuses the rest.
 */
#include "qorcore/math/Buck.h"

#include "platform/Exceptions.h"
#include "qorcore/foundation/NumericHelpers.h"
#include "qorcore/math/BestFitMatrix.h"
#include "qorcore/math/DoubleArray.h"
#include "qorcore/math/VectorArray.h"

#include <algorithm>
#include <vector>

namespace {

// Weight components of 0 to five decimal places count as zero.
int NonZeroWeightComponents(const Vector& w)
{
    // Each comparison adds 0 or 1, so the weights (1, 0.000001, 0.5) count as 2.
    return (prec(w.x, 5) != 0.0) + (prec(w.y, 5) != 0.0) + (prec(w.z, 5) != 0.0);
}

} // namespace

int Buck::PairCount() const
{
    return referencePoints ? int(referencePoints->GetSize()) : 0;
}

bool Buck::CanFit() const
{
    // The start frames need three points, and three pairs give nine residuals, enough for the
    // seven variables of a scaled fit; two pairs would give only six.
    return referencePoints && inputPoints && referencePoints->GetSize() == inputPoints->GetSize() &&
           referencePoints->GetSize() >= 3;
}

const Vector* Buck::InA(int i) const
{
    if (!inputPoints)
        AfxThrowInvalidArgException();
    return &inputPoints->Get(i);
}

const Vector* Buck::RefA(int i) const
{
    if (!referencePoints)
        AfxThrowInvalidArgException();
    return &referencePoints->Get(i);
}

int Buck::Compute(Transform* result, VectorArray* residuals, double* startScale)
{
    if (!CanFit())
        return 0;
    return ComputeFrom({0, 1, 2}, false, result, residuals, startScale);
}

int Buck::ComputeFrom(const int (&startPairs)[3], bool normalizeStart, Transform* result, VectorArray* residuals,
                      double* startScale)
{
    Vector reference[3], input[3];
    for (int k = 0; k < 3; ++k) {
        reference[k] = *RefA(startPairs[k]);
        input[k] = *InA(startPairs[k]);
    }
    Transform referenceFrame, inputFrame;
    referenceFrame.Set(reference);
    inputFrame.Set(input);
    // The inverse input frame expresses a point relative to the input triple, and the reference
    // frame places it in the same position relative to the reference triple.
    startTransform = referenceFrame * !inputFrame;
    if (normalizeStart)
        startTransform.Normalize();
    transform = startTransform;
    // With fitScale off this value takes no part in the residuals and is handed back unchanged.
    scale = startScale ? *startScale : 1.0;

    const int solved = OptimizeIdealToMatch(residuals);
    if (result)
        *result = transform;
    if (startScale)
        *startScale = scale;
    return solved;
}

int Buck::OptimizeIdealToMatch(VectorArray* residuals)
{
    if (!CanFit())
        return 0;
    const int pairs = PairCount();
    const OptimizationParameters defaults;
    BestFitMatrix system;
    system.owner = this;
    if (!system.Start(3 * pairs, settings ? *settings : defaults, transform, fitScale ? &scale : nullptr))
        return 0;
    system.showProgress = showProgress;
    system.SetProgress(progress);
    const int solved = system.Solve();

    std::vector<double> values(size_t(3 * pairs));
    // Evaluated again after the solve because the solver works on weighted residuals, while
    // callers receive the plain distances along each axis.
    EvaluateIdealToMatchNoWeight(values.data());
    if (residuals)
        for (int i = 0; i < pairs; ++i)
            residuals->Add(Vector(values[size_t(3 * i)], values[size_t(3 * i + 1)], values[size_t(3 * i + 2)]));
    return solved;
}

void Buck::EvaluateIdealToMatchNoWeight(double* out) const
{
    for (int i = 0; i < PairCount(); ++i) {
        // The scale acts on the point before the transform does, so the translation itself is not
        // scaled.
        const Vector input = fitScale ? *InA(i) * scale : *InA(i);
        const Vector r = transform * input - *RefA(i);
        out[3 * i] = r.x;
        out[3 * i + 1] = r.y;
        out[3 * i + 2] = r.z;
    }
}

void Buck::EvaluateIdealToMatch(double* out) const
{
    EvaluateIdealToMatchNoWeight(out);
    for (int i = 0; i < PairCount(); ++i) {
        // A point weight of 2 with axis weights (1, 1, 0.5) turns the residual (1, 1, 1) into (2,
        // 2, 1). The solver minimises squares, so a weight of 2 counts fourfold in the sum.
        const double w = pointWeights && i < pointWeights->GetSize() ? pointWeights->GetAt(i) : 1.0;
        out[3 * i] *= w * axisWeights.x;
        out[3 * i + 1] *= w * axisWeights.y;
        out[3 * i + 2] *= w * axisWeights.z;
    }
}

bool BuckWW::CanFit() const
{
    return Buck::CanFit() && weightVectors && weightVectors->GetSize() >= PairCount();
}

int BuckWW::Compute(Transform* result, VectorArray* residuals, double* startScale)
{
    if (!CanFit())
        return 0;
    // Pairs weighted on every axis make the best start; pairs with weights on fewer axes fill up when there are not
    // three of those. A pair is never taken twice: a frame through a repeated point is undefined.
    std::vector<int> chosen;
    // Each pass adds qualifying pairs until three are chosen. With non-zero counts 3, 1, 2, 3 the
    // first pass takes pairs 0 and 3 and the second takes pair 2. The second condition also
    // accepts fully weighted pairs, which is why the search for pairs already chosen is needed.
    auto take = [&](auto qualifies) {
        for (int i = 0; i < PairCount() && chosen.size() < 3; ++i) {
            const int nonZero = NonZeroWeightComponents(weightVectors->Get(i));
            if (qualifies(nonZero) && std::find(chosen.begin(), chosen.end(), i) == chosen.end())
                chosen.push_back(i);
        }
    };
    take([](int nonZero) { return nonZero == 3; });
    take([](int nonZero) { return nonZero >= 2; });
    take([](int nonZero) { return nonZero <= 1; });
    if (chosen.size() < 3)
        return 0;
    return ComputeFrom({chosen[0], chosen[1], chosen[2]}, true, result, residuals, startScale);
}

int BuckWW::ComputeWOWeightsFirst(Transform* result, VectorArray* residuals, double* startScale)
{
    // The qualified call changes only the choice of start pairs: the solve still reaches the
    // overridden CanFit and EvaluateIdealToMatch, so the weight vectors count in this run too.
    // Only the scale carries over to the second run, through startScale; the transform is rebuilt
    // from the new start pairs.
    if (!Buck::Compute(result, residuals, startScale))
        return 0;
    return Compute(result, residuals, startScale);
}

void BuckWW::EvaluateIdealToMatch(double* out) const
{
    if (!weightVectors)
        AfxThrowInvalidArgException();
    EvaluateIdealToMatchNoWeight(out);
    for (int i = 0; i < PairCount(); ++i) {
        const Vector& w = weightVectors->Get(i);
        out[3 * i] *= w.x * axisWeights.x;
        out[3 * i + 1] *= w.y * axisWeights.y;
        out[3 * i + 2] *= w.z * axisWeights.z;
    }
}

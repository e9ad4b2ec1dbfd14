/*
 * Carries the fit variables between the least-squares solver and the object being aligned. Start
 * sizes the system and loads the starting values and derivative steps; each Evaluate then writes
 * the trial variables into the owner before asking it for residuals, so the owner's transform
 * changes with every trial. The owner must be set before solving, because without one the
 * residuals are left unwritten.
 */
#include "qorcore/math/BestFitMatrix.h"

#include "qorcore/math/Buck.h"
#include "qorcore/math/BuckComponents.h"
#include "qorcore/math/OptimizationParameters.h"
#include "qorcore/math/Transform.h"

namespace {
constexpr int kRigidVariables = 6;
constexpr double kScaleDerivativeStep = 1e-4;
} // namespace

RigidFitSystem::RigidFitSystem()
{
    progressTitle = QStringLiteral("Computing Best-Fit Transformation");
}

RigidFitSystem::~RigidFitSystem() = default;

bool RigidFitSystem::Start(int equations, const OptimizationParameters& settings, const Transform& transform,
                           const double* scale)
{
    if (!Prepare(equations, kRigidVariables + (scale ? 1 : 0)))
        return false;
    SetParameters(settings, 0);
    Vector translation, rotation;
    transform.GetTranslationRotation(translation, rotation);
    const double start[kRigidVariables] = {translation.x, translation.y, translation.z,
                                           rotation.x,    rotation.y,    rotation.z};
    for (int i = 0; i < kRigidVariables; ++i) {
        x[i] = start[i];
        dx[i] = i < 3 ? settings.PosDelta : settings.AngDelta;
    }
    if (scale) {
        x[kRigidVariables] = *scale;
        dx[kRigidVariables] = kScaleDerivativeStep;
    }
    return true;
}

void RigidFitSystem::ApplyRigid(Transform& transform) const
{
    transform.SetTranslationRotation(Vector(x[0], x[1], x[2]), Vector(x[3], x[4], x[5]));
}

void BestFitMatrix::Evaluate(double* residuals)
{
    if (!owner)
        return;
    ApplyRigid(owner->transform);
    // The variable at index 6 exists only when Start was given a scale, so the owner's fitScale
    // must not be switched on between Start and the solve.
    if (owner->fitScale)
        owner->scale = x[kRigidVariables];
    owner->EvaluateIdealToMatch(residuals);
}

void BestFitComponentsMatrix::Evaluate(double* residuals)
{
    if (!owner)
        return;
    ApplyRigid(owner->transform);
    owner->Evaluate(residuals);
}

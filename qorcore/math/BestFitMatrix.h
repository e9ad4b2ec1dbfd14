#pragma once
// The least-squares systems behind the alignment fits: the variables are the translation (x, y, z) and the
// rotation angles (x, y, z, degrees) of the owner's transform, with the owner's uniform scale as a seventh variable
// when the owner fits it; each evaluation writes the variables into the owner's transform and asks the owner for its
// residuals.
#include "qorcore/math/SystemSolver.h"

class Buck;
class BuckComponents;
class OptimizationParameters;
class Transform;

// The rigid part shared by both systems.
class RigidFitSystem : public SystemSolver
{
public:
    RigidFitSystem();
    ~RigidFitSystem() override;

    // Prepares equations x 6 (or 7) variables, takes the settings, starts the variables from transform (and scale)
    // and gives each its derivative step; false when the system cannot be prepared.
    bool Start(int equations, const OptimizationParameters& settings, const Transform& transform, const double* scale);

protected:
    // Writes variables 0-5 into transform.
    void ApplyRigid(Transform& transform) const;
};

class BestFitMatrix : public RigidFitSystem
{
public:
    BestFitMatrix() = default;
    ~BestFitMatrix() override = default;

    void Evaluate(double* residuals) override;

    Buck* owner = nullptr;
};

class BestFitComponentsMatrix : public RigidFitSystem
{
public:
    BestFitComponentsMatrix() = default;
    ~BestFitComponentsMatrix() override = default;

    void Evaluate(double* residuals) override;

    BuckComponents* owner = nullptr;
};

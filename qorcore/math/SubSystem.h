#pragma once
// The nested least-squares problem of an IsoSystem: a SystemSolver over all of the owner's variables except one
// held variable (or over all of them when none is held). Its residuals are the owner's: each evaluation writes its
// own x into the owner's x around the held variable and lets the owner evaluate.
#include "qorcore/math/SystemSolver.h"

class IsoSystem;

class SubSystem : public SystemSolver
{
public:
    SubSystem() = default;
    ~SubSystem() override = default;

    // 1 unless cancelled; with forward updates on, the owner's Update decides instead.
    int Update(double objective) override;
    // Nothing without an owner.
    void Evaluate(double* residuals) override;

    // The owner's variable this problem leaves out; -1 leaves none out.
    int heldVariable = 0;
    IsoSystem* owner = nullptr;
    int forwardUpdates = 0;
};

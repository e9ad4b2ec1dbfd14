#pragma once
// A least-squares system that can also be solved by a Hooke-Jeeves direct (pattern) search on the same residuals,
// optionally minimising the largest residual instead of the mean square. The search explores each variable by
// +/- its derivative step times a step scale, in a random order, repeats successful directions as a pattern, and
// halves the step scale whenever an exploration from the base point finds nothing better.
#include "qorcore/math/RandomDataGenerator.h"
#include "qorcore/math/SystemSolver.h"

#include <vector>

class SystemWithHookeJeeves : public SystemSolver
{
public:
    SystemWithHookeJeeves();
    ~SystemWithHookeJeeves() override;

    bool Prepare(int equations, int variables) override;
    void Clear() override;
    // 1 when the step scale fell below its minimum or the objective reached 0; 0 when cancelled, when Update
    // refuses, or when the starting objective is not finite. The step scale is kept from one search to the next.
    virtual int SolveHookeAndJeeves();

    bool minimizeLargestResidual = false;
    double stepScale = 10000.0;
    double minimumStepScale = 0.01;
    double decayFactor = 0.5;
    std::vector<quint16> explorationOrder;
    // Draws the exploration order; seeded from the clock at construction (seed it again for a reproducible order).
    RandomDataGenerator random;
    double* pattern = nullptr;
    double* solidBaseX = nullptr;
    double searchObjective = 1e6;
    bool patternInEffect = false;

private:
    double GetObjectiveFunctionValue() const;
    void ResetPattern();
    void SaveXtoOldX();
    void SaveXtoSolidBaseX();
    void RestoreXatSolidBaseX();
    void ApplyPatternToX();
    int CalculateTotalDecaySteps() const;
    void DetermineExplorationOrder();
    bool Explore();
};

#pragma once
// The stored set of least-squares solver settings that callers keep with their problems and hand to
// SystemSolver::SetParameters. Lengths are in the caller's unit; Scale converts the length settings.
#include "platform/CObject.h"

class CArchive;

class OptimizationParameters : public CObject
{
    DECLARE_SERIAL(OptimizationParameters)
public:
    OptimizationParameters();
    OptimizationParameters(const OptimizationParameters& other);
    ~OptimizationParameters() override = default;
    OptimizationParameters& operator=(const OptimizationParameters& other);

    void SetDefaults();
    // Multiplies the settings that are lengths (PosTolerance, PosDelta) by f.
    void Scale(double f);

    // Version 3: the five step and stop settings, the two weights, the perturbation pair, then maxIterations.
    // A load reads what the stored version holds; the perturbation pair is always reset to its defaults.
    void Serialize(CArchive& ar) override;

    double PosTolerance;
    double AngTolerance;
    double PosDelta;
    double AngDelta;
    double Damping;
    double DistanceWeight;
    double AngWeight;
    LONG maxIterations;
    double PerturbGain;
    double MinPerturbGain;
};

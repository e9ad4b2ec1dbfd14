/*
 * Keeps one set of solver settings and moves it between copies, length units and archives.
 * Construction goes through SetDefaults and copying through operator=. A load fills a local copy
 * and assigns it back only after the last read, so operator= is also the final step of loading.
 */
#include "qorcore/math/OptimizationParameters.h"

#include "platform/CArchive.h"

IMPLEMENT_SERIAL(OptimizationParameters, CObject, 0)

OptimizationParameters::OptimizationParameters()
{
    SetDefaults();
}

OptimizationParameters::OptimizationParameters(const OptimizationParameters& other) : CObject()
{
    *this = other;
}

// Serialize commits a load through this operator, so a field left out here would be lost on
// loading as well as on copying.
OptimizationParameters& OptimizationParameters::operator=(const OptimizationParameters& other)
{
    PosTolerance = other.PosTolerance;
    AngTolerance = other.AngTolerance;
    PosDelta = other.PosDelta;
    AngDelta = other.AngDelta;
    Damping = other.Damping;
    DistanceWeight = other.DistanceWeight;
    AngWeight = other.AngWeight;
    maxIterations = other.maxIterations;
    PerturbGain = other.PerturbGain;
    MinPerturbGain = other.MinPerturbGain;
    return *this;
}

void OptimizationParameters::SetDefaults()
{
    PosTolerance = 1e-8;
    AngTolerance = 1e-8;
    PosDelta = 1e-4;
    AngDelta = 1e-4;
    Damping = 1.0;
    DistanceWeight = 1.0;
    AngWeight = 1.0;
    maxIterations = 50;
    PerturbGain = 10.0;
    MinPerturbGain = 0.001;
}

// With f = 1000 the default PosDelta goes from 1e-4 to 0.1 and PosTolerance from 1e-8 to 1e-5.
// Repeated calls multiply up.
void OptimizationParameters::Scale(double f)
{
    PosTolerance *= f;
    PosDelta *= f;
}

void OptimizationParameters::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << BYTE(3) << PosTolerance << AngTolerance << PosDelta << AngDelta << Damping << DistanceWeight
           << AngWeight << PerturbGain << MinPerturbGain << maxIterations;
        return;
    }
    // Read into a copy so that a failed load leaves these settings as they were.
    OptimizationParameters loaded(*this);
    // Fields that an older version lacks keep the values held before the load, not the defaults: a
    // version 1 record leaves maxIterations unchanged.
    BYTE version = 0;
    ar >> version >> loaded.PosTolerance >> loaded.AngTolerance >> loaded.PosDelta >> loaded.AngDelta
        >> loaded.Damping;
    if (version >= 1)
        ar >> loaded.DistanceWeight >> loaded.AngWeight;
    if (version >= 2) {
        double storedGain = 0.0;
        double storedMinGain = 0.0;
        ar >> storedGain >> storedMinGain; // read past: the gains always start from their defaults
    }
    if (version >= 3)
        ar >> loaded.maxIterations;
    loaded.PerturbGain = 10.0;
    loaded.MinPerturbGain = 0.001;
    *this = loaded;
}

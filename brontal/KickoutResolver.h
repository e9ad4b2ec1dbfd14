#pragma once
// A calibration can settle in a local minimum. The resolver repeats it from random starting values of the
// calibration variables, one job per processor, each on its own copy of the calibration, until StopNow is set,
// and keeps the model of the best run.
#include "brontal/Manipulator.h"
#include "brontal/ManipulatorCalibration.h"
#include "platform/CObject.h"
#include "qorcore/foundation/JobTrackedByAggregator.h"

#include <memory>

class KickoutResolver : public CObject
{
public:
    KickoutResolver();

    // Runs the search and returns when every job has ended: the search runs until StopNow is set, and each job
    // finishes the run it is in. The resolver's calibration is not changed.
    void InitiateProcess();

    // The calibration to examine; assign it before starting.
    ManipulatorCalibration calibration;
    Manipulator bestModel;
    double linearAmplitude = 10.0;
    double angularAmplitude = 5.0;
    int jobCount = 1;
    double bestRMS = 1000000.0;
    double worstRMS = 0.0;
    double averageRMS = 0.0;
    quint64 runCount = 0;
    double elapsedTime = 0.0;
};

// One job of the search, on its own copy of the calibration: solve, note the RMS, keep the best model, then start
// the variables somewhere else at random; until StopNow is set.
class KickoutResolverJob : public JobTrackedByAggregator
{
public:
    KickoutResolverJob(const ManipulatorCalibration& calibration, double linearAmplitude, double angularAmplitude);
    ~KickoutResolverJob() override;

    void run() override;

    ManipulatorCalibration& Calibration() { return *m_calibration; }
    Manipulator& BestModel() { return *m_bestModel; }
    double bestRMS = 1000000.0;
    double worstRMS = 0.0;
    quint64 runCount = 0;
    double rmsSum = 0.0;
    double linearAmplitude = 1.0;
    double angularAmplitude = 1.0;

private:
    std::unique_ptr<ManipulatorCalibration> m_calibration;
    std::unique_ptr<Manipulator> m_bestModel;
};

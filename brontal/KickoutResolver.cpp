/*
 * Repeats a calibration from random starting points on several jobs and merges their results.
 * InitiateProcess gives each job its own calibration copy, clears the stop flag, waits for all
 * jobs, and only then reads their best model, extremes and sums. Each job loops over solve, record
 * and perturb until the flag is set, so the jobs share nothing but that flag while searching.
 */
#include "brontal/KickoutResolver.h"

#include "qorcore/foundation/JobAggregator.h"
#include "qorcore/foundation/MonitorDuration.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/foundation/StopNow.h"

#include <QThread>

#include <algorithm>

// ---- KickoutResolver ----

KickoutResolver::KickoutResolver() : jobCount(std::max(1, QThread::idealThreadCount())) {}

void KickoutResolver::InitiateProcess()
{
    MonitorDuration monitor(0, nullptr);
    JobAggregator runner;
    for (int j = 0; j < std::max(1, jobCount); ++j) {
        auto job = std::make_unique<KickoutResolverJob>(calibration, linearAmplitude, angularAmplitude);
        // The unique_ptr gives the job up here, so it stays alive after the loop for the merge
        // below.
        runner.AddJob(*job.release());
    }

    runner.PopStatusDialog(QorLang[QStringLiteral("Running Calibration from random starting conditions...")]);
    // The search is the operation the user started: it clears the cancel flag once, here. The solves inside the
    // jobs leave it alone, so a cancel reaches every job.
    StopNow = 0;
    runner.RunJobsAndWaitTillComplete(0, Job::BelowNormal);

    // Results of an earlier search are reset, so a second call does not mix with the first.
    bestRMS = 1000000.0;
    worstRMS = 0.0;
    bestModel.Clear();
    runCount = 0;
    double total = 0.0;
    for (quint64 j = 0; j < runner.GetJobCount(); ++j) {
        auto& job = static_cast<KickoutResolverJob&>(runner.GetJob(j));
        // The strict comparison keeps the earlier job's model on a tie.
        if (job.bestRMS < bestRMS) {
            bestRMS = job.bestRMS;
            bestModel = job.BestModel();
        }
        if (job.worstRMS > worstRMS)
            worstRMS = job.worstRMS;
        runCount += job.runCount;
        total += job.rmsSum;
    }
    // Dividing the summed RMS by all runs weights jobs by their run count: sums 6 over 2 runs and
    // 6 over 1 run give 12 / 3 = 4, not the 4.5 that averaging 3 and 6 would.
    averageRMS = runCount == 0 ? 0.0 : total / double(runCount);
    elapsedTime = monitor.GetTimeInterval();
}

// ---- KickoutResolverJob ----

KickoutResolverJob::KickoutResolverJob(const ManipulatorCalibration& calibration, double linearAmplitude,
                                       double angularAmplitude)
    : linearAmplitude(linearAmplitude), angularAmplitude(angularAmplitude),
      m_calibration(std::make_unique<ManipulatorCalibration>(calibration)),
      m_bestModel(std::make_unique<Manipulator>())
{
    // Jobs show no solver progress and never clear a cancel given while they run.
    m_calibration->showProgress = false;
    m_calibration->clearStopNowAtSolveStart = false;
}

KickoutResolverJob::~KickoutResolverJob() = default;

void KickoutResolverJob::run()
{
    bestRMS = 1000000.0;
    worstRMS = 0.0;
    runCount = 0;
    rmsSum = 0.0;
    int report = 0;
    int position = 0;
    while (StopNow.load() == 0) {
        // The first pass solves from the starting values as given; perturbation comes only after a
        // result has been recorded.
        m_calibration->RunCalibration(false, false);
        const double rms = m_calibration->posRMS;
        rmsSum += rms;
        ++runCount;
        if (rms < bestRMS) {
            bestRMS = rms;
            *m_bestModel = m_calibration->Model();
        }
        if (rms > worstRMS)
            worstRMS = rms;
        m_calibration->PerturbCalibrationVariables(linearAmplitude, angularAmplitude);

        ++report;
        ++position;
        // Report reaches 4 on every fourth run, which limits how often progress is sent.
        if (report > 3) {
            const double average = runCount == 0 ? 0.0 : rmsSum / double(runCount);
            sendJobProgress(100, position,
                            QorFormat(QStringLiteral("%d, RMS: Best %.3f, Avg %.3f, Worst %.3f"), runCount, bestRMS,
                                      average, worstRMS));
            report = 0;
        }
        // The number of runs is not known beforehand, so the position wraps: the run after 100
        // puts it back to 0.
        if (position > 100)
            position = 0;
    }
}

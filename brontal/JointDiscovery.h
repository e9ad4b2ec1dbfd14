#pragma once
// Finds joint zero offsets and encoder directions when they are uncertain: every combination of simple guesses
// per joint (zero offset a multiple of 90 degrees, encoder either way) is applied to the model and scored on the
// calibration's measured poses, and the model that explains them best is kept. The search runs on the calling
// thread or spread over one job per processor.
#include "brontal/JointHypothesis.h"
#include "brontal/Manipulator.h"
#include "platform/CObject.h"
#include "qorcore/foundation/JobTrackedByAggregator.h"
#include "qorcore/foundation/QorObArray.h"
#include "qorcore/math/DoubleArray.h"

#include <memory>
#include <vector>

class JobAggregator;
class ManipulatorCalibration;
class QorProgress;
class VectorArray;

class JointDiscovery : public CObject
{
public:
    // The calibration is used and changed by the searches (its model ends at the last combination tried).
    explicit JointDiscovery(ManipulatorCalibration& calibration);
    ~JointDiscovery() override;
    JointDiscovery(const JointDiscovery&) = delete;
    JointDiscovery& operator=(const JointDiscovery&) = delete;

    // The eight guesses: offsets 0, 90, 180, -90 with the encoder as it is, then the same reversed.
    void ContemplateHypotheses();

    // Searches of the combinations of six joints on the calling thread: recursive, and with nested loops. Both
    // score by the position residual RMS, end when StopNow is set and then say so.
    void InvestigateCombinationsOfHypotheses();
    void InvestigateCombinationsOfHypotheses2();
    // The search over the joints of the first pose, spread over one job per processor; the calibration itself is
    // not changed.
    void InvestigateCombinationsOfHypothesesInThreads();

    // How far the shape of the computed points is from that of the measured ones, wherever the robot base stands:
    // the mean difference of the distances from the first point; 1,000,000 when the sizes differ.
    static double ComparePosesToNominal(const VectorArray& measured, const VectorArray& computed);
    // Puts the guesses of a combination (one hypothesis index per joint, joint 1 first) into the joints of the
    // model; links without an encoder joint, and joints past the model's last link, are left alone.
    static void ApplyCombination(Manipulator& model, const QorObArray<JointHypothesis>& hypotheses,
                                 const std::vector<int>& combination);

    ManipulatorCalibration& calibration;
    QorObArray<JointHypothesis> hypotheses;
    DoubleArray scoreHistory;
    Manipulator& BestModel() { return *m_bestModel; }
    double bestScore = 1000000.0;
    quint64 evaluationCount = 0;
    double elapsedTime = 0.0;
    int processorCount = 1;
    // 0: jobs score by the position residual RMS; otherwise by ComparePosesToNominal.
    int comparisonMode = 1;
    JobAggregator& Jobs() { return *m_jobs; }

private:
    static constexpr int kSearchedJoints = 6;

    void Enumerate(int joint, std::vector<int>& combination);
    void EvaluateCombination(const std::vector<int>& combination);
    void ReportSearchProgress();
    void FinishCallingThreadSearch(double seconds);

    std::unique_ptr<Manipulator> m_bestModel;
    std::unique_ptr<JobAggregator> m_jobs;
    QorProgress* m_progress = nullptr;
};

// One share of a threaded search: a consecutive run of the combinations in enumeration order, scored on the job's
// own copy of the calibration.
class JointDiscoveryJob : public JobTrackedByAggregator
{
public:
    JointDiscoveryJob(const ManipulatorCalibration& calibration, const QorObArray<JointHypothesis>& hypotheses,
                      int jointCount, int comparisonMode);
    ~JointDiscoveryJob() override;

    // The combinations of this job: number `first` to `first + count - 1` of the enumeration.
    void SetCombinations(quint64 first, quint64 count);
    quint64 GetCombinationCount() const { return m_count; }
    // Combination `index` of this job as hypothesis indices, joint 1 first.
    std::vector<int> GetCombination(quint64 index) const;

    void run() override;

    // The score of the calibration's present model: the position residual RMS in mode 0, otherwise the shape
    // comparison of measured and computed points.
    static double Score(ManipulatorCalibration& calibration, int comparisonMode);

    Manipulator& BestModel() { return *m_bestModel; }
    double bestScore = 1000000.0;
    quint64 evaluationCount = 0;

private:
    std::unique_ptr<ManipulatorCalibration> m_calibration;
    QorObArray<JointHypothesis> m_hypotheses;
    int m_jointCount;
    int m_comparisonMode;
    quint64 m_first = 0;
    quint64 m_count = 0;
    std::unique_ptr<Manipulator> m_bestModel;
};

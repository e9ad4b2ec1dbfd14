/*
 * Searches for the encoder direction and angle offset of each joint by trying combinations of a
 * fixed set of hypotheses and keeping the model with the lowest score. Two searches run on the
 * calling thread and work directly on the given calibration; the third splits the numbered
 * combinations among jobs that each own a copy of it, then merges their best results. StopNow is
 * the shared cancel signal, tested between combinations, so a stopped search still leaves the best
 * result found so far.
 */
#include "brontal/JointDiscovery.h"

#include "brontal/ManipulatorCalibration.h"
#include "platform/Prompts.h"
#include "qorcore/foundation/FreeHelpers.h"
#include "qorcore/foundation/JobAggregator.h"
#include "qorcore/foundation/MonitorDuration.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/foundation/QorProgress.h"
#include "qorcore/foundation/StopNow.h"
#include "qorcore/math/VectorArray.h"

#include <QThread>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Starting value for a best score and the result for point lists that cannot be compared. Since a
// new best must be strictly lower, such a result does not replace a model.
constexpr double kNoScore = 1000000.0;

// Opening a progress window clears StopNow; a search must not lose a cancel given before it began.
std::unique_ptr<QorProgress> OpenProgressKeepingCancel(const QString& title)
{
    // Must be read before the window is constructed, because the constructor resets it.
    const int pending = StopNow.load();
    auto progress = std::make_unique<QorProgress>(title);
    if (pending != 0)
        StopNow = pending;
    return progress;
}

// hypotheses ^ joints, or 0 when that does not fit in 64 bits.
quint64 CombinationTotal(quint64 hypotheses, int joints)
{
    quint64 total = 1;
    for (int i = 0; i < joints; ++i) {
        // Dividing before multiplying detects the overflow without causing it. With 8 hypotheses,
        // 21 joints give 2^63, which fits, while 22 joints return 0.
        if (hypotheses != 0 && total > std::numeric_limits<quint64>::max() / hypotheses)
            return 0;
        total *= hypotheses;
    }
    return total;
}

} // namespace

// ---- JointDiscovery ----

JointDiscovery::JointDiscovery(ManipulatorCalibration& calibration)
    : calibration(calibration), m_bestModel(std::make_unique<Manipulator>()),
      m_jobs(std::make_unique<JobAggregator>())
{
    processorCount = std::max(1, QThread::idealThreadCount());
    ContemplateHypotheses();
}

JointDiscovery::~JointDiscovery() = default;

// Makes eight hypotheses, four offsets for each direction. The position in the list is the digit
// used in a combination: 0 to 3 are the plain direction and 4 to 7 the reversed one, so 6 means
// reversed with an offset of 180.
void JointDiscovery::ContemplateHypotheses()
{
    hypotheses.DeleteAll();
    for (bool minus : { false, true })
        for (double offset : { 0.0, 90.0, 180.0, -90.0 })
            hypotheses.Add(std::make_unique<JointHypothesis>(offset, minus));
}

// Compares distances from the first point rather than positions, so measured and computed points
// may be given in different coordinate frames: a rotation or shift of one whole set does not alter
// the result.
double JointDiscovery::ComparePosesToNominal(const VectorArray& measured, const VectorArray& computed)
{
    if (measured.GetSize() != computed.GetSize())
        return kNoScore;
    const qint64 n = measured.GetSize();
    if (n == 0)
        return 0.0;
    double sum = 0.0;
    for (qint64 i = 1; i < n; ++i)
        sum += std::fabs(computed[0].Distance(computed[i]) - measured[0].Distance(measured[i]));
    return sum / double(n);
}

void JointDiscovery::ApplyCombination(Manipulator& model, const QorObArray<JointHypothesis>& hypotheses,
                                      const std::vector<int>& combination)
{
    for (size_t l = 0; l < combination.size(); ++l) {
        // Digit 0 belongs to segment 1; segment 0 gets no hypothesis. A digit whose joint is not
        // variable is ignored, so combinations differing only there score the same.
        const int link = int(l) + 1;
        if (link >= model.GetSegmentCount())
            break;
        JointVariable& joint = model.GetSegment(link).JointVar;
        if (joint.IsVariable())
            joint.ApplyJointDiscoveryHypothesis(hypotheses.Get(quint64(combination[l])));
    }
}

void JointDiscovery::EvaluateCombination(const std::vector<int>& combination)
{
    // Overwrites the calibration's own model, which after a search holds the last combination
    // tried; the result has to be taken from m_bestModel.
    ApplyCombination(calibration.Model(), hypotheses, combination);
    calibration.EvaluatePoses();
    const double score = calibration.posRMS;
    scoreHistory.Add(score);
    // On equal scores the combination tried first is kept.
    if (score < bestScore) {
        bestScore = score;
        *m_bestModel = calibration.Model();
    }
}

void JointDiscovery::ReportSearchProgress()
{
    if (!m_progress)
        return;
    m_progress->SetMsg(QorFormat(QStringLiteral("Iterations = %d, Best RMS = %f"), scoreHistory.GetSize(), bestScore));
    // The search occupies the calling thread, so without this the progress window could not
    // repaint or respond.
    ProcessWaitingMessages();
}

// Sets one digit per recursion level, so the last joint changes fastest. The combination must
// already have kSearchedJoints entries.
void JointDiscovery::Enumerate(int joint, std::vector<int>& combination)
{
    if (StopNow.load() != 0)
        return;
    if (joint == kSearchedJoints) {
        EvaluateCombination(combination);
        if (scoreHistory.GetSize() % 1000 == 0)
            ReportSearchProgress();
        return;
    }
    for (quint64 h = 0; h < hypotheses.GetSize(); ++h) {
        combination[size_t(joint)] = int(h);
        Enumerate(joint + 1, combination);
        // Ends the loop at each level, so a cancel unwinds the recursion straight away.
        if (StopNow.load() != 0)
            return;
    }
}

void JointDiscovery::FinishCallingThreadSearch(double seconds)
{
    // The window belongs to the calling search function and is destroyed when that returns, so the
    // pointer must not outlive it. The elapsed time was taken before this call and excludes any
    // wait on the message box.
    m_progress = nullptr;
    evaluationCount = quint64(scoreHistory.GetSize());
    elapsedTime = seconds;
    if (StopNow.load() != 0)
        QorPrompts::Instance().MessageBox(QorLang[QStringLiteral("Search aborted.")], QString(), Prompt::MB_OK);
}

void JointDiscovery::InvestigateCombinationsOfHypotheses()
{
    bestScore = kNoScore;
    m_bestModel->Clear();
    scoreHistory.RemoveAll();
    const std::unique_ptr<QorProgress> progress =
        OpenProgressKeepingCancel(QorLang[QStringLiteral("Testing Hypotheses...")]);
    m_progress = progress.get();
    MonitorDuration monitor(0, nullptr);

    std::vector<int> combination(kSearchedJoints, 0);
    Enumerate(0, combination);

    FinishCallingThreadSearch(monitor.GetTimeInterval());
}

// The same search as nested loops over exactly six digits. Progress is reported after the three
// inner loops, which with 8 hypotheses is every 512 combinations.
void JointDiscovery::InvestigateCombinationsOfHypotheses2()
{
    bestScore = kNoScore;
    m_bestModel->Clear();
    scoreHistory.RemoveAll();
    const std::unique_ptr<QorProgress> progress =
        OpenProgressKeepingCancel(QorLang[QStringLiteral("Testing Hypotheses...")]);
    m_progress = progress.get();
    MonitorDuration monitor(0, nullptr);

    const int h = int(hypotheses.GetSize());
    std::vector<int> c(kSearchedJoints, 0);
    const auto stopped = [] { return StopNow.load() != 0; };
    for (c[0] = 0; c[0] < h && !stopped(); ++c[0])
        for (c[1] = 0; c[1] < h && !stopped(); ++c[1])
            for (c[2] = 0; c[2] < h && !stopped(); ++c[2]) {
                for (c[3] = 0; c[3] < h && !stopped(); ++c[3])
                    for (c[4] = 0; c[4] < h && !stopped(); ++c[4])
                        for (c[5] = 0; c[5] < h && !stopped(); ++c[5])
                            EvaluateCombination(c);
                ReportSearchProgress();
            }

    FinishCallingThreadSearch(monitor.GetTimeInterval());
}

void JointDiscovery::InvestigateCombinationsOfHypothesesInThreads()
{
    MonitorDuration monitor(0, nullptr);
    m_jobs->Reset();
    std::unique_ptr<QorProgress> preparing =
        OpenProgressKeepingCancel(QorLang[QStringLiteral("Preparing jobs for threads...")]);

    if (calibration.poses.GetSize() == 0 || calibration.poses.Get(0).JointValues.GetSize() == 0)
        return;
    const int joints = calibration.poses.Get(0).JointValues.GetSize();
    const quint64 total = CombinationTotal(hypotheses.GetSize(), joints);
    if (total == 0)
        return;

    // The combinations are handed out in enumeration order: the first job takes the remainder of the division as
    // well. A job holds its share as a range and builds each combination when it comes to it, so a search over
    // many joints does not hold every combination in memory.
    const quint64 jobCount = quint64(std::max(1, processorCount));
    // For 262144 combinations and 10 jobs the share is 26214 with 4 left over, so the first job
    // gets 26218.
    const quint64 share = total / jobCount;
    const bool stopped = StopNow.load() != 0;
    quint64 next = 0;
    for (quint64 j = 0; j < jobCount; ++j) {
        // After an early cancel the jobs are still created but with nothing to do, and run()
        // returns at once.
        const quint64 count = stopped ? 0 : (j == 0 ? share + total % jobCount : share);
        auto job = std::make_unique<JointDiscoveryJob>(calibration, hypotheses, joints, comparisonMode);
        job->SetCombinations(next, count);
        next += count;
        m_jobs->AddJob(*job.release());
    }

    preparing.reset();
    m_jobs->PopStatusDialog(
        QorLang[QStringLiteral("Testing Combinations of Joint Offsets and Encoder Directions...")]);
    // Cancel-on-stop is off: every job sees StopNow itself and returns after its present combination.
    m_jobs->RunJobsAndWaitTillComplete(0, Job::BelowNormal);

    bestScore = kNoScore;
    m_bestModel->Clear();
    evaluationCount = 0;
    // Read only after the jobs have finished, so no locking is needed. Going through them in order
    // keeps the earliest combination when scores are equal.
    for (quint64 j = 0; j < m_jobs->GetJobCount(); ++j) {
        auto& job = static_cast<JointDiscoveryJob&>(m_jobs->GetJob(j));
        if (job.bestScore < bestScore) {
            bestScore = job.bestScore;
            *m_bestModel = job.BestModel();
        }
        evaluationCount += job.evaluationCount;
    }
    elapsedTime = monitor.GetTimeInterval();
}

// ---- JointDiscoveryJob ----

JointDiscoveryJob::JointDiscoveryJob(const ManipulatorCalibration& calibration,
                                     const QorObArray<JointHypothesis>& hypotheses, int jointCount,
                                     int comparisonMode)
    : m_calibration(std::make_unique<ManipulatorCalibration>(calibration)), m_hypotheses(hypotheses),
      m_jointCount(jointCount), m_comparisonMode(comparisonMode), m_bestModel(std::make_unique<Manipulator>())
{
}

JointDiscoveryJob::~JointDiscoveryJob() = default;

void JointDiscoveryJob::SetCombinations(quint64 first, quint64 count)
{
    m_first = first;
    m_count = count;
}

std::vector<int> JointDiscoveryJob::GetCombination(quint64 index) const
{
    // The enumeration counts in base (number of hypotheses) with joint 1 as the most significant digit.
    std::vector<int> combination(size_t(m_jointCount), 0);
    const quint64 base = m_hypotheses.GetSize();
    // With base 8 and six joints, number 11 is 1 * 8 + 3 and gives the digits 0, 0, 0, 0, 1, 3.
    // Taking digits from the end puts the fastest one on the last joint.
    quint64 number = m_first + index;
    for (int l = m_jointCount - 1; l >= 0 && base > 0; --l) {
        combination[size_t(l)] = int(number % base);
        number /= base;
    }
    return combination;
}

double JointDiscoveryJob::Score(ManipulatorCalibration& calibration, int comparisonMode)
{
    // Must come first, as both the RMS and the computed points read below are results of this
    // evaluation.
    calibration.EvaluatePoses();
    if (comparisonMode == 0)
        return calibration.posRMS;
    VectorArray measured;
    VectorArray computed;
    for (quint64 i = 0; i < calibration.poses.GetSize(); ++i) {
        const ManipCalPose& pose = calibration.poses.Get(i);
        measured.Add(pose.MeasuredPoint);
        computed.Add(pose.ComputedPoint);
    }
    return JointDiscovery::ComparePosesToNominal(measured, computed);
}

void JointDiscoveryJob::run()
{
    const quint64 k = m_count;
    if (k == 0)
        return;
    // Limits progress messages to about a hundred per job: 26218 combinations give a step of 262
    // and a message at every 263rd.
    const quint64 step = std::max<quint64>(1, k / 100);
    for (quint64 i = 0; i < k && StopNow.load() == 0; ++i) {
        JointDiscovery::ApplyCombination(m_calibration->Model(), m_hypotheses, GetCombination(i));
        const double score = Score(*m_calibration, m_comparisonMode);
        if (score < bestScore) {
            bestScore = score;
            *m_bestModel = m_calibration->Model();
        }
        ++evaluationCount;
        if (evaluationCount % (step + 1) == 0)
            sendJobProgress(qint64(k), qint64(evaluationCount),
                            QorFormat(QStringLiteral("It %d, RMS %.3f"), evaluationCount, bestScore));
    }
}

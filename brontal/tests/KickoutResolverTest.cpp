#include "CalibrationTestSupport.h"

#include "brontal/KickoutResolver.h"
#include "brontal/Segment6DOF.h"
#include "brontal/SegmentDH.h"
#include "qorcore/foundation/JobAggregator.h"
#include "qorcore/foundation/MonitorDuration.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/StopNow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <set>

namespace {

// A robot with joint-zero and length errors in three links, a base and a tool, measured at 30 joint sets; the
// calibration solves the errors, the base and the tool position.
void BuildCalibration(ManipulatorCalibration& calibration, double noise = 0.0)
{
    Manipulator truth;
    truth.BuildDefault();
    truth.GetBase().SetNominalTransform(Transform(0.3, -0.2, 1.5, 1500.0, -250.0, 40.0));
    truth.GetTool().nominalValues.Translation = Vector(12.0, -7.0, 180.0);
    dh(truth, 2).offsetValues.Theta = 0.05;
    dh(truth, 2).offsetValues.A = 0.8;
    dh(truth, 3).offsetValues.Theta = -0.04;
    dh(truth, 4).offsetValues.D = 0.7;

    Manipulator& model = calibration.Model();
    model.BuildDefault();
    model.GetBase().SetNominalTransform(Transform(0.25, -0.1, 1.4, 1501.0, -251.0, 41.0));
    model.GetTool().nominalValues.Translation = Vector(10.0, -5.0, 178.0);
    dh(model, 2).customCalFlags.Theta = true;
    dh(model, 2).customCalFlags.A = true;
    dh(model, 3).customCalFlags.Theta = true;
    dh(model, 4).customCalFlags.D = true;
    calibration.robotCalMode = 3;
    calibration.baseCalMode = 1;
    calibration.toolCalMode = 2;
    calibration.showProgress = false;
    int index = 0;
    for (const GenVec& joints : spreadJointSets(30)) {
        // A measuring error that no calibration variable can take up, the same in every run.
        const double i = index;
        const Vector error(noise * std::sin(1.3 * i), noise * std::cos(0.7 * i), noise * std::sin(2.1 * i + 0.5));
        addPose(calibration, QString("P%1").arg(index++), joints, Vector(), measureOn(truth, joints, Vector()) + error);
    }
}

// The position RMS of the poses on that model, worked out here from the model's own kinematics.
double PositionRMS(const ManipulatorCalibration& calibration, const Manipulator& solved)
{
    Manipulator model = solved;
    double sum = 0.0;
    for (quint64 p = 0; p < calibration.poses.GetSize(); ++p) {
        const ManipCalPose& pose = calibration.poses.Get(p);
        const double length = (measureOn(model, pose.JointValues, pose.ToolPoint) - pose.MeasuredPoint).Length();
        sum += length * length;
    }
    return std::sqrt(sum / double(calibration.poses.GetSize()));
}

class KickoutTest : public ::testing::Test
{
protected:
    void TearDown() override { StopNow = 0; }
};

// Stands between the jobs of a search and their aggregator (it is put in place through the status dialog hook,
// as the program's status dialog would be): passes every notification on, and gives one cancel once every job has
// reported progress, so that each is inside its solving loop. A report that finds the cancel cleared means a
// solve inside a job lost it; the cancel is then given again so that the search still ends.
class CancelOnceAllReport : public Job::Callback
{
public:
    void Attach(JobAggregator& aggregator)
    {
        m_aggregator = &aggregator;
        m_jobs = aggregator.GetJobCount();
        for (quint64 j = 0; j < m_jobs; ++j)
            aggregator.GetJob(j).registerForJobCallbacks(this);
    }
    void jobStateChange(Job& job, Job::State state) override { m_aggregator->jobStateChange(job, state); }
    void jobProgress(Job& job, qint64, qint64, const QString&) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_cancelled) {
            if (StopNow.load() == 0) {
                cancelLost = true;
                StopNow = 1;
            }
            return;
        }
        m_reported.insert(&job);
        if (m_reported.size() == m_jobs) {
            m_cancelled = true;
            StopNow = 1;
        }
    }
    std::atomic<bool> cancelLost{ false };

private:
    JobAggregator* m_aggregator = nullptr;
    quint64 m_jobs = 0;
    std::mutex m_lock;
    std::set<Job*> m_reported;
    bool m_cancelled = false;
};

// One cancel, given while the jobs are solving, ends every job: no solve inside a job may clear it.
TEST_F(KickoutTest, OneCancelEndsEveryJobAndTheBestRunIsKept)
{
    KickoutResolver resolver;
    BuildCalibration(resolver.calibration);
    const double startTheta = dh(resolver.calibration.Model(), 2).offsetValues.Theta;
    resolver.jobCount = 3;

    CancelOnceAllReport relay;
    JobAggregator::SetStatusDialogOpener(
        [&relay](JobAggregator& aggregator, const QString&) { relay.Attach(aggregator); });
    const std::uint32_t before = MonitorDuration::TickCount();
    resolver.InitiateProcess();
    const std::uint32_t after = MonitorDuration::TickCount();
    JobAggregator::SetStatusDialogOpener({});

    EXPECT_FALSE(relay.cancelLost);
    EXPECT_EQ(StopNow.load(), 1);
    // Every job reported after its fourth run before the cancel was given.
    EXPECT_GE(resolver.runCount, 12u);
    EXPECT_LT(resolver.bestRMS, 1e-5);
    EXPECT_LE(resolver.bestRMS, resolver.averageRMS);
    EXPECT_LE(resolver.averageRMS, resolver.worstRMS);
    EXPECT_GE(resolver.elapsedTime, 0.0);
    EXPECT_LE(resolver.elapsedTime, (after - before) / 1000.0);

    // The kept model is the one that gave the best RMS.
    EXPECT_NEAR(PositionRMS(resolver.calibration, resolver.bestModel), resolver.bestRMS, 1e-9);
    EXPECT_NEAR(dh(resolver.bestModel, 2).offsetValues.Theta, 0.05, 1e-5);
    // The resolver's own calibration is not changed by the search.
    EXPECT_EQ(dh(resolver.calibration.Model(), 2).offsetValues.Theta, startTheta);
}

class ProgressRecorder : public Job::Callback
{
public:
    void jobProgress(Job&, qint64 total, qint64 done, const QString& text) override
    {
        totals.push_back(total);
        positions.push_back(done);
        texts.push_back(text);
        // Stop after the first report: the job ends with the run it is in.
        StopNow = 1;
    }
    std::vector<qint64> totals;
    std::vector<qint64> positions;
    std::vector<QString> texts;
};

TEST_F(KickoutTest, JobReportsEveryFourthRunAndStopsOnCancel)
{
    // With measuring errors the best fit keeps an RMS well above zero; with no perturbation every run starts
    // from zero offsets and ends at that same fit, so best, average and worst are all the RMS of that fit.
    ManipulatorCalibration calibration;
    BuildCalibration(calibration, 0.4);
    KickoutResolverJob job(calibration, 0.0, 0.0);
    ProgressRecorder recorder;
    job.registerForJobCallbacks(&recorder);
    StopNow = 0;
    job.run();

    ASSERT_EQ(job.runCount, 4u);
    ASSERT_EQ(recorder.texts.size(), 1u);
    EXPECT_EQ(recorder.totals[0], 100);
    EXPECT_EQ(recorder.positions[0], 4);
    const double rms = PositionRMS(calibration, job.BestModel());
    EXPECT_GT(rms, 0.1);
    EXPECT_EQ(recorder.texts[0], QorFormat(QStringLiteral("4, RMS: Best %.3f, Avg %.3f, Worst %.3f"), rms, rms, rms));
}

TEST_F(KickoutTest, ACancelBeforeTheJobStartsMeansNoRun)
{
    ManipulatorCalibration calibration;
    BuildCalibration(calibration);
    KickoutResolverJob job(calibration, 10.0, 5.0);
    StopNow = 1;
    job.run();
    EXPECT_EQ(job.runCount, 0u);
    EXPECT_EQ(job.bestRMS, 1000000.0);
    EXPECT_EQ(job.BestModel().GetSegmentCount(), 0);

    // A solve inside a job leaves a standing cancel alone, so the other jobs see it too.
    EXPECT_FALSE(job.Calibration().RunCalibration(false, false));
    EXPECT_EQ(StopNow.load(), 1);
}

} // namespace

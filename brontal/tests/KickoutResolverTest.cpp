#include "CalibrationTestSupport.h"

#include "brontal/KickoutResolver.h"
#include "brontal/Segment6DOF.h"
#include "brontal/SegmentDH.h"
#include "qorcore/foundation/JobAggregator.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/StopNow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

SegmentDH& dh(Manipulator& model, int link)
{
    return static_cast<SegmentDH&>(model.GetSegment(link));
}

// A robot with joint-zero and length errors in three links, a base and a tool, measured at 30 joint sets; the
// calibration solves the errors, the base and the tool position.
void BuildCalibration(ManipulatorCalibration& calibration)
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
    for (const GenVec& joints : spreadJointSets(30))
        addPose(calibration, QString("P%1").arg(index++), joints, Vector(), measureOn(truth, joints, Vector()));
}

class KickoutTest : public ::testing::Test
{
protected:
    void TearDown() override { StopNow = 0; }
};

// One cancel, given while the jobs are solving, ends every job: no solve inside a job may clear it.
TEST_F(KickoutTest, OneCancelEndsEveryJobAndTheBestRunIsKept)
{
    KickoutResolver resolver;
    BuildCalibration(resolver.calibration);
    const double startTheta = dh(resolver.calibration.Model(), 2).offsetValues.Theta;
    resolver.jobCount = 3;
    JobAggregator::AreAggregatorsActive();  // forget aggregators of earlier tests

    std::atomic<bool> done{ false };
    std::atomic<bool> cancelLost{ false };
    std::thread canceller([&] {
        using namespace std::chrono_literals;
        while (!done && JobAggregator::AreAggregatorsActive() == 0)
            std::this_thread::sleep_for(2ms);
        std::this_thread::sleep_for(300ms);
        StopNow = 1;
        for (int i = 0; i < 300 && !done; ++i)
            std::this_thread::sleep_for(50ms);
        // The jobs should have seen the cancel long ago; keep cancelling so that the test ends, and say so.
        while (!done) {
            cancelLost = true;
            StopNow = 1;
            std::this_thread::sleep_for(20ms);
        }
    });
    resolver.InitiateProcess();
    done = true;
    canceller.join();

    EXPECT_FALSE(cancelLost);
    EXPECT_EQ(StopNow.load(), 1);
    EXPECT_GT(resolver.runCount, 0u);
    EXPECT_LT(resolver.bestRMS, 1e-5);
    EXPECT_LE(resolver.bestRMS, resolver.averageRMS);
    EXPECT_LE(resolver.averageRMS, resolver.worstRMS);
    EXPECT_GT(resolver.elapsedTime, 0.25);

    // The kept model is the one that gave the best RMS.
    ManipulatorCalibration check(resolver.calibration);
    check.Model() = resolver.bestModel;
    check.EvaluatePoses();
    EXPECT_NEAR(check.posRMS, resolver.bestRMS, 1e-9);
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
    ManipulatorCalibration calibration;
    BuildCalibration(calibration);
    KickoutResolverJob job(calibration, 10.0, 5.0);
    ProgressRecorder recorder;
    job.registerForJobCallbacks(&recorder);
    StopNow = 0;
    job.run();

    ASSERT_EQ(job.runCount, 4u);
    ASSERT_EQ(recorder.texts.size(), 1u);
    EXPECT_EQ(recorder.totals[0], 100);
    EXPECT_EQ(recorder.positions[0], 4);
    EXPECT_EQ(recorder.texts[0], QorFormat(QStringLiteral("%d, RMS: Best %.3f, Avg %.3f, Worst %.3f"), 4,
                                           job.bestRMS, job.rmsSum / 4.0, job.worstRMS));
    EXPECT_LT(job.bestRMS, 1e-5);
    EXPECT_LE(job.bestRMS, job.worstRMS);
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

#include "CalibrationTestSupport.h"

#include "brontal/JointDiscovery.h"
#include "platform/Prompts.h"
#include "qorcore/foundation/JobAggregator.h"
#include "qorcore/foundation/StopNow.h"
#include "qorcore/math/VectorArray.h"

#include <gtest/gtest.h>

namespace {

JointHypothesis hypothesisOf(const Manipulator& model, int link)
{
    const JointVariable& joint = model.GetSegment(link).JointVar;
    return JointHypothesis(joint.shiftValue, joint.encoderIsMinus != 0);
}

bool same(const JointHypothesis& a, const JointHypothesis& b)
{
    return a.Offset == b.Offset && a.EncoderIsMinus == b.EncoderIsMinus;
}

// A robot whose joints 2 and 3 are not what the model says: joint 2's zero is off by `offset2`, joint 3's encoder
// counts the other way. Poses with three tool points each are measured on it.
class DiscoveryTest : public ::testing::Test
{
protected:
    void Build(double offset2, int jointSets)
    {
        calibration.showProgress = false;
        calibration.Model().BuildDefault();
        Manipulator truth(calibration.Model());
        truth.GetSegment(2).JointVar.ApplyJointDiscoveryHypothesis(JointHypothesis(offset2, false));
        truth.GetSegment(3).JointVar.ApplyJointDiscoveryHypothesis(JointHypothesis(0.0, true));
        const Vector tips[] = { { 50.0, 0.0, 100.0 }, { 0.0, 70.0, 120.0 }, { -40.0, -30.0, 60.0 } };
        int index = 0;
        for (const GenVec& joints : spreadJointSets(jointSets))
            for (const Vector& tip : tips)
                addPose(calibration, QString("P%1").arg(index++), joints, tip, measureOn(truth, joints, tip));
    }

    void TearDown() override { StopNow = 0; }

    ManipulatorCalibration calibration;
};

TEST(JointDiscoveryShapes, ComparePosesToNominal)
{
    VectorArray measured;
    VectorArray computed;
    EXPECT_EQ(JointDiscovery::ComparePosesToNominal(measured, computed), 0.0);

    for (const Vector& p : { Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 2, 0), Vector(3, 1, -2) })
        measured.Add(p);
    // A congruent set: moved and turned.
    const Transform moved(10.0, -35.0, 120.0, 500.0, -20.0, 7.0);
    for (qint64 i = 0; i < measured.GetSize(); ++i)
        computed.Add(moved * measured[i]);
    EXPECT_NEAR(JointDiscovery::ComparePosesToNominal(measured, computed), 0.0, 1e-12);

    // Distances from the first point differ by 1 and 0 and 0, over four points.
    computed[1] = computed[0] + (computed[1] - computed[0]) * 2.0;
    EXPECT_NEAR(JointDiscovery::ComparePosesToNominal(measured, computed), 0.25, 1e-12);

    computed.Add(Vector());
    EXPECT_EQ(JointDiscovery::ComparePosesToNominal(measured, computed), 1000000.0);
}

TEST(JointDiscoveryShapes, EightHypothesesInOrder)
{
    ManipulatorCalibration calibration;
    JointDiscovery discovery(calibration);
    ASSERT_EQ(discovery.hypotheses.GetSize(), 8u);
    const double offsets[] = { 0.0, 90.0, 180.0, -90.0 };
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(discovery.hypotheses.Get(i).Offset, offsets[i % 4]) << i;
        EXPECT_EQ(discovery.hypotheses.Get(i).EncoderIsMinus, i >= 4) << i;
    }
    EXPECT_EQ(discovery.bestScore, 1000000.0);
    EXPECT_EQ(discovery.comparisonMode, 1);
}

TEST(JointDiscoveryShapes, ALinkWithoutEncoderKeepsItsJoint)
{
    Manipulator model;
    model.BuildDefault();
    JointVariable& third = model.GetSegment(3).JointVar;
    third.useEncoder = 0;
    third.shiftValue = 7.0;
    QorObArray<JointHypothesis> hypotheses;
    hypotheses.Add(std::make_unique<JointHypothesis>(-90.0, true));

    JointDiscovery::ApplyCombination(model, hypotheses, std::vector<int>(6, 0));

    EXPECT_EQ(third.shiftValue, 7.0);
    EXPECT_EQ(third.encoderIsMinus, 0);
    for (int link : { 1, 2, 4, 5, 6 }) {
        EXPECT_EQ(model.GetSegment(link).JointVar.shiftValue, -90.0) << link;
        EXPECT_EQ(model.GetSegment(link).JointVar.encoderIsMinus, 1) << link;
    }
}

// Both calling-thread searches, over a short list of guesses so that they stay quick: the best model is the
// robot's, and its residuals vanish.
TEST_F(DiscoveryTest, CallingThreadSearchesFindTheOffsetAndTheEncoderSign)
{
    Build(90.0, 4);
    JointDiscovery discovery(calibration);
    discovery.hypotheses.DeleteAll();
    for (const JointHypothesis& h : { JointHypothesis(0.0, false), JointHypothesis(90.0, false),
                                      JointHypothesis(0.0, true) })
        discovery.hypotheses.AddCopy(h);

    using Search = void (JointDiscovery::*)();
    for (Search search : { &JointDiscovery::InvestigateCombinationsOfHypotheses,
                           &JointDiscovery::InvestigateCombinationsOfHypotheses2 }) {
        (discovery.*search)();
        EXPECT_EQ(discovery.scoreHistory.GetSize(), 729);
        EXPECT_EQ(discovery.evaluationCount, 729u);
        EXPECT_LT(discovery.bestScore, 1e-9);
        Manipulator& best = discovery.BestModel();
        EXPECT_TRUE(same(hypothesisOf(best, 2), JointHypothesis(90.0, false)));
        EXPECT_TRUE(same(hypothesisOf(best, 3), JointHypothesis(0.0, true)));
        for (int link : { 1, 4, 5, 6 })
            EXPECT_TRUE(same(hypothesisOf(best, link), JointHypothesis(0.0, false))) << link;
        // The calibration's own model is left at the last combination tried.
        for (int link = 1; link <= 6; ++link)
            EXPECT_TRUE(same(hypothesisOf(calibration.Model(), link), JointHypothesis(0.0, true))) << link;
    }
}

TEST_F(DiscoveryTest, ACancelGivenBeforeTheSearchEndsItAtOnce)
{
    Build(90.0, 2);
    auto* prompts = new ScriptedPrompts;
    auto previous = QorPrompts::Install(std::unique_ptr<QorPrompts>(prompts));
    JointDiscovery discovery(calibration);

    StopNow = 1;
    discovery.InvestigateCombinationsOfHypotheses();

    EXPECT_EQ(StopNow.load(), 1);
    EXPECT_EQ(discovery.scoreHistory.GetSize(), 0);
    ASSERT_EQ(prompts->shown().size(), 1u);
    EXPECT_EQ(prompts->shown()[0].text, "Search aborted.");
    QorPrompts::Install(std::move(previous));
}

// The full search over eight guesses per joint, spread over jobs and scored by shape. Joint 1 turns the whole
// point set and so cannot be told by shape; joints 4 to 6 have a twin (4 and 6 half a turn further, 5 reversed)
// that puts the flange in the same place.
TEST_F(DiscoveryTest, ThreadedSearchFindsTheOffsetAndTheEncoderSign)
{
    Build(-90.0, 3);
    JointDiscovery discovery(calibration);
    discovery.processorCount = 3;
    discovery.InvestigateCombinationsOfHypothesesInThreads();

    EXPECT_EQ(discovery.Jobs().GetJobCount(), 3u);
    EXPECT_EQ(discovery.evaluationCount, 262144u);
    EXPECT_LT(discovery.bestScore, 1e-9);
    Manipulator& best = discovery.BestModel();
    ASSERT_GT(best.GetSegmentCount(), 6);
    EXPECT_TRUE(same(hypothesisOf(best, 2), JointHypothesis(-90.0, false)));
    EXPECT_TRUE(same(hypothesisOf(best, 3), JointHypothesis(0.0, true)));
    const JointHypothesis wrist[] = { hypothesisOf(best, 4), hypothesisOf(best, 5), hypothesisOf(best, 6) };
    const bool asBuilt = same(wrist[0], { 0.0, false }) && same(wrist[1], { 0.0, false }) &&
                         same(wrist[2], { 0.0, false });
    const bool twin = same(wrist[0], { 180.0, false }) && same(wrist[1], { 0.0, true }) &&
                      same(wrist[2], { 180.0, false });
    EXPECT_TRUE(asBuilt || twin);
    // The calibration itself is not touched by the jobs.
    for (int link = 1; link <= 6; ++link)
        EXPECT_TRUE(same(hypothesisOf(calibration.Model(), link), JointHypothesis(0.0, false))) << link;
}

TEST_F(DiscoveryTest, ThreadedSharesAndEmptyCalibrations)
{
    ManipulatorCalibration empty;
    JointDiscovery idle(empty);
    idle.bestScore = 3.0;
    idle.InvestigateCombinationsOfHypothesesInThreads();
    EXPECT_EQ(idle.Jobs().GetJobCount(), 0u);
    EXPECT_EQ(idle.bestScore, 3.0);

    // 8^2 = 64 combinations over 5 jobs: the first takes the remainder as well.
    Build(0.0, 1);
    for (quint64 i = 0; i < calibration.poses.GetSize(); ++i)
        calibration.poses.Get(i).JointValues = jointVector({ 10.0, 20.0 });
    JointDiscovery discovery(calibration);
    discovery.processorCount = 5;
    discovery.InvestigateCombinationsOfHypothesesInThreads();
    EXPECT_EQ(discovery.evaluationCount, 64u);
    ASSERT_EQ(discovery.Jobs().GetJobCount(), 5u);
    const quint64 shares[] = { 16, 12, 12, 12, 12 };
    for (quint64 j = 0; j < 5; ++j) {
        auto& job = static_cast<JointDiscoveryJob&>(discovery.Jobs().GetJob(j));
        EXPECT_EQ(job.GetCombinationCount(), shares[j]) << j;
        EXPECT_EQ(job.evaluationCount, shares[j]) << j;
    }
    // The second job continues where the first one's share ends.
    EXPECT_EQ(static_cast<JointDiscoveryJob&>(discovery.Jobs().GetJob(1)).GetCombination(0),
              (std::vector<int>{ 2, 0 }));
}

TEST(JointDiscoveryJobShares, CombinationsFollowTheEnumeration)
{
    ManipulatorCalibration calibration;
    QorObArray<JointHypothesis> hypotheses;
    for (int i = 0; i < 8; ++i)
        hypotheses.Add(std::make_unique<JointHypothesis>(double(i), false));
    JointDiscoveryJob job(calibration, hypotheses, 3, 1);
    job.SetCombinations(16, 48);
    EXPECT_EQ(job.GetCombinationCount(), 48u);
    EXPECT_EQ(job.GetCombination(0), (std::vector<int>{ 0, 2, 0 }));
    EXPECT_EQ(job.GetCombination(9), (std::vector<int>{ 0, 3, 1 }));
    EXPECT_EQ(job.GetCombination(47), (std::vector<int>{ 0, 7, 7 }));
}

} // namespace

/*
 * Tests the kinematic wrapper through its plain value classes, using model files that the fixture
 * writes from the engine's default robot. Forward results are compared with known positions and
 * fed back to the inverse solver, which must return the joints. Other tests cover the failure
 * paths: no model, a goal out of reach, a bad file, a model with five joints and an archive that
 * promises more frames than it holds. In each of these the tests check what the caller's data or
 * the loaded model looks like afterwards.
 */
#include "velsin/QorSimpleKinematicWrapper.h"

#include "brontal/Manipulator.h"
#include "qorcore/math/Transform.h"

#include "AddressSpaceCap.h"
#include "ArchiveBytes.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Wrapper = QorSimpleKinematicWrapper;

// Takes at most six values, as the set has no room for more; joints not given stay at zero.
Wrapper::JointSet jointSet(std::initializer_list<double> values)
{
    Wrapper::JointSet set;
    int i = 0;
    for (double v : values)
        set[i++] = v;
    return set;
}

// The model files are written anew for each test into a temporary folder that is removed with the
// fixture.
class KinematicWrapper : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Manipulator model;
        model.BuildDefault();
        modelFile = dir.filePath("IRB.ManipKin");
        ASSERT_TRUE(model.SaveManipulator(modelFile));
        // The same robot with the wrist's last joint fixed: five joints.
        model.GetSegment(6).JointVar.useEncoder = 0;
        fiveJointFile = dir.filePath("five.ManipKin");
        ASSERT_TRUE(model.SaveManipulator(fiveJointFile));
    }

    QTemporaryDir dir;
    QString modelFile;
    QString fiveJointFile;
};

TEST_F(KinematicWrapper, WithoutAModelEveryCallFailsCleanly)
{
    Wrapper wrapper;
    Wrapper::Transformation tool;
    // Index 3 is the x translation; the 99 must be gone afterwards, which shows that the output is
    // reset to the identity even when nothing can be computed.
    tool.Matrix[3] = 99.0;
    wrapper.ForwardKinematics(jointSet({ 1, 2, 3, 4, 5, 6 }), tool);
    EXPECT_EQ(tool.Matrix[3], 0.0);
    EXPECT_EQ(tool.Matrix[0], 1.0);
    EXPECT_FALSE(wrapper.SetToolInFlange(Wrapper::Transformation()));
    // Sevens mark the caller's old values, so any write by the failed solver would show.
    Wrapper::JointSet result = jointSet({ 7, 7, 7, 7, 7, 7 });
    QString messages;
    EXPECT_FALSE(wrapper.InverseKinematics(Wrapper::JointSet(), tool, result, messages));
    EXPECT_FALSE(messages.isEmpty());
    EXPECT_EQ(result[0], 7.0);
    EXPECT_EQ(wrapper.GetKinematicFrames(true).GetSize(), 0);
    Wrapper::JointSet low, high;
    wrapper.GetJointLimits(low, high);
    // Limits can't be read without joints, so the zero from the default set remains.
    EXPECT_EQ(low[0], 0.0);
    QString error;
    EXPECT_FALSE(wrapper.LoadModel(dir.filePath("missing.ManipKin"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(KinematicWrapper, ForwardThenInverseReturnsTheJoints)
{
    Wrapper wrapper;
    ASSERT_TRUE(wrapper.LoadModel(modelFile));
    const Wrapper::JointSet q = jointSet({ 10, 20, 30, 40, 50, 60 });
    Wrapper::Transformation tool;
    wrapper.ForwardKinematics(q, tool);
    EXPECT_NEAR(tool.Matrix[3], 21.104849007601, 1e-8); // the default model's flange, worked out by hand
    EXPECT_NEAR(tool.Matrix[11], 2596.002177110657, 1e-8);

    Wrapper::JointSet result;
    QString messages;
    // Starts at the solution itself, so the joints must come back almost exactly.
    ASSERT_TRUE(wrapper.InverseKinematics(q, tool, result, messages)) << qPrintable(messages);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(result[i], q[i], 1e-6);

    // Every joint starts 4 degrees away, alternately above and below, so the solver has to
    // iterate; the tolerance is wider, as it stops once it is close enough.
    Wrapper::JointSet start = jointSet({ 14, 16, 34, 36, 54, 56 });
    ASSERT_TRUE(wrapper.InverseKinematics(start, tool, result, messages)) << qPrintable(messages);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(result[i], q[i], 1e-4);

    // Out of reach: the result stays, the messages explain.
    Wrapper::Transformation far = tool;
    // Only x is changed, to 5 m, and the rotation stays that of a pose the robot can reach, so
    // distance alone makes the goal fail.
    far.Matrix[3] = 5000.0;
    const Wrapper::JointSet before = result;
    EXPECT_FALSE(wrapper.InverseKinematics(q, far, result, messages));
    EXPECT_TRUE(messages.startsWith(QStringLiteral("No Inverse Kinematic Solution found.\r\n")));
    EXPECT_EQ(result[2], before[2]);
}

TEST_F(KinematicWrapper, FramesAndTheirAngles)
{
    Wrapper wrapper;
    ASSERT_TRUE(wrapper.LoadModel(modelFile));
    // The arguments are three angles and then x, y, z. A turn about z leaves the z axis where it
    // was, so the tool point still lies along the flange's own z.
    Wrapper::Transformation toolInFlange(Transform(0, 0, 90, 0, 0, 150));
    ASSERT_TRUE(wrapper.SetToolInFlange(toolInFlange));
    Wrapper::Transformation tool;
    wrapper.ForwardKinematics(Wrapper::JointSet(), tool);

    const Wrapper::KinematicFrames& frames = wrapper.GetKinematicFrames(false);
    // Base, six links and tool make eight, so index 7 is the tool.
    ASSERT_EQ(frames.GetSize(), 8);
    // At zero joints the flange's Z axis is (-0.9397, 0, -0.3420): the tool point lies 150 mm along it.
    const Wrapper::XYZABC pose = frames.GetXYZABC(7);
    // In numbers: x = 1578.112 - 140.954 = 1437.158 and z = 1751.075 - 51.303 = 1699.772.
    EXPECT_NEAR(pose.x, 1578.111972911807 - 150 * 0.939692620786, 1e-8);
    EXPECT_NEAR(pose.z, 1751.075107164103 - 150 * 0.342020143326, 1e-8);
    Vector t, r;
    Transform last;
    frames[7].GetTransform(last);
    last.GetTranslationRotation(t, r);
    EXPECT_DOUBLE_EQ(pose.a, r.z);
    EXPECT_DOUBLE_EQ(pose.b, r.y);
    EXPECT_DOUBLE_EQ(pose.c, r.x);
    EXPECT_EQ(tool.Matrix[3], frames[7].Matrix[3]);

    // The nearest indices outside the list, one on each side.
    for (qint64 index : { qint64(-1), qint64(8) }) {
        const Wrapper::XYZABC none = frames.GetXYZABC(index);
        EXPECT_EQ(none.x, 0.0);
        EXPECT_EQ(none.a, 0.0);
    }
    // This refills the list that frames refers to, so the part-frame values must be checked before
    // this call.
    const Wrapper::KinematicFrames& relative = wrapper.GetKinematicFrames(true);
    EXPECT_EQ(relative.GetSize(), 8);
    EXPECT_NEAR(relative[7].Matrix[11], 150.0, 1e-12); // the tool relative to the flange
}

TEST_F(KinematicWrapper, JointLimitsOfAFiveJointModel)
{
    Wrapper wrapper;
    ASSERT_TRUE(wrapper.LoadModel(fiveJointFile));
    // Six limits are passed to a model with five joints; the last pair has no joint to go to.
    wrapper.SetJointLimits(jointSet({ -10, -20, -30, -40, -50, -60 }), jointSet({ 10, 20, 30, 40, 50, 60 }));
    Wrapper::JointSet low = jointSet({ 1, 1, 1, 1, 1, 1 });
    Wrapper::JointSet high = jointSet({ 2, 2, 2, 2, 2, 2 });
    wrapper.GetJointLimits(low, high);
    EXPECT_EQ(low[4], -50.0);
    EXPECT_EQ(high[0], 10.0);
    EXPECT_EQ(low[5], 1.0); // no sixth joint: left as it was
    EXPECT_EQ(high[5], 2.0);

    QString message;
    // A value equal to its limit is allowed, as the 10 shows, and the 999 belongs to no joint of
    // this model.
    EXPECT_TRUE(wrapper.AreJointValuesWithinLimits(jointSet({ 10, 0, 0, 0, 0, 999 }), message));
    EXPECT_FALSE(wrapper.AreJointValuesWithinLimits(jointSet({ 11, 0, 0, 0, -51, 0 }), message));
    // Joint 1 is over by one degree and joint 5 under by one. Each name in the message is followed
    // by a space, hence the one at the end.
    EXPECT_EQ(message, QStringLiteral("Waist Pitch "));
}

TEST_F(KinematicWrapper, BadFileKeepsTheLoadedModel)
{
    Wrapper wrapper;
    ASSERT_TRUE(wrapper.LoadModel(modelFile));
    const QString bad = dir.filePath("bad.ManipKin");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\x01\x01garbage", 9));
    // Closed before loading, so that the bytes are in the file when the wrapper reads it.
    file.close();
    QString error;
    EXPECT_FALSE(wrapper.LoadModel(bad, &error));
    EXPECT_FALSE(error.isEmpty());
    Wrapper::Transformation tool;
    wrapper.ForwardKinematics(Wrapper::JointSet(), tool);
    // The x of the default model at zero joints, so the first model is still the one in use.
    EXPECT_NEAR(tool.Matrix[3], 1578.111972911807, 1e-8);
}

TEST(KinematicFramesStoredForm, ACountThatAPipeNeverDeliversEndsInEndOfFileWithoutTheMemory)
{
    // 2^21 frames declared (256 MiB of values), the sixteen values of one present.
    QByteArray bytes = TestBytes::Hex("ffff 00002000");
    // Indices 0, 5, 10 and 15 are the diagonal, so the one frame present is the identity.
    for (int i = 0; i < 16; ++i)
        bytes += TestBytes::Double(i % 5 == 0 ? 1.0 : 0.0);
    TestBytes::SequentialBytes pipe(bytes);
    CArchive ar(&pipe, CArchive::load);
    Wrapper::KinematicFrames frames;
    // 64 MiB is a quarter of what the declared frames would need, so reserving for all of them
    // fails with bad_alloc.
    AddressSpaceCap cap(quint64(64) << 20);
    try {
        frames.Serialize(ar);
        ADD_FAILURE() << "no exception";
    } catch (const CArchiveException& e) {
        // The first frame reads fully and the second finds no bytes, so the end of the data is
        // reported rather than a lack of memory.
        EXPECT_EQ(e.cause(), CArchiveException::endOfFile);
    } catch (const std::bad_alloc&) {
        ADD_FAILURE() << "storage was sized from the declared count";
    }
}

} // namespace

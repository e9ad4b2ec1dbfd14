/*
 * Checks the calibration solver against a robot whose errors are known, then its counting, pose
 * evaluation, storage, import and text helpers. The bench measures a true model at random joint
 * values and hands the solver a nominal model, so a run has to move the nominal offsets to the
 * true ones. RunCalibration uses the active poses and leaves its results in fields of the
 * calibration and its poses, where the tolerance check, the outlier removal and the stored form
 * pick them up. After a change to a pose, those results are stale until the next run.
 */
#include "CalibrationTestSupport.h"
#include "brontal/JointSet.h"
#include "brontal/ManipulatorCalibration.h"
#include "brontal/Segment6DOF.h"
#include "brontal/SegmentDH.h"

#include <QFile>
#include <QTemporaryDir>

#include "ArchiveBytes.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// A simulated robot: the default model with known errors, measured at random joint sets.
struct CalibrationBench
{
    Manipulator truth;
    ManipulatorCalibration cal;
    // The three angles come first and the translation after them, so this base is barely turned
    // but shifted by (1500, -250, 40).
    Transform trueBase{ 0.3, -0.2, 1.5, 1500.0, -250.0, 40.0 };
    // A shift without a rotation, because the bench frees only the three tool translations and
    // could not fit a turned tool.
    Vector trueTool{ 12.0, -7.0, 180.0 };

    explicit CalibrationBench(int poses, double noise = 0.0, unsigned seed = 7)
    {
        truth.BuildDefault();
        truth.GetBase().SetNominalTransform(trueBase);
        truth.GetTool().nominalValues.Translation = trueTool;
        // Link errors the chosen flags can tell apart: joint offsets and lengths.
        dh(truth, 2).offsetValues.Theta = 0.05;
        dh(truth, 2).offsetValues.A = 0.8;
        dh(truth, 3).offsetValues.Theta = -0.04;
        dh(truth, 3).offsetValues.A = -0.6;
        dh(truth, 4).offsetValues.D = 0.7;
        dh(truth, 4).offsetValues.Theta = 0.03;
        dh(truth, 5).offsetValues.Theta = -0.02;

        Manipulator& nominal = cal.Model();
        nominal.BuildDefault();
        // The nominal base and tool are close to the truth, as after a rough fit.
        nominal.GetBase().SetNominalTransform(Transform(0.25, -0.1, 1.4, 1501.0, -251.0, 41.0));
        nominal.GetTool().nominalValues.Translation = Vector(10.0, -5.0, 178.0);
        // Theta on four links, A on links 2 and 3 and D on link 4 make 4 + 2 + 1 = 7 free link
        // terms, exactly those that carry an error in the true model.
        for (int link : { 2, 3, 4, 5 }) {
            DHFlags& f = dh(nominal, link).customCalFlags;
            f.Theta = true;
            f.A = link == 2 || link == 3;
            f.D = link == 4;
        }
        // These modes free the flagged link terms, six base terms and three tool translations, 16
        // variables in all.
        cal.robotCalMode = 3;
        cal.baseCalMode = 1;
        cal.toolCalMode = 2;
        cal.showProgress = false;

        std::mt19937 random(seed);
        std::uniform_real_distribution<double> joint(-50.0, 50.0);
        // normal_distribution requires a standard deviation above zero, so 1.0 is passed when
        // there is no noise; nothing is drawn from it in that case.
        std::normal_distribution<double> error(0.0, noise > 0 ? noise : 1.0);
        for (int i = 0; i < poses; ++i) {
            auto pose = std::make_unique<ManipCalPose>();
            pose->Name = QStringLiteral("P%1").arg(i + 1);
            pose->JointValues.Create(6, 1);
            for (int j = 0; j < 6; ++j)
                pose->JointValues[j] = joint(random);
            truth.SetJointValues(pose->JointValues);
            truth.ForwardKinematics();
            // The zero vector is the tool's own origin, so the product is the tool point in part
            // coordinates.
            Vector measured = truth.ToolInPart * Vector();
            if (noise > 0) {
                // Three named draws fix the order x, y, z. As constructor arguments they could be
                // evaluated in any order, and the noise could differ from build to build.
                const double ex = error(random);
                const double ey = error(random);
                const double ez = error(random);
                measured += Vector(ex, ey, ez);
            }
            pose->MeasuredPoint = measured;
            cal.poses.Add(std::move(pose));
        }
    }
};

TEST(ManipulatorCalibration, NoiselessSolveRecoversEveryError)
{
    CalibrationBench bench(48);
    ManipulatorCalibration& cal = bench.cal;
    ASSERT_TRUE(cal.RunCalibration(false, false));
    EXPECT_EQ(cal.equationCount, 48 * 3);
    EXPECT_EQ(cal.variableCount, 7 + 6 + 3);
    EXPECT_LT(cal.posRMS, 1e-6);
    EXPECT_LT(cal.posMax, 1e-5);

    Manipulator& model = cal.Model();
    for (int link : { 2, 3, 4, 5 }) {
        const DHVector& got = dh(model, link).offsetValues;
        // Terms without a flag are compared as well: A of link 5, for example, is zero in the true
        // model and must still be zero after the fit.
        const DHVector& want = dh(bench.truth, link).offsetValues;
        EXPECT_NEAR(got.Theta, want.Theta, 1e-6) << "link " << link;
        EXPECT_NEAR(got.A, want.A, 1e-6) << "link " << link;
        EXPECT_NEAR(got.D, want.D, 1e-6) << "link " << link;
    }
    // Base and tool frames: nominal plus offset equals the truth.
    GenVec zero(6, 1);
    model.SetJointValues(zero);
    model.ForwardKinematics();
    bench.truth.SetJointValues(zero);
    bench.truth.ForwardKinematics();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(model.ToolInPart.m[r][c], bench.truth.ToolInPart.m[r][c], 1e-6) << r << "," << c;
    // The base is compared on its own too, since a base error and a tool error could cancel in the
    // product above.
    Vector t, rot, tt, trot;
    model.BaseInPart.GetTranslationRotation(t, rot);
    bench.truth.BaseInPart.GetTranslationRotation(tt, trot);
    EXPECT_LT((t - tt).Length(), 1e-6);
    EXPECT_LT((rot - trot).Length(), 1e-6);
}

} // namespace

namespace {

TEST(ManipulatorCalibration, NoisySolveLeavesResidualsNearTheNoiseAndRemovesTheOutlier)
{
    const double noise = 0.02;
    // 60 poses give 180 equations for 16 variables, so the usual least squares estimate of the RMS
    // is 0.02 * sqrt(3 * (1 - 16 / 180)), about 0.033. That lies well inside the limits of 0.01
    // and 0.069 below.
    CalibrationBench bench(60, noise, 11);
    ManipulatorCalibration& cal = bench.cal;
    ASSERT_TRUE(cal.RunCalibration(false, false));
    // Per-axis noise of 0.02 mm gives residual lengths of about 0.02 * sqrt(3), less what the fit absorbs.
    EXPECT_GT(cal.posRMS, 0.5 * noise);
    EXPECT_LT(cal.posRMS, 2.0 * noise * std::sqrt(3.0));
    for (int link : { 2, 3, 4, 5 })
        EXPECT_NEAR(dh(cal.Model(), link).offsetValues.Theta, dh(bench.truth, link).offsetValues.Theta, 0.01);

    // One pose moved by 2 mm: the acceptance test fails and the outlier removal takes out exactly that pose.
    cal.poses.Get(17).MeasuredPoint += Vector(0.0, 2.0, 0.0);
    // The maximum of 0.2 lies between the noise of 0.02 and the shift of 2 mm, so the moved pose
    // alone breaks it.
    cal.maxTolerance = 0.2;
    cal.avgTolerance = 0.1;
    // A new run has to come first, because the residuals and the worst pose name still describe
    // the points before the shift.
    ASSERT_TRUE(cal.RunCalibration(false, false));
    EXPECT_FALSE(cal.CheckTolerance());
    EXPECT_EQ(cal.worstPoseName, QStringLiteral("P18"));
    QString message;
    // The pose is switched off, not deleted, so it can still be found at index 17. The next run
    // leaves it out and has 59 * 3 = 177 equations.
    ASSERT_TRUE(cal.UnCheckWorstOutlier(message));
    EXPECT_TRUE(message.startsWith(QStringLiteral("Eliminated Outlier: P18   Error: "))) << message.toStdString();
    EXPECT_FALSE(cal.poses.Get(17).Active);
    ASSERT_TRUE(cal.RunCalibration(false, false));
    EXPECT_TRUE(cal.CheckTolerance());
    EXPECT_EQ(cal.equationCount, 59 * 3);
}

// Each robot mode reads its own set of flags: 1 the full, 2 the drift and 3 the custom flags,
// while 0 frees nothing. The robot, base and tool counts add up, as in case 3/1/2 with 7 + 6 + 3 =
// 16.
TEST(ManipulatorCalibration, ModesChooseTheRegisteredVariables)
{
    struct Case
    {
        int robot, base, tool, variables;
    };
    // The bench's custom flags give 7 link variables; every link also has one full-mode and one drift flag.
    const Case cases[] = {
        { 0, 0, 0, 0 },  { 0, 1, 0, 6 }, { 0, 0, 1, 6 }, { 0, 0, 2, 3 },
        { 3, 1, 2, 16 }, { 1, 0, 0, 6 }, { 2, 0, 0, 3 }, { 3, 0, 0, 7 },
    };
    for (const Case& c : cases) {
        CalibrationBench bench(12);
        ManipulatorCalibration& cal = bench.cal;
        for (int link = 1; link <= 6; ++link) {
            dh(cal.Model(), link).fullCalFlags.Theta = true;
            // The drift flag goes to links 1 to 3 only, which gives the 3 variables of robot mode
            // 2; Theta on six links gives the 6 of mode 1.
            dh(cal.Model(), link).driftCalFlags.A = link <= 3;
        }
        cal.robotCalMode = c.robot;
        cal.baseCalMode = c.base;
        cal.toolCalMode = c.tool;
        // The return value is not checked, since only the number of registered variables matters
        // here and case 0/0/0 has none.
        cal.RunCalibration(false, false);
        EXPECT_EQ(cal.variableCount, c.variables) << c.robot << "/" << c.base << "/" << c.tool;
    }
}

// A run that cannot solve must return false and leave the offsets and the base as they were, while
// the counts still tell what it was given.
TEST(ManipulatorCalibration, RunsThatCannotSolveReportFailure)
{
    CalibrationBench bench(12);
    ManipulatorCalibration& cal = bench.cal;
    const Transform before = cal.Model().GetBase().GetNominalTransform();
    for (quint64 i = 0; i < cal.poses.GetSize(); ++i)
        cal.poses.Get(i).Active = false;
    EXPECT_FALSE(cal.RunCalibration(false, false)); // no active pose
    EXPECT_EQ(cal.equationCount, 0);

    for (quint64 i = 0; i < 4; ++i)
        cal.poses.Get(i).Active = true; // 12 equations for 16 variables
    EXPECT_FALSE(cal.RunCalibration(false, false));
    EXPECT_EQ(cal.variableCount, 16);
    EXPECT_EQ(dh(cal.Model(), 2).offsetValues.Theta, 0.0);
    EXPECT_EQ(cal.Model().GetBase().GetNominalTransform().GetTranslation(), before.GetTranslation());
}

TEST(ManipulatorCalibration, EquationCountAndEvaluationShareForwardKinematics)
{
    CalibrationBench bench(3);
    ManipulatorCalibration& cal = bench.cal;
    // A measured orientation adds three equations to its pose: 3 * 3 + 3 = 12.
    cal.poses.Get(0).OrientationMeasured = true;
    EXPECT_EQ(cal.GetEquationCount(), 12);
    // With zero weight the orientation equations are left out altogether, not kept as rows of
    // zeros, so 9 remain.
    cal.orientationWeight = 0.0;
    EXPECT_EQ(cal.GetEquationCount(), 9);

    // Same joints, the second with its own load of 2 kg: it is recomputed with that load, the third with the
    // model's again.
    cal.poses.Get(1).JointValues = cal.poses.Get(0).JointValues;
    cal.poses.Get(2).JointValues = cal.poses.Get(0).JointValues;
    cal.poses.Get(1).OwnToolLoadUsed = true;
    cal.poses.Get(1).OwnToolLoad->Mass = 2.0;
    cal.poses.Get(1).OwnToolLoad->CG = Vector(0, 0, 100);
    // A load acts through the flexibility of the links; with all of it zero the second pose would
    // come out like the first.
    for (int link = 1; link <= 6; ++link)
        dh(cal.Model(), link).offsetValues.Flexibility = Vector(0.001, 0.001, 0.001);
    cal.EvaluatePoses();
    EXPECT_NE(cal.poses.Get(1).ComputedPoint, cal.poses.Get(0).ComputedPoint);
    // Equal joint values alone must not let a pose take over a result computed with another load,
    // so the third pose has to match the first again.
    EXPECT_EQ(cal.poses.Get(2).ComputedPoint, cal.poses.Get(0).ComputedPoint);
    EXPECT_EQ(cal.Model().ToolLoad.Mass, 0.0);
}

TEST(ManipulatorCalibration, RangeOfMotionAndCoverage)
{
    ManipulatorCalibration cal;
    GenVec range(2, 1);
    range[0] = 42;
    cal.GetRangeOfMotion(range);
    EXPECT_EQ(range[0], 42); // no poses: unchanged
    // The range is the largest minus the smallest value over the poses, -10 - (-30) = 20 for the
    // first joint and 0 for the second.
    for (double j1 : { -30.0, -10.0, -25.0 }) {
        auto pose = std::make_unique<ManipCalPose>();
        pose->JointValues.Create(2, 1);
        pose->JointValues[0] = j1;
        pose->JointValues[1] = 5;
        cal.poses.Add(std::move(pose));
    }
    cal.GetRangeOfMotion(range);
    EXPECT_EQ(range[0], 20.0);
    EXPECT_EQ(range[1], 0.0);

    GenVec candidate(2, 1), weights(2, 1);
    EXPECT_EQ(cal.EvaluatePoseCoverage(candidate, weights), 360.0);
    weights[0] = 1;
    // The result is the distance to the nearest pose: -12 is 18, 2 and 13 away from the three, so
    // 2. The second joint differs by 5 but has no weight.
    candidate[0] = -12;
    EXPECT_EQ(cal.EvaluatePoseCoverage(candidate, weights), 2.0);
}

TEST(ManipCalPose, StoredFormRoundTripsAndVersionZeroKeepsTheDefaultLoad)
{
    ManipCalPose pose;
    pose.Name = QStringLiteral("T1");
    pose.Active = false;
    pose.JointValues.Create(2, 1);
    pose.JointValues[1] = 3.5;
    pose.MeasuredPoint = Vector(1, 2, 3);
    pose.OwnToolLoadUsed = true;
    pose.OwnToolLoad->Mass = 4;
    pose.PositionResidual = Vector(0.1, 0.2, 0.3);
    const QByteArray bytes = TestBytes::StoreObject(pose);
    // Version 1, the name, active, orientation measured, grouped, own load used, then the members.
    const QByteArray head = QByteArray::fromHex("01 FFFEFF02 54003100 00 00 00 01");
    EXPECT_EQ(bytes.left(head.size()).toHex(' '), head.toHex(' '));

    ManipCalPose back;
    EXPECT_TRUE(TestBytes::LoadObject(bytes, back));
    EXPECT_EQ(back.Name, pose.Name);
    EXPECT_FALSE(back.Active);
    EXPECT_EQ(back.JointValues, pose.JointValues);
    EXPECT_EQ(back.MeasuredPoint, pose.MeasuredPoint);
    EXPECT_EQ(back.PositionResidual, pose.PositionResidual);
    EXPECT_EQ(back.OwnToolLoad->Mass, 4.0);
    // Storing the loaded pose again must give the same bytes, which also covers stored fields
    // without a check of their own.
    EXPECT_EQ(TestBytes::StoreObject(back), bytes);

    // Version 0 has no own load: the byte and the load's form are absent.
    ManipulatorDeflection load;
    // This load is stored in as many bytes as the one inside the pose: a version byte and four
    // doubles, 33 in all.
    load.Mass = 4;
    QByteArray old = bytes;
    old[0] = 0;
    // The head is 13 bytes long with the own-load flag last, and the load follows directly. So 1 +
    // 33 = 34 bytes are cut out from offset 12 on.
    old.remove(head.size() - 1, 1 + TestBytes::StoreObject(load).size());
    ManipCalPose fromOld;
    EXPECT_TRUE(TestBytes::LoadObject(old, fromOld));
    EXPECT_FALSE(fromOld.OwnToolLoadUsed);
    EXPECT_EQ(fromOld.OwnToolLoad->Mass, 0.0);
    EXPECT_EQ(fromOld.PositionResidual, pose.PositionResidual);

    // Copies do not share the load.
    ManipCalPose copy(pose);
    // OwnToolLoad is reached through a pointer, so copying just the pointer would change the mass
    // in the first pose too.
    copy.OwnToolLoad->Mass = 9;
    EXPECT_EQ(pose.OwnToolLoad->Mass, 4.0);
}

TEST(ManipulatorCalibration, StoredFormOfAFreshCalibration)
{
    ManipulatorCalibration cal;
    const QByteArray bytes = TestBytes::StoreObject(cal);
    const QByteArray head = QByteArray::fromHex("01"                         // version
                                                "01000000 01000000 02000000" // robot, base, tool modes
                                                "FFFEFF00 FFFEFF00"          // name, second name
                                                "01000000"                   // maximum outlier count
                                                "9A9999999999B93F"           // orientation weight 0.1
                                                "00 00 00" // stored robot valid, copy to nominals, reserved
                                                "0000000000000000 0000000000000000 0000000000000000"
                                                "0000000000000000 0000000000000000 0000000000000000"
                                                "FFFEFF00"          // worst pose name
                                                "00000000 00000000" // equations, variables
                                                "0000000000000000 0000000000000000 0000000000000000"
                                                "01 01"      // show progress, build offset table
                                                "00000000"); // pose count
    ASSERT_GE(bytes.size(), head.size());
    EXPECT_EQ(bytes.left(head.size()).toHex(' '), head.toHex(' '));
    // The members follow in their own stored forms.
    GenVec range;
    VectorNamedArray nominals;
    Transform pointInTool;
    OptimizationParameters parameters;
    // A fresh calibration holds its parameters scaled by 25.4, so the plain object needs the same
    // scaling before its bytes can match.
    parameters.Scale(25.4);
    Manipulator model;
    const QByteArray tail = TestBytes::StoreObject(range) + TestBytes::StoreObject(nominals)
                            + TestBytes::StoreObject(pointInTool) + TestBytes::StoreObject(parameters)
                            + TestBytes::StoreObject(model) + TestBytes::StoreObject(model);
    EXPECT_EQ(bytes.mid(head.size()).toHex(' '), tail.toHex(' '));

    // Version 0 reads with the build-offset-table flag on.
    QByteArray old = bytes;
    old[0] = 0;
    // The last four bytes of the head are the pose count, so the build-offset-table flag is the
    // fifth byte from its end.
    old.remove(head.size() - 5, 1);
    ManipulatorCalibration fromOld;
    // Switched off beforehand, so that only the load can turn it on.
    fromOld.buildOffsetTable = false;
    EXPECT_TRUE(TestBytes::LoadObject(old, fromOld));
    EXPECT_TRUE(fromOld.buildOffsetTable);
}

TEST(ManipulatorCalibration, StoredCalibrationKeepsPosesResultsAndModel)
{
    CalibrationBench bench(10);
    ManipulatorCalibration& cal = bench.cal;
    cal.RunCalibration(false, false);
    cal.name = QStringLiteral("Cell 4");
    // Saves the model inside the calibration and marks it valid. RestoreRobot depends on this and
    // returns false for the fresh calibration below, which never stored one.
    cal.StoreRobot();
    ManipulatorCalibration back;
    EXPECT_TRUE(TestBytes::LoadObject(TestBytes::StoreObject(cal), back));
    EXPECT_EQ(back.name, cal.name);
    EXPECT_EQ(back.poses.GetSize(), 10u);
    EXPECT_EQ(back.posRMS, cal.posRMS);
    EXPECT_TRUE(back.storedRobotValid);
    EXPECT_EQ(dh(back.Model(), 2).offsetValues.Theta, dh(cal.Model(), 2).offsetValues.Theta);
    EXPECT_EQ(TestBytes::StoreObject(back), TestBytes::StoreObject(cal));

    ManipulatorCalibration copy;
    copy = cal;
    EXPECT_EQ(TestBytes::StoreObject(copy), TestBytes::StoreObject(cal));
    EXPECT_TRUE(copy.RestoreRobot());
    ManipulatorCalibration fresh;
    EXPECT_FALSE(fresh.RestoreRobot());
}

TEST(ManipulatorCalibration, NominalPointListWithANullElementIsRefused)
{
    // A fresh calibration's stored form up to its nominal points, then the point list with one slot holding the
    // null tag (version 0, count 1, tag 0000), then the remaining members as stored.
    ManipulatorCalibration fresh;
    const QByteArray stored = TestBytes::StoreObject(fresh);
    const QByteArray emptyList = QByteArray::fromHex("00 0000");
    Transform pointInTool;
    OptimizationParameters parameters;
    parameters.Scale(25.4);
    Manipulator model;
    const QByteArray members = TestBytes::StoreObject(pointInTool) + TestBytes::StoreObject(parameters)
                               + TestBytes::StoreObject(model) + TestBytes::StoreObject(model);
    const qsizetype headAndRange = stored.size() - members.size() - emptyList.size();
    // Makes sure that the cut lands on the point list; otherwise the bytes put in below would
    // damage something else.
    ASSERT_EQ(stored.mid(headAndRange, emptyList.size()), emptyList);
    // The bytes around the list stay intact, so the load fails at the null element and not because
    // the data runs out.
    const QByteArray damaged = stored.left(headAndRange) + QByteArray::fromHex("00 0100 0000") + members;

    ManipulatorCalibration back;
    try {
        TestBytes::LoadDamaged(damaged, [&](CArchive& ar) { back.Serialize(ar); });
        ADD_FAILURE() << "the null point was accepted";
        return; // copying would now reach the null
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.cause(), CArchiveException::badClass);
    }
    // Copying uses every point: nothing the failed load left may be a gap.
    ManipulatorCalibration copy(back);
    EXPECT_EQ(copy.nominalPoints.GetSize(), back.nominalPoints.GetSize());
}

TEST(ManipulatorCalibration, ImportOfPointAndJointFiles)
{
    QTemporaryDir dir;
    // The file is closed when f goes out of scope, so its text is written out before an import
    // opens it.
    auto write = [&](const char* name, const char* text) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return f.fileName();
    };
    const QString points =
        write("points.csv", "// reference points\r\nA,1,2,3\r\nB,4\r\nC,1,x,3\r\n\r\nD,0.5,0.5,0.5\r\n");
    const QString joints =
        write("joints.csv", "A,1,2,3,4,5,6,7,8,9,10,11,12\r\nD,10,20,30,40,50,60\r\nZ,1,1,1,1,1,1\r\n");

    ManipulatorCalibration cal;
    VectorNamedArray read;
    ASSERT_TRUE(cal.LoadPosValues(read, points));
    ASSERT_EQ(read.GetSize(), 3); // C is skipped
    EXPECT_EQ(read.FindIndex(QStringLiteral("C")), -1);
    EXPECT_EQ(Vector(read[1]), Vector(0, 0, 0)); // B: a name and fewer than three numbers
    QorObArray<JointSet> sets;
    ASSERT_TRUE(cal.LoadJointValues(sets, joints));
    ASSERT_EQ(sets.GetSize(), 3u);
    // The row has twelve numbers: the ninth is kept in Values, although Count is 6.
    EXPECT_EQ(sets.Get(0).Values[8], 9.0);
    EXPECT_EQ(sets.Get(0).Count, 6);

    cal.Model().BuildDefault();
    // A pose is made for a name found in both files: A and D match, while B has no joint values
    // and Z no point.
    ASSERT_TRUE(cal.LoadQorDataFiles(joints, points));
    ASSERT_EQ(cal.poses.GetSize(), 2u); // Z has no point
    // The import multiplies points by 25.4, so 0.5 becomes 12.7.
    EXPECT_EQ(cal.poses.Get(1).MeasuredPoint, Vector(12.7, 12.7, 12.7));
    EXPECT_EQ(cal.name, QStringLiteral("Qor Data Import"));
    EXPECT_EQ(cal.Model().ToolLoad.Mass, 1.0);

    // A failed import leaves the poses as they were.
    EXPECT_FALSE(cal.LoadQorDataFiles(dir.filePath(QStringLiteral("missing.csv")), points));
    EXPECT_EQ(cal.poses.GetSize(), 2u);

    // The nominal named a matches pose A in spite of the case. Pose D has no nominal and is
    // removed, hence one set and one removed.
    cal.nominalPoints.Add(QStringLiteral("a"), Vector(7, 7, 7));
    QString message;
    cal.PushNominalsIntoPoses(message);
    EXPECT_EQ(message, QStringLiteral("Set 1 pose nominals.  Removed 1 poses."));
    EXPECT_EQ(cal.poses.Get(0).MeasuredPoint, Vector(7, 7, 7));
}

TEST(ManipulatorCalibration, ToleranceOutliersAndTexts)
{
    ManipulatorCalibration cal;
    // A fresh calibration has a maximum of zero and passes, but even 1e-9 is over its default
    // tolerance.
    EXPECT_TRUE(cal.CheckTolerance());
    cal.posMax = 1e-9;
    EXPECT_FALSE(cal.CheckTolerance());
    QString message;
    EXPECT_FALSE(cal.UnCheckWorstOutlier(message));
    cal.poses.Add(std::make_unique<ManipCalPose>());
    EXPECT_FALSE(cal.UnCheckWorstOutlier(message)); // zero residuals are never chosen
    EXPECT_TRUE(cal.poses.Get(0).Active);

    cal.posRMS = 0.0125;
    cal.equationCount = 30;
    cal.variableCount = 12;
    cal.robustness = 0.5;
    QString text;
    // Lengths are printed with three decimals and robustness with six, so 0.0125 appears as 0.013.
    // The uneven blanks are part of the expected text.
    cal.GetResultsString(text);
    EXPECT_EQ(text, QStringLiteral(
                        "RMS: 0.013, AVG: 0.000, MAX:0.000,  Equations: 30, Variables: 12,  Robustness: 0.500000"));
    EXPECT_EQ(ManipulatorCalibration::GetToolCalModeString(2), QStringLiteral("XYZ Only"));
    EXPECT_EQ(ManipulatorCalibration::GetBaseCalModeString(2), QStringLiteral("unknown"));
    EXPECT_EQ(ManipulatorCalibration::GetRobotCalModeString(3), QStringLiteral("Custom"));
}

TEST(ManipulatorCalibration, FindPoseFindsTheFirstPoseOfThatNameIgnoringCaseAndBlanks)
{
    ManipulatorCalibration cal;
    // The second and fourth names are equal once case and blanks are ignored, so the search for
    // POINT7 must stop at index 1 and not go on to 3.
    for (const char* name : { "Alpha", "Point 7", "Beta", "point7" }) {
        auto pose = std::make_unique<ManipCalPose>();
        pose->Name = QString::fromLatin1(name);
        cal.poses.Add(std::move(pose));
    }
    int index = -1;
    EXPECT_TRUE(cal.FindPose(QStringLiteral("POINT7"), index));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(cal.FindPose(QStringLiteral("Alpha"), index));
    EXPECT_EQ(index, 0);
    // Reset because the index still holds 0 from the last hit, which would blur what a miss leaves
    // behind.
    index = -1;
    EXPECT_FALSE(cal.FindPose(QStringLiteral("Gamma"), index));
    EXPECT_EQ(index, -1);
}

} // namespace

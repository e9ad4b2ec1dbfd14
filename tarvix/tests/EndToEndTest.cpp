// A whole calibration over real loopback sockets: the application with its main dialog's logic, the simulated
// measuring host (a robot with known errors) and a simulated ABB, FANUC or KUKA controller (30 poses, the solve,
// the refined frames and a refined target). The calibrated model must match the true robot away from the measured
// poses, the archive and the context must read back, and the true robot must reach the refined target - also when one
// pose is an outlier, when the host restarts or the controller reconnects in the middle.
#include "TarvixTestSupport.h"

#include "brontal/SegmentDH.h"
#include "brontal/SixDOFVector.h"
#include "platform/CArchive.h"
#include "testsupport/EndToEndRig.h"
#include "tools/fanucsim/FanucController.h"
#include "tools/kukasim/KukaSession.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>

namespace {

using namespace EndToEnd;

struct Variant
{
    const char* name;
    Options options;
    const char* rejectedPose; // the pose the outlier loop must drop, or null
};

void PrintTo(const Variant& variant, std::ostream* os)
{
    *os << variant.name;
}

// The simulated KUKA controller, which connects to the KUKA component listening on the robot port.
void UseKuka(Options& o)
{
    o.robotType = RobInterface::Kuka;
    o.controller = [](QSettings&, quint16 robotPort) -> std::unique_ptr<controllersim::ControllerSession> {
        return std::make_unique<kukasim::KukaSession>("127.0.0.1", robotPort);
    };
}

Options Make(void (*tweak)(Options&))
{
    Options o;
    tweak(o);
    return o;
}

// The simulated FANUC controller listens; the application's link component connects to the robot the profile
// names, as after a user picked it in the robot list.
void UseFanuc(Options& o)
{
    o.robotType = RobInterface::Fanuc;
    o.controller = [](QSettings& profile, quint16) -> std::unique_ptr<controllersim::ControllerSession> {
        auto controller = std::make_unique<fanucsim::FanucController>();
        if (!controller->Listen("127.0.0.1", 0))
            return nullptr;
        profile.setValue(QStringLiteral("Robot Path"), QStringLiteral("127.0.0.1:%1").arg(controller->Port()));
        profile.setValue(QStringLiteral("Robot Name"), QStringLiteral("fanucsim"));
        return controller;
    };
}

const Variant kVariants[] = {
    { "Plain", Make([](Options&) {}), nullptr },
    { "OneOutlier", Make([](Options& o) {
          o.outlierPose = 12;
          o.outlierMm = 3.0;
          o.maxOutliers = 2;
          o.avgTolerance = 0.01;
          o.maxTolerance = 0.02;
      }),
      "calPose12" },
    { "HostRestartsMidway", Make([](Options& o) { o.hostRestartAfterPose = 15; }), nullptr },
    { "ControllerReconnectsMidway", Make([](Options& o) { o.controllerDropAfterPose = 10; }), nullptr },
    { "Fanuc", Make(UseFanuc), nullptr },
    { "FanucControllerDropsMidway", Make([](Options& o) {
          UseFanuc(o);
          o.controllerDropAfterPose = 10;
      }),
      nullptr },
    { "Kuka", Make(UseKuka), nullptr },
    { "KukaControllerReconnectsMidway", Make([](Options& o) {
          UseKuka(o);
          o.controllerDropAfterPose = 10;
      }),
      nullptr },
};

std::string Failures(const Outcome& outcome)
{
    std::string text;
    for (const std::string& f : outcome.failures)
        text += f + "\n";
    return text;
}

// The tool point of the true robot at these joints, in its base frame.
Vector TrueToolInBase(const TrueRobot& truth, const GenVec& joints)
{
    Manipulator robot;
    robot = truth.GetTrue();
    robot.SetJointValues(joints);
    robot.ForwardKinematics();
    return robot.ToolInBase.GetTranslation();
}

Vector Translation(const Reply& frame)
{
    return Vector(frame.pose[0], frame.pose[1], frame.pose[2]);
}

// The newest solve archive of the calibration, read back.
bool ReadArchive(const QString& folder, ZKCalibration& cal, QString& name)
{
    QStringList archives =
        QDir(folder).entryList({ QStringLiteral("CAL_*_ID-%1-*.rcal").arg(kCalId) }, QDir::Files, QDir::Name);
    if (archives.isEmpty())
        return false;
    name = archives.last();
    QFile file(folder + name);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    CArchive ar(&file, CArchive::load, file.fileName());
    cal.Serialize(ar);
    return true;
}

class EndToEndCalibration : public ::testing::TestWithParam<Variant>
{
protected:
    DefaultCalGuard m_defaultGuard;
};

TEST_P(EndToEndCalibration, FindsTheTrueRobotAndHandsBackFramesAndATargetItReaches)
{
    const Variant& variant = GetParam();
    Rig rig;
    std::string why;
    ASSERT_TRUE(rig.Start(variant.options, why)) << why;
    const Outcome outcome = rig.Run();
    ASSERT_TRUE(outcome.finished && outcome.failures.empty()) << Failures(outcome);
    EXPECT_EQ(outcome.measured, 30);
    EXPECT_EQ(outcome.solve.status, 1);
    EXPECT_LT(outcome.solve.value1, 0.001) << "RMS of the solve (mm)";
    if (variant.options.hostRestartAfterPose >= 0) {
        EXPECT_EQ(rig.HostRestartCount(), 1);
    }

    // The target: the true robot at the joints Tarvix worked out reaches it.
    const Vector target(outcome.targetPose[0], outcome.targetPose[1], outcome.targetPose[2]);
    EXPECT_LT((TrueToolInBase(rig.Truth(), controllersim::ToGenVec(outcome.target.joints)) - target).Length(), 0.05);

    // The refined tool frame is the true tool (its translation: points say nothing of its orientation).
    const Vector trueTool = rig.Truth().GetTrue().GetTool().nominalValues.Translation
                            + rig.Truth().GetTrue().GetTool().offsetValues.Translation;
    const Vector tool = Translation(outcome.toolFrame);
    EXPECT_LT((tool - trueTool).Length(), 0.05) << tool.x << " " << tool.y << " " << tool.z;

    // The refined base frame is the true robot's, in the controller's sense (the inverse of the base link).
    SixDOFVector trueBaseLink = rig.Truth().GetTrue().GetBase().nominalValues;
    trueBaseLink += rig.Truth().GetTrue().GetBase().offsetValues;
    Transform trueBase;
    trueBaseLink.ComputeTransform(trueBase);
    trueBase.Invert(&trueBase);
    const Vector base = Translation(outcome.baseFrame);
    EXPECT_LT((base - trueBase.GetTranslation()).Length(), 0.05) << base.x << " " << base.y << " " << base.z;

    // The refined TCP frame at the probe joints is where the instrument sees the true robot's tool.
    GenVec probe(6, 1);
    for (int i = 0; i < 6; ++i)
        probe[i] = outcome.probeJoints[std::size_t(i)];
    Transform trueTcp;
    ASSERT_TRUE(rig.Truth().TrueToolInPart(probe, trueTcp));
    const Vector tcp = Translation(outcome.tcpFrame);
    EXPECT_LT((tcp - trueTcp.GetTranslation()).Length(), 0.05) << "TCP frame " << tcp.x << " " << tcp.y << " " << tcp.z;

    rig.Exit();

    // Away from the measured poses, the context's calibrated model and the archive's are the true robot.
    const std::vector<GenVec> away = controllersim::SpreadJoints(rig.Model(), 50, 4242);
    ZKCalDataMap context;
    QString reason;
    ASSERT_TRUE(TarvixSetup::ReadContext(rig.App().ContextFile(), context, &reason)) << reason.toStdString();
    ZKCalibration* saved = nullptr;
    ASSERT_TRUE(context.GetCalData(kCalId, saved));
    EXPECT_TRUE(saved->IsValid());
    EXPECT_LT(TarvixSetup::ComparePoints(saved->Model(), rig.Truth().GetTrue(), away).max, 0.01);
    EXPECT_GT(TarvixSetup::ComparePoints(rig.Model(), rig.Truth().GetTrue(), away).max, 1.0)
        << "the errors must matter, or the check above says nothing";

    ZKCalibration archived;
    QString archiveName;
    ASSERT_TRUE(ReadArchive(rig.DataFolder(), archived, archiveName));
    EXPECT_EQ(archived.poses.GetSize(), 30u) << archiveName.toStdString();
    EXPECT_LT(TarvixSetup::ComparePoints(archived.Model(), rig.Truth().GetTrue(), away).max, 0.01);

    for (quint64 i = 0; i < saved->poses.GetSize(); ++i) {
        const ManipCalPose& pose = saved->poses.Get(i);
        const bool rejected = variant.rejectedPose && pose.Name == QLatin1String(variant.rejectedPose);
        EXPECT_EQ(pose.Active, !rejected) << pose.Name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, EndToEndCalibration, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<Variant>& param) { return std::string(param.param.name); });

// Without a host ("ZK_SIM") the application measures the nominal TCP the controller reports, each coordinate within
// 0.05 mm.
TEST(EndToEndSimulatedInstrument, PosesArePointsNearTheReportedTcp)
{
    DefaultCalGuard defaultGuard;
    Rig rig;
    Options options;
    options.simulatedInstrument = true;
    std::string why;
    ASSERT_TRUE(rig.Start(options, why)) << why;
    const Outcome outcome = rig.Run();
    ASSERT_TRUE(outcome.finished && outcome.failures.empty()) << Failures(outcome);
    EXPECT_EQ(outcome.measured, 30);
    EXPECT_EQ(outcome.solve.status, 1);
    rig.Exit();

    ZKCalDataMap context;
    ASSERT_TRUE(TarvixSetup::ReadContext(rig.App().ContextFile(), context));
    ZKCalibration* saved = nullptr;
    ASSERT_TRUE(context.GetCalData(kCalId, saved));
    ASSERT_EQ(saved->poses.GetSize(), 30u);
    Manipulator nominal;
    nominal = rig.Model();
    nominal.GetTool().nominalValues.Translation = Vector(0, 0, kToolZ);
    const std::vector<GenVec> joints = rig.PoseJoints();
    for (quint64 i = 0; i < saved->poses.GetSize(); ++i) {
        const ManipCalPose& pose = saved->poses.Get(i);
        EXPECT_EQ(pose.Name, QStringLiteral("Point_%1").arg(i + 1));
        nominal.SetJointValues(joints[i]);
        nominal.ForwardKinematics();
        const Vector off = pose.MeasuredPoint - nominal.ToolInBase.GetTranslation();
        EXPECT_LE(std::max({ std::abs(off.x), std::abs(off.y), std::abs(off.z) }), 0.05) << i;
    }
}

} // namespace

// The robot interface against a real calibration map: connecting and the settings files, and the calibration
// services the drivers call, each checked against values worked out from the model.
#include "RobotInterfaceTestSupport.h"

#include "ArchiveBytes.h"
#include "TestFiles.h"

#include "brontal/SegmentDH.h"
#include "brontal/SixDOFVector.h"
#include "qorcore/link/messages/ZKMeasurementResult.h"
#include "qorcore/math/GenVec.h"
#include "tarvix/Robot.h"
#include "tarvix/ZKInstrument.h"
#include "tarvix/ZKToolData.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using TestBytes::Hex;

namespace {

void ExpectNear(const Vector& actual, const Vector& expected, double tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// ---- Connecting and the settings file of each robot type ----

using RobInterfaceConnect = RobInterfaceFixture;

TEST_F(RobInterfaceConnect, SimulationConnectsWritesItsSettingsOnDisconnectAndReadsThemBack)
{
    const QString file = dataFolder() + QStringLiteral("ZKRobotInterface_Simulation.bin");
    ri->SetRobType(RobInterface::Simulation);
    QStringList info;
    ASSERT_TRUE(ri->ConnectRobot(info, false));
    EXPECT_EQ(info, QStringList({ "Simulation Mode" }));
    EXPECT_EQ(ri->GetSettingsFileName(), QStringLiteral("ZKRobotInterface_Simulation.bin"));
    // First connect: no file yet, the defaults message; the file comes with the disconnect.
    auto shown = m_prompts.prompts().shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Program defaults restored and settings file created."));
    EXPECT_EQ(shown[0].type, unsigned(Prompt::MB_OK | Prompt::MB_ICONINFORMATION));
    EXPECT_FALSE(QFile::exists(file));

    ri->DisconnectRobot();
    // The driver's version byte 2, then the interface's version byte 0.
    EXPECT_EQ(TestFiles::ReadAll(file), Hex("02 00"));

    m_prompts.prompts().clear();
    info.clear();
    ASSERT_TRUE(ri->ConnectRobot(info, false));
    EXPECT_TRUE(m_prompts.prompts().shown().empty());
    EXPECT_EQ(quitRequests, 0);
}

TEST_F(RobInterfaceConnect, EachTypeWritesTheDriversVersionBytesThenItsOwn)
{
    struct Case
    {
        int type;
        const char* file;
        const char* bytes;
    };
    const Case cases[] = {
        { RobInterface::Simulation, "ZKRobotInterface_Simulation.bin", "02 00" },
        { RobInterface::Abb, "ZKRobotInterface_ABB.bin", "02 00 00" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_TRUE(ri->SetRobotTypeAndEstablish(c.type));
        EXPECT_EQ(ri->GetSettingsFileName(), QString::fromLatin1(c.file));
        ri->SaveSettings();
        EXPECT_EQ(TestFiles::ReadAll(dataFolder() + QString::fromLatin1(c.file)), Hex(c.bytes));
    }
    EXPECT_TRUE(m_prompts.prompts().shown().empty());
}

TEST_F(RobInterfaceConnect, ASettingsFileThatEndsEarlyIsMovedAsideAndTheProgramAskedToQuit)
{
    const QString file = dataFolder() + QStringLiteral("ZKRobotInterface_ABB.bin");
    ASSERT_TRUE(TestFiles::WriteAll(file, Hex("02 00")));
    ASSERT_TRUE(TestFiles::WriteAll(dataFolder() + QStringLiteral("ZKRobotInterface_ABB1.bin"), "taken"));
    ASSERT_TRUE(ri->SetRobotTypeAndEstablish(RobInterface::Abb));
    ri->LoadSettings();

    // The first name no file has yet.
    const QString renamed = dataFolder() + QStringLiteral("ZKRobotInterface_ABB2.bin");
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(TestFiles::ReadAll(renamed), Hex("02 00"));
    auto shown = m_prompts.prompts().shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Settings file not compatible with this version.  File renamed to:\n")
                                 + renamed
                                 + QStringLiteral("\nWhen you restart the program, default settings will be "
                                                  "restored."));
    EXPECT_EQ(shown[0].type, unsigned(Prompt::MB_OK | Prompt::MB_ICONERROR));
    EXPECT_EQ(quitRequests, 1);

    // Next time the file is missing: the defaults, and the disconnect writes it anew.
    m_prompts.prompts().clear();
    ri->LoadSettings();
    shown = m_prompts.prompts().shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Program defaults restored and settings file created."));
    ri->DisconnectRobot();
    EXPECT_EQ(TestFiles::ReadAll(file), Hex("02 00 00"));
    EXPECT_EQ(quitRequests, 1);
}

TEST_F(RobInterfaceConnect, OutOfRangeTypesBecomeSimulation)
{
    EXPECT_TRUE(ri->SetRobotTypeAndEstablish(7));
    EXPECT_EQ(ri->GetRobType(), int(RobInterface::Simulation));
    ASSERT_NE(ri->GetRobot(), nullptr);
}

TEST_F(RobInterfaceConnect, AConnectDispatchedWhileAnotherIsRunningIsRefusedAndTheDriverSurvives)
{
    ASSERT_TRUE(ri->SetRobotTypeAndEstablish(RobInterface::Simulation));
    const Robot* before = ri->GetRobot();
    int nestedConnect = -1;
    int nestedEstablish = -1;
    // The selection runs inside the connect, as a driver's connect wait does: events dispatched there (a menu
    // command, the reconnect timer) reach the robot interface again.
    ri->SetRobotSelection([&](int& type, bool& reset) {
        if (nestedConnect < 0) {
            QStringList nestedInfo;
            nestedConnect = ri->ConnectRobot(nestedInfo, true) ? 1 : 0;
            nestedEstablish = ri->SetRobotTypeAndEstablish(RobInterface::Simulation) ? 1 : 0;
            EXPECT_EQ(ri->GetRobot(), before);
        }
        type = RobInterface::Simulation;
        reset = false;
        return true;
    });
    QStringList info;
    EXPECT_TRUE(ri->ConnectRobot(info, true));
    EXPECT_EQ(nestedConnect, 0);
    EXPECT_EQ(nestedEstablish, 0);
    EXPECT_FALSE(ri->IsConnecting());
    EXPECT_EQ(countLogLines(QStringLiteral("a robot connect is already in progress")), 1);

    // A cancelled selection ends the connect and keeps the driver.
    const Robot* current = ri->GetRobot();
    ri->SetRobotSelection([](int&, bool&) { return false; });
    EXPECT_FALSE(ri->ConnectRobot(info, true));
    EXPECT_EQ(ri->GetRobot(), current);
}

// ---- Calibration services ----

class RobInterfaceCalServices : public RobInterfaceFixture
{
protected:
    void SetUp() override
    {
        RobInterfaceFixture::SetUp();
        ASSERT_TRUE(ri->SetRobotTypeAndEstablish(RobInterface::Simulation));
    }

    // Declares tool 3 of the active calibration: frame (x, y, z) = (5, -4, 150), A 10, B 20, C 30; 2.5 kg.
    void DeclareTool()
    {
        ASSERT_TRUE(ri->AddToolData(kCalId, 3, 5, -4, 150, 10, 20, 30, 2.5, 1, 2, 60, 0.1, 0.2, 0.3));
    }
};

TEST_F(RobInterfaceCalServices, ToolDataTakesTheControllerFrameAsCBAAndAnswersTheToolFrame)
{
    EXPECT_FALSE(ri->AddToolData(kCalId + 1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    DeclareTool();

    ZKToolData stored;
    ASSERT_TRUE(active().m_toolDataMap.GetToolData(3, stored));
    EXPECT_EQ(stored.m_toolNo, 3);
    EXPECT_EQ(stored.m_mass, 2.5);
    EXPECT_TRUE(stored.m_cm == Vector(1, 2, 60));
    EXPECT_TRUE(stored.m_j == Vector(0.1, 0.2, 0.3));
    EXPECT_EQ(stored.m_pToolSegment->Name, QStringLiteral("[ Tool 3 ]"));
    // A about z, B about y, C about x: the transform's (Rx, Ry, Rz) are (C, B, A).
    ExpectNear(stored.m_transform.GetRotation(), Vector(30, 20, 10), 1e-9);
    ExpectNear(stored.m_transform.GetTranslation(), Vector(5, -4, 150), 1e-12);

    ZKToolData td;
    SixDOFVector v;
    ASSERT_TRUE(ri->GetToolFrame(kCalId, 3, td, v));
    EXPECT_TRUE(v.Translation == Vector(5, -4, 150));
    EXPECT_TRUE(v.Rotation == Vector(30, 20, 10));
    EXPECT_EQ(td.m_mass, 2.5);
    EXPECT_FALSE(ri->GetToolFrame(kCalId + 1, 3, td, v));

    // A tool never declared: the model's tool link answers, nominal plus offset.
    model().GetTool().nominalValues.Translation = Vector(0, 0, 100);
    model().GetTool().offsetValues.Translation = Vector(1, 0, 0.5);
    ZKToolData none;
    ASSERT_TRUE(ri->GetToolFrame(kCalId, 9, none, v));
    EXPECT_TRUE(v.Translation == Vector(1, 0, 100.5));
}

TEST_F(RobInterfaceCalServices, SolveReadsTheModeWordAndKeepsTheInverseOfTheBaseFrame)
{
    active().m_valid = true;
    // 0x0100 without tool data: tool mode 1 only, nothing zeroed, the tool untouched.
    model().GetTool().nominalValues.Translation = Vector(0, 0, 77);
    model().GetBase().offsetValues.Translation = Vector(0.5, 0, 0);
    ri->SolveCalibration(99, 0x0100, 1000, 200, 300, 10, 20, 30);
    EXPECT_EQ(active().baseCalMode, 0);
    EXPECT_EQ(active().robotCalMode, 0);
    EXPECT_EQ(active().toolCalMode, 1);
    EXPECT_TRUE(model().GetTool().nominalValues.Translation == Vector(0, 0, 77));
    EXPECT_TRUE(model().GetBase().offsetValues.Translation == Vector(0.5, 0, 0));
    Transform given(30, 20, 10, 1000, 200, 300);
    Transform inverse;
    given.Invert(&inverse);
    ExpectNear(model().GetBase().nominalValues.Translation, inverse.GetTranslation(), 1e-9);
    ExpectNear(model().GetBase().nominalValues.Rotation, inverse.GetRotation(), 1e-9);

    // 0x0211 with the calibration's tool declared: the tool's frame and load go onto the model.
    DeclareTool();
    active().m_toolId = 3;
    model().GetTool().offsetValues.Translation = Vector(1, 1, 1);
    model().GetBase().offsetValues.Zero();
    ri->SolveCalibration(kCalId, 0x0211, 1000, 200, 300, 10, 20, 30);
    EXPECT_EQ(active().baseCalMode, 1);
    EXPECT_EQ(active().robotCalMode, 1);
    EXPECT_EQ(active().toolCalMode, 2);
    ExpectNear(model().GetTool().nominalValues.Translation, Vector(5, -4, 150), 1e-9);
    ExpectNear(model().GetTool().nominalValues.Rotation, Vector(30, 20, 10), 1e-9);
    EXPECT_TRUE(model().GetTool().offsetValues.Translation == Vector());
    EXPECT_EQ(model().ToolLoad.Mass, 2.5);
    EXPECT_TRUE(model().ToolLoad.CG == Vector(1, 2, 60));

    // With zero base offsets the base frame comes back as the controller gave it.
    SixDOFVector base;
    ASSERT_TRUE(ri->GetBaseFrame(kCalId, base));
    ExpectNear(base.Translation, Vector(1000, 200, 300), 1e-9);
    ExpectNear(base.Rotation, Vector(30, 20, 10), 1e-9);
    EXPECT_EQ(services.solveStarts, 2);
}

TEST_F(RobInterfaceCalServices, TheZeroingBitsOfTheModeWordZeroTheirOffsets)
{
    struct Case
    {
        int mode;
        bool base, arm, tool;
    };
    const Case cases[] = {
        { 0x0000, false, false, false }, { 0x1000, true, false, false }, { 0x2000, false, true, false },
        { 0x4000, false, false, true },  { 0x5000, true, false, true },  { 0x8000, true, true, true },
        { 0x9000, true, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        model().GetBase().offsetValues.Rotation = Vector(0.1, 0, 0);
        auto& elbow = static_cast<SegmentDH&>(model().GetSegment(3));
        elbow.offsetValues.Theta = 0.2;
        model().GetTool().offsetValues.Translation = Vector(0, 0, 0.3);
        ri->SolveCalibration(kCalId, c.mode | 0x0011, 0, 0, 0, 0, 0, 0);
        EXPECT_EQ(model().GetBase().offsetValues.Rotation == Vector(), c.base);
        EXPECT_EQ(elbow.offsetValues.Theta == 0.0, c.arm);
        EXPECT_EQ(model().GetTool().offsetValues.Translation == Vector(), c.tool);
    }
}

TEST_F(RobInterfaceCalServices, AModeWordOutsideTheKnownModesIsRefusedAsAFailedSolve)
{
    for (int mode : { -1, 0x0002, 0x0040, 0x0300, 0x10011 }) {
        SCOPED_TRACE(mode);
        services.ClearRecords();
        model().GetBase().nominalValues.Translation = Vector(7, 8, 9);
        active().robotCalMode = 1;
        ri->SolveCalibration(kCalId, mode, 1000, 0, 0, 0, 0, 0);
        EXPECT_TRUE(model().GetBase().nominalValues.Translation == Vector(7, 8, 9));
        EXPECT_EQ(active().robotCalMode, 1);
        const auto messages = deliveredPosts();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].first, ManipulatorCalibration::MANIPULATOR_CALIBRATION_DONE);
        EXPECT_EQ(messages[0].second, 0u);
    }
}

TEST_F(RobInterfaceCalServices, SelectingChecksTheMapAndValidity)
{
    auto other = std::make_unique<ZKCalibration>();
    other->m_calibrationId = 8;
    other->Model().BuildDefault();
    map().AddCalData(std::move(other));

    EXPECT_TRUE(ri->SelectCalibration(kCalId, true));
    EXPECT_FALSE(ri->SelectCalibration(12, false));
    EXPECT_EQ(countLogLines(QStringLiteral("RobInterface::SelectCalibration: Calibration[12] is not available")), 1);
    EXPECT_FALSE(ri->SelectCalibration(-1, false)); // must not alias 65535
    EXPECT_EQ(active().m_calibrationId, kCalId);

    // The other calibration is not valid: selectable, but not where validity is required.
    EXPECT_FALSE(ri->SelectCalibration(8, true));
    EXPECT_EQ(countLogLines(QStringLiteral("RobInterface::SelectCalibration: Calibration[8] is not valid")), 1);
    EXPECT_EQ(active().m_calibrationId, 8);
    EXPECT_TRUE(ri->SelectCalibration(8, false));
}

TEST_F(RobInterfaceCalServices, DeflectionDataNeedsNoValidCalibrationTheRefinedTcpFrameDoes)
{
    DeclareTool();
    active().m_valid = false;
    Vector t, r;
    int polarity = -1;
    EXPECT_FALSE(ri->GetRefinedTcpFrame(kCalId, 3, 10, -20, 30, 0, 45, 0, t, r, polarity));
    ASSERT_TRUE(ri->GetDeflectionData(kCalId, 3, 10, -20, 30, 0, 45, 0, t, r, polarity));

    // The answer is the model's ToolInPart at those joints with tool 3 installed.
    Manipulator expected(model());
    expected.GetTool().nominalValues.Translation = Vector(5, -4, 150);
    expected.GetTool().nominalValues.Rotation = Vector(30, 20, 10);
    GenVec joints(6, 1);
    const double q[6] = { 10, -20, 30, 0, 45, 0 };
    for (int i = 0; i < 6; ++i)
        joints[i] = q[i];
    expected.SetJointValues(joints);
    expected.ForwardKinematics();
    ExpectNear(t, expected.ToolInPart.GetTranslation(), 1e-9);
    ExpectNear(r, expected.ToolInPart.GetRotation(), 1e-9);
    EXPECT_GE(polarity, 0);

    active().m_valid = true;
    Vector t2, r2;
    ASSERT_TRUE(ri->GetRefinedTcpFrame(kCalId, 3, 10, -20, 30, 0, 45, 0, t2, r2, polarity));
    EXPECT_TRUE(t2 == t);
}

TEST_F(RobInterfaceCalServices, RefineTargetPointFindsTheJointsOfAReachableTargetAndReportsEachFailure)
{
    DeclareTool();
    GenVec start(6, 1);
    int polarity = 0;
    EXPECT_EQ(ri->RefineTargetPoint(kCalId + 1, 3, 0, 0, 0, 0, 0, 0, start, polarity), RobInterface::kNotAvailable);
    EXPECT_EQ(ri->RefineTargetPoint(kCalId, 7, 0, 0, 0, 0, 0, 0, start, polarity), RobInterface::kToolNotFound);

    // The target: where the tool is at q*, in the base frame, as the controller writes it (A = Rz, C = Rx).
    const double q[6] = { 20, -10, 15, 30, 40, -25 };
    Manipulator truth(model());
    truth.GetTool().nominalValues.Translation = Vector(5, -4, 150);
    truth.GetTool().nominalValues.Rotation = Vector(30, 20, 10);
    GenVec qStar(6, 1);
    for (int i = 0; i < 6; ++i) {
        qStar[i] = q[i];
        start[i] = q[i] + 5.0;
    }
    truth.SetJointValues(qStar);
    truth.ForwardKinematics();
    const Vector p = truth.ToolInBase.GetTranslation();
    const Vector a = truth.ToolInBase.GetRotation();
    ASSERT_EQ(ri->RefineTargetPoint(kCalId, 3, p.x, p.y, p.z, a.z, a.y, a.x, start, polarity), RobInterface::kSuccess);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(start[i], q[i], 1e-3) << i;

    GenVec unchanged(start);
    EXPECT_EQ(ri->RefineTargetPoint(kCalId, 3, 1e6, 0, 0, 0, 0, 0, start, polarity), RobInterface::kNoSolution);
    EXPECT_TRUE(start == unchanged);
    EXPECT_EQ(countLogLines(QStringLiteral("OnRefineTargetPoint: Invalid kinematic solution")), 1);
}

TEST_F(RobInterfaceCalServices, JointRangesGoToTheVariableLinksInChainOrder)
{
    // The shoulder (link 2) and the roll (link 4) have no joint here.
    model().GetSegment(2).JointVar.useEncoder = 0;
    model().GetSegment(4).JointVar.useEncoder = 0;
    ri->SetJointRanges(-1, 1, -2, 2, -3, 3, -4, 4, -5, 5, -6, 6, -7, 7);
    const int variable[] = { 1, 3, 5, 6 };
    for (int n = 0; n < 4; ++n) {
        const JointVariable& joint = model().GetSegment(variable[n]).JointVar;
        EXPECT_EQ(joint.encoderLimitMin, -(n + 1.0)) << variable[n];
        EXPECT_EQ(joint.encoderLimitMax, n + 1.0) << variable[n];
    }
    for (int skipped : { 2, 4 }) {
        EXPECT_EQ(model().GetSegment(skipped).JointVar.encoderLimitMin, -180.0);
        EXPECT_EQ(model().GetSegment(skipped).JointVar.encoderLimitMax, 180.0);
    }
}

TEST_F(RobInterfaceCalServices, JointRangesWithANonFiniteOrInvertedPairAreRefusedAndLeaveEveryLimitAsItWas)
{
    // The default model has six variable joints, links 1 to 6.
    std::vector<std::pair<double, double>> before;
    const auto limits = [&] {
        std::vector<std::pair<double, double>> now;
        for (int i = 1; i <= 6; ++i)
            now.emplace_back(model().GetSegment(i).JointVar.encoderLimitMin,
                             model().GetSegment(i).JointVar.encoderLimitMax);
        return now;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        int pair; // 0-based: which of the seven pairs is spoilt
        double minimum;
        double maximum;
    };
    // The spoilt pair comes after good ones, so a half-applied message shows too.
    const Case refused[] = {
        { "NaN minimum", 2, nan, 30 },           { "NaN maximum", 0, -10, nan },
        { "infinite maximum", 5, -60, inf },     { "infinite minimum", 3, -inf, 40 },
        { "minimum above maximum", 4, 50, -50 },
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        before = limits();
        double pairs[7][2] = { { -10, 10 }, { -20, 20 }, { -30, 30 }, { -40, 40 }, { -50, 50 }, { -60, 60 }, { 0, 0 } };
        pairs[c.pair][0] = c.minimum;
        pairs[c.pair][1] = c.maximum;
        EXPECT_FALSE(ri->SetJointRanges(pairs[0][0], pairs[0][1], pairs[1][0], pairs[1][1], pairs[2][0], pairs[2][1],
                                        pairs[3][0], pairs[3][1], pairs[4][0], pairs[4][1], pairs[5][0], pairs[5][1],
                                        pairs[6][0], pairs[6][1]));
        EXPECT_EQ(limits(), before);
    }

    // A joint held at one value is a range; a pair no variable joint takes (the seventh here) is not judged.
    EXPECT_TRUE(ri->SetJointRanges(-1, 1, 2, 2, -3, 3, -4, 4, -5, 5, -6, 6, nan, -inf));
    const std::vector<std::pair<double, double>> taken = { { -1, 1 }, { 2, 2 },  { -3, 3 },
                                                           { -4, 4 }, { -5, 5 }, { -6, 6 } };
    EXPECT_EQ(limits(), taken);
}

TEST_F(RobInterfaceCalServices, MomentPolarityHasABitPerJointSetWhereGravityTurnsItPositively)
{
    DeclareTool();
    Vector t, r;
    int plain = 0;
    ASSERT_TRUE(ri->GetDeflectionData(kCalId, 3, 0, 0, -20, 0, 40, 0, t, r, plain));
    // The shoulder (joint 2, bit 1) stands at 110 degrees nominal: gravity turns it even at joint value 0.
    Vector shoulder;
    model().GetSegment(2).GetMomentInSegment(shoulder);
    ASSERT_GT(std::abs(shoulder.z), 1e-6);
    EXPECT_EQ((plain >> 1) & 1, shoulder.z > 0.0 ? 1 : 0);

    // Reversing the encoder of a joint at value 0 leaves the geometry and the moments as they were and flips the
    // sense in which that joint's moment is reported: only its bit changes.
    model().GetSegment(2).JointVar.encoderIsMinus = 1;
    int flipped = 0;
    ASSERT_TRUE(ri->GetDeflectionData(kCalId, 3, 0, 0, -20, 0, 40, 0, t, r, flipped));
    EXPECT_EQ(flipped ^ plain, 1 << 1);
    EXPECT_EQ(countLogLines(QStringLiteral("Moment polarity: %1").arg(flipped)), 1);
}

TEST_F(RobInterfaceCalServices, ASuccessfulSolveFilesTheSolvedToolUnderTheCalibrationsTool)
{
    DeclareTool();
    active().m_toolId = 3;
    Segment6DOF& tool = model().GetTool();
    tool.nominalValues.Translation = Vector(5, -4, 150);
    tool.nominalValues.Rotation = Vector(30, 20, 10);
    tool.offsetValues.Translation = Vector(0.5, 0.25, -1);
    tool.offsetValues.Rotation = Vector(0.1, 0, 0);

    ri->SolutionComplete(false); // a failed solve keeps the declared tool
    ZKToolData td;
    ASSERT_TRUE(active().m_toolDataMap.GetToolData(3, td));
    EXPECT_TRUE(td.m_pToolSegment->offsetValues.Translation == Vector());

    ri->SolutionComplete(true);
    ASSERT_TRUE(active().m_toolDataMap.GetToolData(3, td));
    EXPECT_EQ(td.m_toolNo, 3);
    EXPECT_EQ(td.m_mass, 2.5); // the load stays as declared
    ExpectNear(td.m_transform.GetTranslation(), Vector(5.5, -3.75, 149), 1e-9);
    ExpectNear(td.m_transform.GetRotation(), Vector(30.1, 20, 10), 1e-9);
    EXPECT_TRUE(td.m_pToolSegment->offsetValues.Translation == Vector(0.5, 0.25, -1));
}

TEST_F(RobInterfaceCalServices, TheContextIsSavedAfterEachPoseAndEachSolve)
{
    // The calibration as the last save would have written it.
    int poses = -1;
    Vector offset;
    services.onSave = [&] {
        poses = int(active().poses.GetSize());
        offset = model().GetTool().offsetValues.Translation;
    };
    ri->OpenCalibration(kCalId);
    for (int point = 1; point <= 2; ++point) {
        SCOPED_TRACE(point);
        // No host: the request stays pending, and the host's result answers it.
        ASSERT_FALSE(ri->RequestMeasurement(kCalId, 3, point, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 1));
        ZKRequestMeasurement request;
        request.m_calibrationId = kCalId;
        request.m_toolId = 3;
        request.m_poseIndex = point;
        ZKMeasurementResult result(request);
        result.m_valid = true;
        result.m_pointName = QStringLiteral("Point_%1").arg(point);
        ri->GetInstrument().OnZKMeasurementResult(result);
        // What the main window does with the posted result.
        poses = -1;
        ri->CalibrationMeasurementComplete(true);
        EXPECT_EQ(poses, point);
    }
    // A failed measurement added no pose and saves nothing.
    const int saves = services.saves;
    ri->CalibrationMeasurementComplete(false);
    EXPECT_EQ(services.saves, saves);

    model().GetTool().offsetValues.Translation = Vector(0.5, 0.25, -1);
    ri->SolutionComplete(false);
    EXPECT_EQ(services.saves, saves + 1);
    EXPECT_TRUE(offset == Vector(0.5, 0.25, -1));
}

TEST_F(RobInterfaceCalServices, AMeasurementIsRequestedOnlyForTheActiveCalibration)
{
    // No host: the request cannot go out, but it is kept to be sent at the host's log-on.
    EXPECT_FALSE(ri->RequestMeasurement(kCalId + 1, 3, 1, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 0));
    EXPECT_FALSE(ri->GetInstrument().IsRequestPending());
    EXPECT_EQ(countLogLines(QStringLiteral("is not the active calibration")), 1);
    EXPECT_FALSE(ri->RequestMeasurement(kCalId, 3, 1, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 0));
    EXPECT_TRUE(ri->GetInstrument().IsRequestPending());
    EXPECT_TRUE(ri->IsMeasurementPending());
    // Open, close, clear, connect and disconnect all drop it.
    ri->ClearCalibration(kCalId);
    EXPECT_FALSE(ri->GetInstrument().IsRequestPending());
    EXPECT_FALSE(ri->IsMeasurementPending());
}

} // namespace

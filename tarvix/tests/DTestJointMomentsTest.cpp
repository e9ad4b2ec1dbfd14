// The joint moments test: what it asks the robot interface, the TCP line, the moment rows taken from the moving
// joints of the active model, the polarity bits, the engine's own numbers through a real robot interface, and
// typed values that are not numbers.
#include "AbbRobotTestSupport.h"
#include "RobotInterfaceTestSupport.h"

#include "qorcore/ui/QorDDXFunctions.h"
#include "qorcore/ui/QorDataExchange.h"
#include "tarvix/DTestJointMoments.h"
#include "tarvix/ZKCalibration.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <cmath>
#include <memory>

// Named so that its helpers cannot meet another test file's in a unity batch.
namespace joint_moments_test {

QString Text(const QWidget& dialog, int controlId)
{
    QWidget* control = QorDataExchange::FindControl(dialog, controlId);
    return control ? QorDataExchange::ControlText(*control) : QStringLiteral("<no control %1>").arg(controlId);
}

void Type(QWidget& dialog, int controlId, const QString& text)
{
    QWidget* control = QorDataExchange::FindControl(dialog, controlId);
    ASSERT_NE(control, nullptr) << controlId;
    QorDataExchange::SetControlText(*control, text);
}

QStringList Row(const QWidget& dialog, int row)
{
    QStringList texts;
    for (int c = 0; c < 3; ++c)
        texts << Text(dialog, DTestJointMoments::MomentControlId(row, c));
    return texts;
}

QStringList Polarities(const QWidget& dialog)
{
    QStringList texts;
    for (int i = 0; i < DTestJointMoments::kAxes; ++i)
        texts << Text(dialog, DTestJointMoments::IDC_POLARITY0 + i);
    return texts;
}

// The robot interface answers from its script; the model is the test's own, with a moment per segment that
// names the segment: (s, 10 s, 2.5).
class TestJointMomentsDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_cal.Model().BuildDefault();
        Manipulator& model = m_cal.Model();
        ASSERT_GE(model.GetSegmentCount(), 8);
        for (int s = 0; s < model.GetSegmentCount(); ++s)
            model.GetSegment(s).Moment = Vector(s, 10.0 * s, 2.5);
        m_ri.frameT = Vector(1.5, -20.25, 300);
        m_ri.frameR = Vector(0, 90.5, -45.125);
        m_ri.polarity = 0b101;
    }

    std::unique_ptr<DTestJointMoments> MakeDialog()
    {
        auto dialog = std::make_unique<DTestJointMoments>(m_ri, [this](const std::function<void(ZKCalibration&)>& b) {
            b(m_cal);
            return true;
        });
        dialog->show();
        return dialog;
    }

    static QStringList RowOf(int segment)
    {
        return { QString::number(segment) + QStringLiteral(".0"), QString::number(10 * segment) + QStringLiteral(".0"),
                 QStringLiteral("2.5") };
    }

    DefaultCalGuard m_defaultGuard;
    ScriptedPromptsGuard m_prompts;
    RobServicesStandIn m_services;
    AbbTest::RecordingRobInterface m_ri{ m_services };
    ZKCalibration m_cal;
};

TEST_F(TestJointMomentsDialog, RefreshAsksForTheTypedValuesAndShowsTcpMomentsAndPolarity)
{
    auto dialog = MakeDialog();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Test Joint Moments"));
    // The shoulder (2) and the roll (4) do not move here: the four moving links fill the first four rows and the
    // last two keep what they showed.
    m_cal.Model().GetSegment(2).JointVar.useEncoder = 0;
    m_cal.Model().GetSegment(4).JointVar.useEncoder = 0;
    dialog->m_moment[4] = Vector(7, 7, 7);
    dialog->UpdateData(false);

    Type(*dialog, DTestJointMoments::IDC_CAL_ID, QStringLiteral("7"));
    Type(*dialog, DTestJointMoments::IDC_TOOL_NO, QStringLiteral("2"));
    const char* axes[] = { "10", "-20", "30.5", "0", "45", "-90" };
    for (int i = 0; i < 6; ++i)
        Type(*dialog, DTestJointMoments::AxisControlId(i), QString::fromLatin1(axes[i]));
    dialog->RefreshButton()->click();

    EXPECT_EQ(m_ri.calls, std::vector<std::string>({ "GetDeflectionData(7,2,10,-20,30.5,0,45,-90)" }));
    EXPECT_EQ(dialog->TcpLabel()->text(),
              QStringLiteral("TCP = {X    1.500, Y  -20.250, Z  300.000 Rx    0.000, Ry   90.500, Rz  -45.125"));
    EXPECT_EQ(Row(*dialog, 0), RowOf(1));
    EXPECT_EQ(Row(*dialog, 1), RowOf(3));
    EXPECT_EQ(Row(*dialog, 2), RowOf(5));
    EXPECT_EQ(Row(*dialog, 3), RowOf(6));
    EXPECT_EQ(Row(*dialog, 4), QStringList({ "7.0", "7.0", "7.0" }));
    EXPECT_EQ(Row(*dialog, 5), QStringList({ "0.0", "0.0", "0.0" }));
    EXPECT_EQ(Polarities(*dialog), QStringList({ "1", "0", "1", "0", "0", "0" }));
    EXPECT_TRUE(m_prompts.prompts().shown().empty());
}

TEST_F(TestJointMomentsDialog, AModelWithMoreThanSixMovingJointsShowsTheFirstSix)
{
    // The last segment made a seventh moving joint: it comes after the six arm links and is not shown.
    Segment& last = m_cal.Model().GetSegment(m_cal.Model().GetSegmentCount() - 1);
    last.JointVar.componentType = JointVariable::DH_THETA;
    last.JointVar.useEncoder = 1;
    ASSERT_TRUE(last.JointVar.IsVariable());
    auto dialog = MakeDialog();
    dialog->RefreshButton()->click();
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(Row(*dialog, row), RowOf(row + 1)) << row;
}

TEST_F(TestJointMomentsDialog, AValueThatIsNotANumberIsRefusedAndNothingIsAsked)
{
    struct Case
    {
        int control;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        { DTestJointMoments::IDC_CAL_ID, "abc", QorDDXFunctions::kParseIntText },
        { DTestJointMoments::IDC_TOOL_NO, "1.5", QorDDXFunctions::kParseIntText },
        { DTestJointMoments::AxisControlId(3), "x", QorDDXFunctions::kParseRealText },
        { DTestJointMoments::MomentControlId(5, 2), "", QorDDXFunctions::kParseRealText },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        m_prompts.prompts().clear();
        auto dialog = MakeDialog();
        Type(*dialog, DTestJointMoments::IDC_CAL_ID, QStringLiteral("4"));
        Type(*dialog, DTestJointMoments::AxisControlId(0), QStringLiteral("12"));
        Type(*dialog, c.control, QString::fromLatin1(c.text));
        EXPECT_FALSE(dialog->OnBnClickedRefresh());

        EXPECT_TRUE(m_ri.calls.empty());
        const auto shown = m_prompts.prompts().shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, QString::fromLatin1(c.message));
        // The fields keep their values: none of what was read before the refused control is taken.
        EXPECT_EQ(dialog->m_calId, 0);
        EXPECT_EQ(dialog->m_axis[0], 0.0);
        EXPECT_TRUE(dialog->TcpLabel()->text().isEmpty());
    }
}

TEST_F(TestJointMomentsDialog, OnlyExitClosesIt)
{
    auto dialog = MakeDialog();
    for (int key : { Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter }) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(dialog.get(), &press);
        EXPECT_TRUE(dialog->isVisible()) << key;
    }
    EXPECT_TRUE(m_ri.calls.empty());
    dialog->ExitButton()->click();
    EXPECT_FALSE(dialog->isVisible());
}

// Through a real robot interface: the rows are the engine's moments of the moving links after the service ran.
class TestJointMomentsEngine : public RobInterfaceFixture
{
protected:
    void SetUp() override
    {
        RobInterfaceFixture::SetUp();
        ASSERT_TRUE(ri->SetRobotTypeAndEstablish(RobInterface::Simulation));
        ASSERT_TRUE(ri->AddToolData(kCalId, 3, 5, -4, 150, 10, 20, 30, 2.5, 1, 2, 60, 0.1, 0.2, 0.3));
    }

    std::unique_ptr<DTestJointMoments> MakeDialog()
    {
        auto dialog = std::make_unique<DTestJointMoments>(*ri, [this](const std::function<void(ZKCalibration&)>& b) {
            CriticalSectionLock lock(calLock());
            b(active());
            return true;
        });
        dialog->show();
        return dialog;
    }

    void ExpectEngineMoments(const DTestJointMoments& dialog)
    {
        int row = 0;
        for (int s = 0; s < model().GetSegmentCount() && row < 6; ++s) {
            if (!model().GetSegment(s).JointVar.IsVariable())
                continue;
            Vector moment;
            model().GetSegment(s).GetMomentInSegment(moment);
            EXPECT_EQ(Row(dialog, row), QStringList({ QorDDXFunctions::FormatDouble(moment.x),
                                                      QorDDXFunctions::FormatDouble(moment.y),
                                                      QorDDXFunctions::FormatDouble(moment.z) }))
                << row;
            ++row;
        }
        EXPECT_EQ(row, 6);
    }
};

TEST_F(TestJointMomentsEngine, ShowsTheServicesFrameAndTheModelsMoments)
{
    auto dialog = MakeDialog();
    Type(*dialog, DTestJointMoments::IDC_CAL_ID, QString::number(kCalId));
    Type(*dialog, DTestJointMoments::IDC_TOOL_NO, QStringLiteral("3"));
    const double q[6] = { 0, 0, -20, 0, 40, 0 };
    for (int i = 0; i < 6; ++i)
        Type(*dialog, DTestJointMoments::AxisControlId(i), QString::number(q[i]));
    ASSERT_TRUE(dialog->OnBnClickedRefresh());

    Vector t, r;
    int bits = 0;
    ASSERT_TRUE(ri->GetDeflectionData(kCalId, 3, q[0], q[1], q[2], q[3], q[4], q[5], t, r, bits));
    EXPECT_EQ(dialog->TcpLabel()->text(), DTestJointMoments::TcpText(t, r));
    ExpectEngineMoments(*dialog);
    // The shoulder stands off the vertical: gravity turns it, and a moment is shown for it.
    Vector shoulder;
    model().GetSegment(2).GetMomentInSegment(shoulder);
    ASSERT_GT(std::abs(shoulder.z), 1e-6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(dialog->m_polarity[size_t(i)], (bits >> i) & 1) << i;

    // A calibration that does not exist: no message, and the moments are those of the one that stays active.
    Type(*dialog, DTestJointMoments::IDC_CAL_ID, QStringLiteral("99"));
    ASSERT_TRUE(dialog->OnBnClickedRefresh());
    EXPECT_EQ(active().m_calibrationId, kCalId);
    ExpectEngineMoments(*dialog);
    EXPECT_TRUE(m_prompts.prompts().shown().empty());
}

} // namespace joint_moments_test

/*
 * Drives the calibration dialog through its buttons, edits, radio groups and handlers, then
 * compares what it shows and stores with a calibration built from the same numbers and run by the
 * engine alone. The fixture builds one calibration with a known outlier, opens the dialog on it
 * without running a modal loop, and catches prompts and report paths instead of showing or
 * launching them. Tests that open a nested modal dialog must queue their answer before the call
 * that blocks. Walking through the links is checked apart from the fixture, with links whose
 * property dialogs follow a script.
 */
#include "tarvix/DVXLCalibration.h"
#include "tarvix/DVXLRobotCalSettings.h"
#include "tarvix/ZKCalibration.h"

#include "brontal/Segment6DOF.h"
#include "brontal/SegmentDH.h"
#include "platform/Prompts.h"
#include "testsupport/CalibrationTestSupport.h"
#include "testsupport/WindowShot.h"
#include "qorcore/foundation/CriticalSectionWrapper.h"
#include "qorcore/foundation/TextFileContainer.h"
#include "qorcore/ui/QorDataExchange.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <QApplication>
#include <deque>
#include <memory>
#include <optional>

namespace {

// Poses are indexed 0 to 23 and named P1 to P24. Going past P9 matters to the sorting test, which
// tells numeric order from plain text order by them.
constexpr int kPoses = 24;
constexpr int kOutlier = 5; // "P6" is measured 4 mm off

// A calibration of the default model against a robot with known link, base and tool errors, measured without
// noise except for one pose.
std::unique_ptr<ZKCalibration> MakeCalibration()
{
    // Two models are needed: truth only produces the measured points, while the calibration starts
    // from a slightly wrong nominal model and has to find the difference. Every call gives the
    // same values, so a test can build a twin and expect equal results from both.
    auto cal = std::make_unique<ZKCalibration>();
    cal->m_calibrationId = 7;
    cal->m_toolId = 3;
    // The third number is not the day of the month: the title test expects 2026-12-17 09:05:03, so
    // the day is the 17 and the 4 does not appear there.
    cal->m_timestamp = ZKTimeStamp{ 2026, 12, 4, 17, 9, 5, 3, 0 };
    Manipulator truth;
    truth.BuildDefault();
    truth.GetBase().SetNominalTransform(Transform(0.3, -0.2, 1.5, 1500.0, -250.0, 40.0));
    truth.GetTool().nominalValues.Translation = Vector(12.0, -7.0, 180.0);
    // These three link errors must match the flags set on the nominal model below. An error on a
    // parameter that is not freed there could not be solved for, and the fit without the outlier
    // would stay poor.
    dh(truth, 2).offsetValues.Theta = 0.05;
    dh(truth, 3).offsetValues.A = -0.6;
    dh(truth, 4).offsetValues.D = 0.7;

    Manipulator& nominal = cal->Model();
    nominal.BuildDefault();
    nominal.GetBase().SetNominalTransform(Transform(0.25, -0.1, 1.4, 1501.0, -251.0, 41.0));
    nominal.GetTool().nominalValues.Translation = Vector(10.0, -5.0, 178.0);
    for (int link : { 2, 3, 4 }) {
        // Frees one parameter per link, the one that truth has wrong: Theta on link 2, A on link
        // 3, D on link 4. The other two flags set here are cleared explicitly, whatever the
        // default model had.
        DHFlags& f = dh(nominal, link).customCalFlags;
        f.Theta = link == 2;
        f.A = link == 3;
        f.D = link == 4;
    }
    cal->robotCalMode = 3;
    cal->baseCalMode = 1;
    cal->toolCalMode = 2;
    // The engine's progress window stays closed in tests.
    cal->showProgress = false;
    const std::vector<GenVec> sets = spreadJointSets(kPoses);
    for (int i = 0; i < kPoses; ++i) {
        // The point is measured on truth but stored with the same joint values in the calibration,
        // so the residual of a pose is the model error plus, for index 5, the added 4 mm in X.
        Vector measured = measureOn(truth, sets[size_t(i)], Vector());
        if (i == kOutlier)
            measured += Vector(4.0, 0.0, 0.0);
        addPose(*cal, QStringLiteral("P%1").arg(i + 1), sets[size_t(i)], Vector(), measured);
    }
    // Only the first pose is given an orientation, so the rows cover both forms of the orientation
    // column: a number for this pose and an empty text for one without a measurement.
    cal->poses.Get(0).OrientationMeasured = true;
    cal->poses.Get(0).MeasuredToolTransform = Transform(0.0, 0.0, 0.0, 1.0, 2.0, 3.0);
    return cal;
}

// Rows are compared as text, so the engine's value has to be rounded to four decimals just as the
// list shows it: 0.12345678 becomes "0.1235".
QString Fixed4(double value)
{
    return QString::asprintf("%.4f", value);
}

// Looks a button up by its control id among all descendants, so it serves the nested dialogs too.
// A wrong id throws and fails the test, which lets callers use the reference without a check.
QAbstractButton& Button(QWidget& dialog, int id)
{
    for (auto* button : dialog.findChildren<QAbstractButton*>())
        if (QorDataExchange::ControlId(*button) == id)
            return *button;
    throw std::logic_error("no such button");
}

class DVXLCalibrationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The prompts go in before the dialog exists, so a message raised while it opens is
        // recorded too. Ownership moves to Install, hence the raw pointer kept for reading what
        // was shown, and the previous prompts are held for TearDown.
        auto prompts = std::make_unique<ScriptedPrompts>();
        m_prompts = prompts.get();
        m_previous = QorPrompts::Install(std::move(prompts));
        m_cal = MakeCalibration();
        m_dialog = std::make_unique<DVXLCalibration>(*m_cal, m_lock, m_hidden, m_dir.path(),
                                                     [this](const QString& path) { m_opened << path; });
        m_dialog->OnInitDialog();
    }
    void TearDown() override
    {
        // The dialog goes first, while the calibration, the lock and the scripted prompts it works
        // with still exist. After the previous prompts are back, m_prompts must not be used.
        m_dialog.reset();
        QorPrompts::Install(std::move(m_previous));
    }

    // Every row of the pose list shows what the engine computed for that pose.
    void ExpectRowsMatch(const ManipulatorCalibration& engine)
    {
        // The engine passed in must already have evaluated its poses, since its residuals are read
        // as they stand. The item data carries the pose index, so the comparison holds in whatever
        // order the list is sorted.
        PoseFancyList& list = m_dialog->PoseList();
        ASSERT_EQ(list.GetItemCount(), int(engine.poses.GetSize()));
        for (int item = 0; item < list.GetItemCount(); ++item) {
            const DWORD index = list.GetItemData(item);
            const ManipCalPose& pose = engine.poses.Get(index);
            EXPECT_EQ(list.GetItemText(item, 0), pose.Name);
            EXPECT_EQ(list.GetCheck(item), pose.Active) << pose.Name.toStdString();
            EXPECT_EQ(list.GetItemText(item, 1), Fixed4(pose.PositionResidual.Length())) << pose.Name.toStdString();
            EXPECT_EQ(list.GetItemText(item, 2),
                      pose.OrientationMeasured ? Fixed4(pose.OrientationResidual.Length()) : QString());
        }
        EXPECT_EQ(m_dialog->SolutionText(DVXLCalibration::IDC_XYZ_TEXT),
                  QString::asprintf("XYZ Max %.4f, Avg %.4f, RMS %.4f", engine.posMax, engine.posAvg, engine.posRMS));
        EXPECT_EQ(m_dialog->SolutionText(DVXLCalibration::IDC_SOLVE_TEXT),
                  QString::asprintf("Variables: %d, Equations: %d  Robustness: %.5f", engine.variableCount,
                                    engine.equationCount, engine.robustness));
    }

    QTemporaryDir m_dir;
    CriticalSectionWrapper m_lock;
    bool m_hidden = false;
    std::unique_ptr<ZKCalibration> m_cal;
    std::unique_ptr<DVXLCalibration> m_dialog;
    QStringList m_opened;
    ScriptedPrompts* m_prompts = nullptr;
    std::unique_ptr<QorPrompts> m_previous;
};

TEST_F(DVXLCalibrationTest, OpeningShowsTitleModesAndEvaluatedPoses)
{
    EXPECT_EQ(m_dialog->windowTitle(), QStringLiteral("Robot Calibration[7] (2026-12-17 09:05:03) <Not Valid>"));
    EXPECT_EQ(m_dialog->RobotMode().checkedId(), 3);
    EXPECT_EQ(m_dialog->BaseMode().checkedId(), 1);
    EXPECT_EQ(m_dialog->ToolMode().checkedId(), 2);
    EXPECT_FALSE(m_dialog->DirectSearch().isChecked());
    EXPECT_TRUE(m_dialog->EditPointButton().isHidden());
    EXPECT_EQ(m_dialog->ComponentList().GetItemCount(), m_cal->Model().GetSegmentCount());
    EXPECT_EQ(m_dialog->ComponentList().GetItemText(0, 0), m_cal->Model().GetSegment(0).Name);
    EXPECT_EQ(m_dialog->SolutionText(DVXLCalibration::IDC_POINT_TEXT),
              QStringLiteral("X = 0.0000, Y = 0.0000, Z = 0.0000"));

    // Opening evaluates the poses but does not solve: the twin gets EvaluatePoses only, and a
    // solve in the dialog would make the rows differ.
    auto engine = MakeCalibration();
    engine->EvaluatePoses();
    ExpectRowsMatch(*engine);
}

// The whole manual round: solve, untick the outlier, solve again; each time the list matches the engine run alone.
TEST_F(DVXLCalibrationTest, SolveRemoveOutlierAndSolveAgainMatchTheEngine)
{
    // The twin has to go through the same steps in the same order as the dialog. The second solve
    // starts from the state the first one left, so skipping a step on one side could make the rows
    // differ.
    auto engine = MakeCalibration();
    Button(*m_dialog, DVXLCalibration::IDC_RUN).click();
    ASSERT_TRUE(engine->RunCalibration(false, false));
    engine->EvaluatePoses();
    ExpectRowsMatch(*engine);
    EXPECT_GT(m_cal->posMax, 0.5); // the outlier spoils the fit
    const double spoiltRms = m_cal->posRMS;

    PoseFancyList& list = m_dialog->PoseList();
    // GetItemFromRow turns a pose index into the item that shows it now; the two need not be equal
    // once the list is sorted.
    const int outlierItem = list.GetItemFromRow(kOutlier);
    list.SetCheck(outlierItem, false);
    // The tick reaches the pose at once, without waiting for the next run. The twin has no list,
    // so its flag is cleared by hand before its second solve.
    EXPECT_FALSE(m_cal->poses.Get(kOutlier).Active);

    Button(*m_dialog, DVXLCalibration::IDC_RUN).click();
    engine->poses.Get(kOutlier).Active = false;
    ASSERT_TRUE(engine->RunCalibration(false, false));
    engine->EvaluatePoses();
    ExpectRowsMatch(*engine);
    // Without the outlier the noiseless poses fit far better; the excluded row stays in place with its error.
    EXPECT_EQ(list.GetItemFromRow(kOutlier), outlierItem);
    // An unticked pose is still evaluated against the new fit. With the other poses fitted
    // closely, what remains for P6 is the 4 mm added to its measurement.
    EXPECT_NEAR(list.GetItemText(outlierItem, 1).toDouble(), 4.0, 0.05);
    // The row above still shows about 4 mm, so a tenfold drop in the RMS also shows that the
    // unticked pose no longer counts in it.
    EXPECT_LT(m_cal->posRMS, spoiltRms / 10.0);
}

TEST_F(DVXLCalibrationTest, ScreenshotAfterASolve)
{
    Button(*m_dialog, DVXLCalibration::IDC_RUN).click();
    const QImage picture = windowshot::Take(*m_dialog, QStringLiteral("manual-calibration-solved"));
    EXPECT_TRUE(windowshot::LooksLikeWindow(picture, *m_dialog));
    // Both lists show every column whole, the orientation errors included, without scrolling sideways.
    EXPECT_EQ(m_dialog->PoseList().horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(m_dialog->ComponentList().horizontalScrollBar()->maximum(), 0);
}

TEST_F(DVXLCalibrationTest, RadioModesReachTheCalibrationOnRun)
{
    // The fixture starts with modes 3, 1 and 2. The robot and base modes are moved to 0 and the
    // run must carry them over; with both off, the three freed link parameters drop out of the
    // solve as well.
    m_dialog->RobotMode().button(0)->setChecked(true);
    m_dialog->BaseMode().button(0)->setChecked(true);
    m_dialog->ToolMode().button(2)->setChecked(true);
    m_dialog->OnRunCalibration();
    EXPECT_EQ(m_cal->robotCalMode, 0);
    EXPECT_EQ(m_cal->baseCalMode, 0);
    EXPECT_EQ(m_cal->toolCalMode, 2);
    EXPECT_EQ(m_cal->variableCount, 3); // only the tool's XYZ
}

TEST_F(DVXLCalibrationTest, CancelAfterRunResetAndEditsRestoresTheCalibration)
{
    // This copy is never opened or evaluated, so it holds the statistics from before the dialog.
    // Cancel has to return to that state, not to the one after the evaluation on opening.
    const auto original = MakeCalibration();
    m_dialog->OnRunCalibration();
    // Each step from here changes something else that Cancel must undo: the solved offsets, a
    // pose's tick, the tool mass, the valid flag and the stored tool record. A new edit in the
    // dialog that writes to the calibration belongs in this sequence.
    m_dialog->PoseList().SetCheck(0, false);
    m_dialog->LoadEdit(DVXLCalibration::IDC_KG).setText(QStringLiteral("12.5"));
    m_dialog->OnRunCalibration();
    m_dialog->ValidCheck().click();
    EXPECT_TRUE(m_dialog->windowTitle().endsWith(QStringLiteral("<Valid>")));
    m_dialog->OnApply(); // stores a tool record, then Cancel must take it back too
    ASSERT_EQ(m_cal->m_toolDataMap.GetCount(), 1);
    m_dialog->OnCancel();

    EXPECT_EQ(m_cal->m_toolDataMap.GetCount(), 0);
    EXPECT_FALSE(m_cal->m_valid);
    EXPECT_EQ(m_cal->Model().ToolLoad.Mass, 0.0);
    EXPECT_TRUE(m_cal->poses.Get(0).Active);
    EXPECT_EQ(dh(m_cal->Model(), 2).offsetValues.Theta, 0.0);
    EXPECT_EQ(m_cal->Model().GetTool().offsetValues.Translation.x, 0.0);
    EXPECT_EQ(m_cal->posMax, original->posMax);
}

TEST_F(DVXLCalibrationTest, SettingsStoreTheOrientationWeightOnOk)
{
    // The click below does not return while the settings dialog is open, so the answer is queued
    // first and runs inside the modal loop. Queued after the click, it would never be reached.
    QTimer::singleShot(0, m_dialog.get(), [] {
        auto* settings = qobject_cast<DVXLRobotCalSettings*>(QApplication::activeModalWidget());
        ASSERT_NE(settings, nullptr);
        for (auto* edit : settings->findChildren<QLineEdit*>())
            if (QorDataExchange::ControlId(*edit) == DVXLRobotCalSettings::IDC_ORIENTATION_WEIGHT)
                edit->setText(QStringLiteral("0.25"));
        settings->accept();
    });
    Button(*m_dialog, DVXLCalibration::IDC_SETTINGS).click();
    EXPECT_EQ(m_cal->orientationWeight, 0.25);
}

TEST_F(DVXLCalibrationTest, ApplyStoresNominalPlusOffsetToolUnderTheCurrentToolNumber)
{
    Segment6DOF& tool = m_cal->Model().GetTool();
    // The nominal tool is (10, -5, 178), so adding this offset gives the (11, -3, 181) expected in
    // the record. The number 3 it is stored under comes from m_toolId.
    tool.offsetValues.Translation = Vector(1.0, 2.0, 3.0);
    tool.offsetValues.Rotation = Vector(0.5, 0.0, -0.5);
    m_dialog->LoadEdit(DVXLCalibration::IDC_KG).setText(QStringLiteral("4"));
    Button(*m_dialog, 1).click();

    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_EQ(m_cal->Model().ToolLoad.Mass, 4.0);
    ZKToolData record;
    ASSERT_TRUE(m_cal->m_toolDataMap.GetToolData(3, record));
    EXPECT_EQ(record.m_toolNo, 3);
    Transform expected;
    expected.SetTranslationRotation(Vector(11.0, -3.0, 181.0), Vector(0.5, 0.0, -0.5));
    EXPECT_LT(maxDifference(record.m_transform, expected), 1e-12);
    ASSERT_TRUE(record.m_pToolSegment);
    // The stored segment keeps nominal and offset apart: Y is still the offset 2 here, while the
    // record's transform holds the sum, -5 + 2 = -3.
    EXPECT_EQ(record.m_pToolSegment->offsetValues.Translation.y, 2.0);
}

TEST_F(DVXLCalibrationTest, ApplyWithoutAToolLinkKeepsTheDialogOpenAndStoresNothing)
{
    // Without links there is no tool to build a record from. Accepting must then leave both the
    // dialog result and the tool map as they were.
    m_cal->Model().Clear();
    m_dialog->accept(); // Enter
    EXPECT_NE(m_dialog->result(), QDialog::Accepted);
    EXPECT_EQ(m_cal->m_toolDataMap.GetCount(), 0);
}

TEST_F(DVXLCalibrationTest, SortingByPositionErrorDescendingPutsTheLargestFirst)
{
    m_dialog->OnRunCalibration();
    PoseFancyList& list = m_dialog->PoseList();
    list.Sort(DVXLCalibration::ColErrorXyz, false);
    // The item data is the pose index, so this names the outlier itself. The loop below then
    // compares the shown numbers pair by pair, letting equal rounded values pass.
    EXPECT_EQ(list.GetItemData(0), DWORD(kOutlier));
    for (int item = 1; item < list.GetItemCount(); ++item)
        EXPECT_GE(list.GetItemText(item - 1, 1).toDouble(), list.GetItemText(item, 1).toDouble());
    list.Sort(DVXLCalibration::ColName, true);
    EXPECT_EQ(list.GetItemText(1, 0), QStringLiteral("P2")); // numbered names: P2 before P10
}

TEST_F(DVXLCalibrationTest, ReportIsWrittenAndOpenedOrRefusedWithAMessage)
{
    m_dialog->OnGenerateReport();
    ASSERT_EQ(m_opened.size(), 1);
    const QString name = QFileInfo(m_opened[0]).fileName();
    // The name holds the time of writing, so only its fixed ends can be checked here. The full
    // pattern is checked further down with a given date and time.
    EXPECT_TRUE(name.startsWith(QStringLiteral("KV Robot Cal "))) << name.toStdString();
    EXPECT_TRUE(name.endsWith(QStringLiteral(".csv")));
    ASSERT_TRUE(QFile::exists(m_opened[0]));
    // The report is the engine's own, with no frame applied to it (its text is checked by hand in the engine's tests).
    TextFileContainer expected;
    m_cal->CreateReport(expected, Transform());
    const QString expectedPath = m_dir.filePath(QStringLiteral("expected.csv"));
    ASSERT_TRUE(expected.SaveToFile(expectedPath));
    QFile written(m_opened[0]);
    QFile engine(expectedPath);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly) && engine.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), engine.readAll());
    EXPECT_EQ(DVXLCalibration::ReportFileName(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))),
              QStringLiteral("KV Robot Cal 2026.03.04-05.06.07.csv"));

    // The folder does not exist under the temporary directory, so saving fails. The count of
    // opened reports must stay at 1, and the single prompt also shows that the successful report
    // above raised none.
    DVXLCalibration blocked(*m_cal, m_lock, m_hidden, m_dir.filePath(QStringLiteral("missing/folder")),
                            [this](const QString& path) { m_opened << path; });
    blocked.OnGenerateReport();
    EXPECT_EQ(m_opened.size(), 1);
    ASSERT_EQ(m_prompts->shown().size(), 1u);
    EXPECT_EQ(m_prompts->shown()[0].text, QStringLiteral("Unable to save report."));
}

TEST_F(DVXLCalibrationTest, HiddenFeaturesShowEditAndTheMeasuredPointReachesEveryPose)
{
    m_hidden = true;
    DVXLCalibration dialog(*m_cal, m_lock, m_hidden, m_dir.path(), {});
    dialog.OnInitDialog();
    EXPECT_FALSE(dialog.EditPointButton().isHidden());
    // The point is changed after the dialog has opened, so only Refresh can bring it to the poses
    // and to the text. One pose in the middle stands for the rest.
    m_cal->measuredPointInTool.SetTranslation(Vector(0.0, 0.0, 5.0));
    dialog.Refresh();
    EXPECT_EQ(m_cal->poses.Get(2).ToolPoint.z, 5.0);
    EXPECT_EQ(dialog.SolutionText(DVXLCalibration::IDC_POINT_TEXT),
              QStringLiteral("X = 0.0000, Y = 0.0000, Z = 5.0000"));
}

// A link whose property dialog answers from a script: each answer is "cancelled" (nullopt) or a step.
class ScriptedSegment : public Segment6DOF
{
public:
    // The links share one visit log and one answer queue by reference. Answers are therefore used
    // up in the order the property dialogs open, whichever link is asked, and the log shows the
    // path taken.
    ScriptedSegment(int index, std::vector<int>& visits, std::deque<std::optional<int>>& answers)
        : m_index(index), m_visits(visits), m_answers(answers)
    {}
    using Segment6DOF::operator=;
    bool Properties(int& result) override
    {
        m_visits.push_back(m_index);
        // An empty queue counts as cancel, so a walk that goes further than planned still ends and
        // is seen as an extra visit. On cancel, result is left untouched.
        const std::optional<int> answer = m_answers.empty() ? std::nullopt : m_answers.front();
        if (!m_answers.empty())
            m_answers.pop_front();
        if (!answer)
            return false;
        result = *answer;
        return true;
    }

private:
    int m_index;
    std::vector<int>& m_visits;
    std::deque<std::optional<int>>& m_answers;
};

TEST(DVXLCalibrationEditing, PreviousNextAndOkWalkTheLinksUntilOkCancelOrTheEnd)
{
    const struct
    {
        const char* what;
        int start;
        // An answer is the step to the next link: 1 forward, -1 back, 0 for OK. Starting at 1 with
        // the answers 1, -1, 0 opens link 1, then 2, then 1 again, where OK ends the walk. Answers
        // left over are allowed, as when link 2 of 0 to 2 is passed.
        std::deque<std::optional<int>> answers;
        std::vector<int> visits;
        bool refilled; // the component list is refilled after each accepted property dialog only
    } cases[] = {
        { "OK ends", 1, { 0 }, { 1 }, true },
        { "cancel ends", 1, { std::nullopt, 0 }, { 1 }, false },
        { "next then previous then OK", 1, { 1, -1, 0 }, { 1, 2, 1 }, true },
        { "next on the last link runs past the end", 1, { 1, 1, 1 }, { 1, 2 }, true },
        { "previous on the first link runs past the start", 0, { -1, 0 }, { 0 }, true },
        { "an index beyond the links opens nothing", 3, { 0 }, {}, false },
    };
    for (const auto& c : cases) {
        ZKCalibration cal;
        cal.showProgress = false;
        std::vector<int> visits;
        std::deque<std::optional<int>> answers = c.answers;
        CriticalSectionWrapper lock;
        const bool hidden = false;
        DVXLCalibration dialog(cal, lock, hidden, QString(), {});
        // The dialog is not initialised here, so its component list starts empty. Three items
        // afterwards can only come from a refill after an accepted property dialog, and none means
        // there was no refill.
        cal.Model().Clear();
        for (int i = 0; i < 3; ++i)
            cal.Model().Segments.Add(std::make_unique<ScriptedSegment>(i, visits, answers));
        dialog.EditSegment(c.start);
        EXPECT_EQ(visits, c.visits) << c.what;
        EXPECT_EQ(dialog.ComponentList().GetItemCount(), c.refilled ? 3 : 0) << c.what;
    }
}

TEST_F(DVXLCalibrationTest, EditAsksForTheMeasuredPointAndRefreshesWithIt)
{
    m_cal->measuredPointInTool.SetTranslation(Vector(1.0, 2.0, 3.0));
    QStringList shownValues;
    // Runs inside the modal loop that OnEditMeasuredPoint starts. It reads the three edits before
    // changing Z, so the values first offered are checked as well as the one taken over on OK.
    QTimer::singleShot(0, m_dialog.get(), [&] {
        auto* ask = qobject_cast<DVXLAskUserVector*>(QApplication::activeModalWidget());
        ASSERT_NE(ask, nullptr);
        for (int axis = 0; axis < 3; ++axis)
            shownValues << ask->Edit(axis).text();
        ask->Edit(2).setText(QStringLiteral("7.5"));
        Button(*ask, 1).click();
    });
    m_dialog->OnEditMeasuredPoint();
    EXPECT_EQ(shownValues, (QStringList{ QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") }));
    EXPECT_EQ(m_cal->measuredPointInTool.GetTranslation().z, 7.5);
    // The last pose is looked at to see that the new point reaches the end of the list; X and Y,
    // left alone in the edits, must come back unchanged in the text below.
    EXPECT_EQ(m_cal->poses.Get(kPoses - 1).ToolPoint.z, 7.5);
    EXPECT_EQ(m_dialog->SolutionText(DVXLCalibration::IDC_POINT_TEXT),
              QStringLiteral("X = 1.0000, Y = 2.0000, Z = 7.5000"));
}

} // namespace

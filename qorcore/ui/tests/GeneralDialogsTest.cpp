/*
 * Drives the general dialogs as a user would and checks what comes back to the caller. Where a
 * static call opens a dialog and waits for it, the typing and closing steps are handed to
 * WhenShown beforehand, because that call returns only once the dialog has closed. Controls are
 * found by numeric id through QorDataExchange, and complaints about bad input are read back from
 * the inherited m_prompts. The countdown notice, the warn-once dialog and the frame conversion are
 * instead exercised directly on objects the tests create.
 */
#include "DialogTestSupport.h"
#include "qorcore/foundation/QorUserMessages.h"
#include "qorcore/math/Tolerance.h"
#include "qorcore/ui/DGetVector.h"
#include "qorcore/ui/DQorTimedNotice.h"
#include "qorcore/ui/GeneralDialogs.h"
#include "qorcore/ui/QorDataExchange.h"
#include "qorcore/ui/QorDialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace {

// The cast is unchecked, so the id must belong to a line edit; the id of a check box or label
// would give undefined behaviour.
QLineEdit* Edit(QWidget& dialog, int id)
{
    return static_cast<QLineEdit*>(QorDataExchange::FindControl(dialog, id));
}

using GeneralDialogs = DialogTest;

TEST_F(GeneralDialogs, ToleranceRefusesALowLimitAboveTheHighOneOnlyWhileBothAreOn)
{
    Tolerance tolerance;
    // The low limit comes first: -0.1 below, 0.2 above, both active.
    tolerance.Set(-0.1, 0.2);
    WhenShown<DTolerance>([](DTolerance& dialog) {
        EXPECT_EQ(Edit(dialog, DTolerance::IDC_HIGH)->text(), QStringLiteral("0.2"));
        // 0.5 lies above the high limit of 0.2, so the first accept is refused and the dialog
        // stays open.
        Edit(dialog, DTolerance::IDC_LOW)->setText(QStringLiteral("0.5"));
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible());
        // With the high limit off there is nothing to compare against, and the same 0.5 is
        // accepted.
        static_cast<QCheckBox*>(QorDataExchange::FindControl(dialog, DTolerance::IDC_HIGH_ON))->setChecked(false);
        dialog.accept();
    });
    EXPECT_TRUE(DTolerance::EditTolerance(tolerance));
    EXPECT_EQ(tolerance.GetLow(), 0.5);
    EXPECT_EQ(tolerance.IsLowActive(), 1);
    EXPECT_EQ(tolerance.IsHighActive(), 0);
    // Exactly one prompt: the first accept complained, the second did not.
    ASSERT_EQ(m_prompts->shown().size(), 1u);
    EXPECT_EQ(m_prompts->shown()[0].text, QStringLiteral("Low Tolerance exceeds High Tolerance.  Please Fix!"));
}

TEST_F(GeneralDialogs, ToleranceKeepsItsLimitsWhenANumberIsTypedWrong)
{
    Tolerance tolerance;
    tolerance.Set(0.25);
    WhenShown<DTolerance>([](DTolerance& dialog) {
        Edit(dialog, DTolerance::IDC_HIGH)->setText(QStringLiteral("x1"));
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible());
        // The refused accept left the dialog open; without this reject EditTolerance would not
        // return.
        dialog.reject();
    });
    EXPECT_FALSE(DTolerance::EditTolerance(tolerance));
    EXPECT_EQ(tolerance.GetHigh(), 0.25);
    ASSERT_EQ(m_prompts->shown().size(), 1u);
    EXPECT_EQ(m_prompts->shown()[0].text, QStringLiteral("Please enter a number."));
}

TEST_F(GeneralDialogs, WarnOnceIsSilencedForItsKeyOnly)
{
    DWarnOnce first(QStringLiteral("ZeroLength"));
    EXPECT_EQ(first.IsWarnOnlyOnce(), 0);
    first.show();
    auto* check = static_cast<QCheckBox*>(QorDataExchange::FindControl(first, DWarnOnce::IDC_DISPLAY_EACH_TIME));
    EXPECT_TRUE(check->isChecked());
    // The box stands for showing the warning each time, so clearing it and accepting is what
    // silences the key.
    check->setChecked(false);
    first.accept();
    // A new object with the same key sees the choice, so it has to outlive the dialog that made
    // it.
    EXPECT_EQ(DWarnOnce(QStringLiteral("ZeroLength")).IsWarnOnlyOnce(), 1);
    EXPECT_EQ(DWarnOnce(QStringLiteral("Other")).IsWarnOnlyOnce(), 0);
}

TEST_F(GeneralDialogs, DirChooserCancelsWithoutATitleOrAnyoneToAnswer)
{
    DirChooser chooser;
    EXPECT_EQ(chooser.DoModal(nullptr, nullptr), 2);
    EXPECT_TRUE(chooser.GetSelectedDir().isEmpty());

    // Offscreen nobody could answer the folder dialog: it is not opened, so the call cannot hang.
    const QString title = QStringLiteral("Choose the data folder");
    EXPECT_EQ(chooser.DoModal(&title, nullptr), 2);
    EXPECT_TRUE(chooser.GetSelectedDir().isEmpty());
}

TEST_F(GeneralDialogs, TimedNoticeCountsDownAndClosesOnTheLastTick)
{
    // The notice deletes itself when its time is up; the QPointer turns null then, which a raw
    // pointer could not show.
    QPointer<DQorTimedNotice> notice = new DQorTimedNotice({ QStringLiteral("Calibration done") }, 3);
    notice->Create();
    auto* remaining = static_cast<QLabel*>(QorDataExchange::FindControl(*notice, DQorTimedNotice::IDC_TIME_REMAINING));
    EXPECT_EQ(remaining->text(), QStringLiteral("3 Seconds"));
    notice->OnTimer(1234);   // a stray timer changes nothing
    EXPECT_EQ(remaining->text(), QStringLiteral("3 Seconds"));
    notice->OnTimer(DQorTimedNotice::m_nAutoShutdownTimerID);
    EXPECT_EQ(remaining->text(), QStringLiteral("2 Seconds"));
    notice->OnTimer(DQorTimedNotice::m_nAutoShutdownTimerID);
    EXPECT_EQ(remaining->text(), QStringLiteral("1 Seconds"));
    EXPECT_TRUE(notice->isVisible());
    // Third tick of three: the count reaches zero and the notice closes.
    notice->OnTimer(DQorTimedNotice::m_nAutoShutdownTimerID);
    // A deferred delete waits for the event loop, which is not running here, so it is delivered by
    // hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(notice.isNull());

    // Zero seconds means no countdown: the notice stays up and its remaining-time label is hidden.
    auto* lasting = new DQorTimedNotice({ QStringLiteral("Stays") }, 0);
    lasting->Create();
    EXPECT_FALSE(QorDataExchange::FindControl(*lasting, DQorTimedNotice::IDC_TIME_REMAINING)->isVisible());
    lasting->close();
}

TEST_F(GeneralDialogs, UnitVectorIsNormalisedOnTheWayBack)
{
    Vector v(0, 0, 1);
    WhenShown<DGetVector>([](DGetVector& dialog) {
        EXPECT_EQ(QorDataExchange::ControlText(*QorDataExchange::FindControl(dialog, DGetVector::IDC_X_LABEL)),
                  QStringLiteral("dX"));
        Edit(dialog, DGetVector::IDC_X)->setText(QStringLiteral("3"));
        Edit(dialog, DGetVector::IDC_Y)->setText(QStringLiteral("0"));
        Edit(dialog, DGetVector::IDC_Z)->setText(QStringLiteral("4"));
        dialog.accept();
    });
    EXPECT_EQ(DGetVector::AskUnitVector(v), 1);
    // (3, 0, 4) has length 5, so the caller receives (0.6, 0, 0.8).
    EXPECT_NEAR(v.x, 0.6, 1e-12);
    EXPECT_NEAR(v.y, 0.0, 1e-12);
    EXPECT_NEAR(v.z, 0.8, 1e-12);
}

TEST_F(GeneralDialogs, PointsAndDirectionsAreShownInTheWorkingFrameAndScale)
{
    Transform frame;
    // The frame's origin is at (10, 0, 0) and its X axis points along world Y.
    frame.SetTranslationRotation(Vector(10, 0, 0), Vector(0, 0, 90));   // 90 degrees about Z
    const struct
    {
        const char* name;
        bool direction;
        Vector shown;
    } cases[] = {
        { "point", false, Vector(0, -10, 3) * 2.0 },   // (10,0,3) seen from the frame, in half units
        { "direction", true, Vector(0, -1, 0) * 2.0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DGetVector dialog;
        if (c.direction)
            dialog.SetDirectionVector();
        dialog.SetTransformAndScaleConversion(frame, 2.0);
        // The point (20, 0, 3) loses the origin, is turned back by 90 degrees to (0, -10, 3) and
        // doubled to (0, -20, 6). The direction (1, 0, 0) is turned and doubled but not shifted,
        // giving (0, -2, 0).
        const Vector stored = c.direction ? Vector(1, 0, 0) : Vector(20, 0, 3);
        dialog.SetDisplayVector(stored);
        EXPECT_NEAR(dialog.m_x, c.shown.x, 1e-9);
        EXPECT_NEAR(dialog.m_y, c.shown.y, 1e-9);
        EXPECT_NEAR(dialog.m_z, c.shown.z, 1e-9);
        Vector back;
        // Reading back must undo scale, rotation and, for points, the shift, or an untouched
        // dialog would alter the stored vector.
        dialog.GetDisplayVector(back);
        EXPECT_NEAR(back.x, stored.x, 1e-9);
        EXPECT_NEAR(back.y, stored.y, 1e-9);
        EXPECT_NEAR(back.z, stored.z, 1e-9);
    }
}

TEST_F(GeneralDialogs, NamedPointKeepsVectorAndNameOnCancel)
{
    Vector v(1, 2, 3);
    QString name = QStringLiteral("P1");
    WhenShown<DGetVector>([](DGetVector& dialog) {
        EXPECT_TRUE(QorDataExchange::FindControl(dialog, DGetVector::IDC_NAME)->isVisible());
        Edit(dialog, DGetVector::IDC_NAME)->setText(QStringLiteral("P2"));
        dialog.reject();
    });
    EXPECT_EQ(DGetVector::AskNamedPoint(v, name), 0);
    EXPECT_EQ(name, QStringLiteral("P1"));
    EXPECT_EQ(v.y, 2.0);
}

TEST_F(GeneralDialogs, SevereWarningIsConfirmedOnlyWithOk)
{
    // This prompter opens the real DSevereWarning, which WhenShown needs; the previous one is put
    // back at the end so that later tests keep theirs.
    auto previous = QorUserPrompter::Install(std::make_unique<DialogUserPrompter>());
    for (bool confirm : { true, false }) {
        WhenShown<DSevereWarning>([confirm](DSevereWarning& dialog) {
            EXPECT_EQ(QorDataExchange::ControlText(*QorDataExchange::FindControl(dialog, DSevereWarning::IDC_TEXT)),
                      QStringLiteral("Erase all poses?"));
            confirm ? dialog.accept() : dialog.reject();
        });
        EXPECT_EQ(DoSevereWarningConfirmationDlg(QStringLiteral("Erase all poses?")), confirm ? 1 : 0);
    }
    QorUserPrompter::Install(std::move(previous));
}

} // namespace

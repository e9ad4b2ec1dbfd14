// The robot calibration settings: what OK writes into the calibration and the gravity vector, the range checks
// that keep the dialog open, and "Set Defaults" which reaches nothing before OK.
#include "TarvixTestSupport.h"
#include "WindowShot.h"

#include "brontal/Manipulator.h"
#include "qorcore/math/OptimizationParameters.h"
#include "qorcore/ui/QorDDXFunctions.h"
#include "qorcore/ui/QorDataExchange.h"
#include "tarvix/DVXLRobotCalSettings.h"
#include "tarvix/ZKCalibration.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

using D = DVXLRobotCalSettings;

// A calibration and a gravity vector stand in for the caller's own data. The tests open the dialog
// on both, type into its fields and press its buttons by control id, then look at the two objects
// to see what reached them.
class RobotCalSettings : public ::testing::Test
{
protected:
    // googletest runs this before each test, and the first test calls it again for each of its
    // cases. Gravity is not reset here, so such a caller has to restore it itself.
    void SetUp() override
    {
        cal.Model().BuildDefault();
        cal.optimizationParameters.maxIterations = 40;
        cal.optimizationParameters.Damping = 0.5;
        // The outlier count, the tolerances and the weight differ from what "Set Defaults" gives
        // (2, 1.0, 1.0 and 0.1), so a default that gets through shows.
        cal.maxOutlierCount = 3;
        cal.maxTolerance = 0.25;
        cal.avgTolerance = 0.125;
        cal.orientationWeight = 0.3;
    }

    // The id must name a line edit of the dialog: the callers use the result without a null check.
    static QLineEdit* Field(QDialog& dialog, int id)
    {
        return qobject_cast<QLineEdit*>(QorDataExchange::FindControl(dialog, id));
    }
    // click() runs the button's handler before it returns, so the result and the calibration can
    // be checked right after. Id 1 ends the dialog as accepted, id 2 as rejected.
    static void Click(QDialog& dialog, int id)
    {
        qobject_cast<QPushButton*>(QorDataExchange::FindControl(dialog, id))->click();
    }

    // The calibration's settings as one comparable text.
    static QString Settings(const ZKCalibration& c)
    {
        // AngTolerance and gravity are not part of the text; a test that cares about them has to
        // compare them itself.
        const OptimizationParameters& p = c.optimizationParameters;
        return QStringLiteral("%1 %2 %3 %4 %5 | %6 %7 %8 | %9")
            .arg(p.maxIterations)
            .arg(p.PosTolerance)
            .arg(p.PosDelta)
            .arg(p.Damping)
            .arg(p.MinPerturbGain)
            .arg(c.maxOutlierCount)
            .arg(c.maxTolerance)
            .arg(c.avgTolerance)
            .arg(c.orientationWeight);
    }

    // Keeps the messages the dialog raises, so the range test can count and read them.
    ScriptedPromptsGuard m_prompts;
    ZKCalibration cal;
    // Deliberately not of length 1: a normalised vector and an untouched one can be told apart.
    Vector gravity{ 0.0, 0.0, -9.81 };
};

TEST_F(RobotCalSettings, OkWritesTheFieldsIntoTheCalibrationAndANormalisedGravity)
{
    struct Case
    {
        const char* x;
        const char* y;
        const char* z;
        Vector expected;
    };
    // (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). A zero vector has no direction, and
    // (0.0001, 0, 0.0005), about 0.00051 long, counts as too short as well; both give straight
    // down, (0, 0, -1).
    const Case cases[] = {
        { "0", "3", "4", { 0.0, 0.6, 0.8 } },
        { "0", "0", "0", { 0.0, 0.0, -1.0 } },
        { "0.0001", "0", "0.0005", { 0.0, 0.0, -1.0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.x) + " " + c.y + " " + c.z);
        // The case before wrote its own values into the calibration, so the start values checked
        // below must be put back.
        SetUp();
        gravity = Vector(0.0, 0.0, -9.81);
        D dialog(cal, gravity);
        dialog.m_orientationWeight = cal.orientationWeight;
        dialog.show();
        EXPECT_EQ(Field(dialog, D::IDC_MAX_ITERATIONS)->text(), QStringLiteral("40"));
        EXPECT_EQ(Field(dialog, D::IDC_DAMPING)->text(), QorDDXFunctions::FormatDouble(0.5));
        EXPECT_EQ(Field(dialog, D::IDC_OUTLIERS)->text(), QStringLiteral("3"));
        EXPECT_EQ(Field(dialog, D::IDC_GRAVITY_Z)->text(), QorDDXFunctions::FormatDouble(-9.81));

        Field(dialog, D::IDC_ORIENTATION_WEIGHT)->setText(QStringLiteral("0.7"));
        // 1000 iterations and 0 outliers are the ends of their permitted ranges and must be
        // accepted.
        Field(dialog, D::IDC_MAX_ITERATIONS)->setText(QStringLiteral("1000"));
        Field(dialog, D::IDC_MIN_PERTURB_GAIN)->setText(QStringLiteral("0.02"));
        Field(dialog, D::IDC_OUTLIERS)->setText(QStringLiteral("0"));
        Field(dialog, D::IDC_ACCEPT_MAX)->setText(QStringLiteral("2.5"));
        Field(dialog, D::IDC_ACCEPT_AVG)->setText(QStringLiteral("1.5"));
        Field(dialog, D::IDC_GRAVITY_X)->setText(QString::fromLatin1(c.x));
        Field(dialog, D::IDC_GRAVITY_Y)->setText(QString::fromLatin1(c.y));
        Field(dialog, D::IDC_GRAVITY_Z)->setText(QString::fromLatin1(c.z));
        Click(dialog, 1);

        EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
        EXPECT_EQ(cal.optimizationParameters.maxIterations, 1000);
        EXPECT_DOUBLE_EQ(cal.optimizationParameters.MinPerturbGain, 0.02);
        // Damping was not typed over: its 0.5 went out to the field's text and came back
        // unchanged.
        EXPECT_DOUBLE_EQ(cal.optimizationParameters.Damping, 0.5);
        EXPECT_EQ(cal.maxOutlierCount, 0);
        EXPECT_DOUBLE_EQ(cal.maxTolerance, 2.5);
        EXPECT_DOUBLE_EQ(cal.avgTolerance, 1.5);
        // The weight is the caller's to copy.
        EXPECT_DOUBLE_EQ(dialog.m_orientationWeight, 0.7);
        EXPECT_DOUBLE_EQ(cal.orientationWeight, 0.3);
        EXPECT_NEAR(gravity.x, c.expected.x, 1e-12);
        EXPECT_NEAR(gravity.y, c.expected.y, 1e-12);
        EXPECT_NEAR(gravity.z, c.expected.z, 1e-12);
    }
}

TEST_F(RobotCalSettings, AValueOutOfRangeKeepsTheDialogOpenAndChangesNothing)
{
    struct Case
    {
        int control;
        const char* text;
        const char* message;
    };
    // The values lie one step outside the limits: 0 and 1001 around 1 to 1000, -1 and 51 around 0
    // to 50.
    const Case cases[] = {
        { D::IDC_MAX_ITERATIONS, "0", "Please enter an integer between 1 and 1000." },
        { D::IDC_MAX_ITERATIONS, "1001", "Please enter an integer between 1 and 1000." },
        { D::IDC_OUTLIERS, "51", "Please enter an integer between 0 and 50." },
        { D::IDC_OUTLIERS, "-1", "Please enter an integer between 0 and 50." },
    };
    // Taken once for all the cases, since none of them may change the calibration.
    const QString before = Settings(cal);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.control) + " " + c.text);
        m_prompts.prompts().clear();
        D dialog(cal, gravity);
        dialog.show();
        // Gravity comes before the outlier count: a refused OK must still leave the caller's vector alone.
        Field(dialog, D::IDC_GRAVITY_X)->setText(QStringLiteral("5"));
        Field(dialog, c.control)->setText(QString::fromLatin1(c.text));
        Click(dialog, 1);
        EXPECT_TRUE(dialog.isVisible());
        const auto shown = m_prompts.prompts().shown();
        // Stops the test here on a wrong count, because the next line reads the first entry.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, QString::fromLatin1(c.message));
        EXPECT_EQ(Settings(cal), before);
        EXPECT_EQ(gravity.x, 0.0);
        Click(dialog, 2);
        EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
        EXPECT_EQ(Settings(cal), before);
        EXPECT_EQ(gravity.z, -9.81);
    }
}

TEST_F(RobotCalSettings, SetDefaultsFillsTheFieldsAndReachesTheCalibrationOnlyOnOk)
{
    const QString before = Settings(cal);
    {
        D dialog(cal, gravity);
        dialog.show();
        Click(dialog, D::IDC_SET_DEFAULTS);
        EXPECT_EQ(Field(dialog, D::IDC_OUTLIERS)->text(), QStringLiteral("2"));
        EXPECT_EQ(Field(dialog, D::IDC_GRAVITY_Z)->text(), QorDDXFunctions::FormatDouble(-1.0));
        Click(dialog, 2);
        EXPECT_EQ(Settings(cal), before);
        EXPECT_EQ(gravity.z, -9.81);
    }

    // Through the owner's edit: the weight and the model's gravity come back as well.
    QTimer::singleShot(0, [] {
        // The timer is queued before Edit blocks in its modal loop, and that loop runs this code.
        // A failed ASSERT leaves just the lambda, not the test.
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        Click(*dialog, D::IDC_SET_DEFAULTS);
        Click(*dialog, 1);
    });
    // Points along x so that the return to (0, 0, -1) is visible.
    cal.Model().SetGravityVectorInPart(Vector(1.0, 0.0, 0.0));
    ASSERT_TRUE(D::Edit(cal));
    const OptimizationParameters defaults;
    // The lengths scaled to millimetres (1e-8 and 1e-4 times 25.4), as the fields show them with 8 decimals.
    EXPECT_DOUBLE_EQ(cal.optimizationParameters.PosTolerance, 0.00000025);
    // 0.00254 fits into 8 decimals, whereas 0.000000254 is cut to 0.00000025 above.
    EXPECT_DOUBLE_EQ(cal.optimizationParameters.PosDelta, 0.00254);
    // An angle does not depend on the unit of length, so it keeps its default unscaled.
    EXPECT_DOUBLE_EQ(cal.optimizationParameters.AngTolerance, defaults.AngTolerance);
    EXPECT_EQ(cal.optimizationParameters.maxIterations, defaults.maxIterations);
    EXPECT_EQ(cal.maxOutlierCount, 2);
    EXPECT_DOUBLE_EQ(cal.maxTolerance, 1.0);
    EXPECT_DOUBLE_EQ(cal.avgTolerance, 1.0);
    // Here the weight does arrive in the calibration, because Edit is the caller that copies it.
    EXPECT_DOUBLE_EQ(cal.orientationWeight, 0.1);
    const Vector g = cal.Model().GetGravityVectorInPart();
    EXPECT_EQ(g.x, 0.0);
    EXPECT_EQ(g.y, 0.0);
    EXPECT_EQ(g.z, -1.0);
}

TEST_F(RobotCalSettings, ScreenshotWithTheCalibrationsValues)
{
    D dialog(cal, gravity);
    dialog.m_orientationWeight = cal.orientationWeight;
    const QImage picture = windowshot::Take(dialog, QStringLiteral("tarvix-robot-calibration-settings"));
    EXPECT_TRUE(windowshot::LooksLikeWindow(picture, dialog));
}

} // namespace

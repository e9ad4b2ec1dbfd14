// The colour key control and the "Color Key" and "Base Colors" dialogs: label placement, the key painted into an
// image, the range check, which limits each method shows, and what reaches the colour map on apply.
#include "DialogTestSupport.h"
#include "qorcore/ui/ColorKeyControl.h"
#include "qorcore/ui/ColorOb.h"
#include "qorcore/ui/DColorObDiag.h"
#include "qorcore/ui/DialogKit.h"
#include "qorcore/ui/QorDataExchange.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Counts the two calls a colour map receives from the dialog, so a test can tell how often
// settings were applied and whether the bar was clicked.
class RecordingColorOb : public ColorOb
{
public:
    void OnApplyColorChanges() override { ++applied; }
    void OnColorBarClicked() override { ++clicked; }
    int applied = 0;
    int clicked = 0;
};

// Null when the id is unknown or belongs to another kind of control. The tests use the result
// unchecked, so an id must be given with its right type.
template <typename W>
W* Control(const QWidget& dialog, int id)
{
    return qobject_cast<W*>(QorDataExchange::FindControl(dialog, id));
}

// Allows 16 per channel, because a row of a gradient need not hold the exact colour of its end or
// middle.
bool Near(const QColor& actual, const QColor& expected)
{
    return std::abs(actual.red() - expected.red()) <= 16 && std::abs(actual.green() - expected.green()) <= 16 &&
           std::abs(actual.blue() - expected.blue()) <= 16;
}

// Turns the labels into plain pairs of value and row, in the order returned, so that a whole scale
// can be compared at once.
std::vector<std::pair<double, int>> Placed(const ColorOb& ob, int barPixels, int halfText)
{
    std::vector<std::pair<double, int>> out;
    for (const ColorKeyControl::ScaleLabel& label : ColorKeyControl::ScaleLabels(ob, barPixels, halfText))
        out.emplace_back(label.value, label.y);
    return out;
}

using Labels = std::vector<std::pair<double, int>>;

} // namespace

// Rows are kept between 0 and 190, the bar's 200 less the text height of 10. The value 0.5 would
// start at -5 and is moved to 0; -0.5 would start at 195 and is moved to 190.
TEST(ColorKeyControl, LabelsSitWhereTheirValuesAre)
{
    ColorOb ob;
    ob.settings.tolHigh = 0.25;
    ob.settings.tolLow = -0.25;
    ob.settings.rangeMethod = ColorObOpt::kTolerancedGraded;
    // Bar of 200 rows, text 10 high: a value's row is (0.5 - v) * 200 - 5.
    EXPECT_EQ(Placed(ob, 200, 5), (Labels{ { 0.5, 0 }, { 0.25, 45 }, { -0.25, 145 }, { -0.5, 190 } }));
    // Tolerances at the ends are kept on the bar.
    ob.settings.tolHigh = 0.5;
    ob.settings.tolLow = -0.5;
    ob.settings.rangeMethod = ColorObOpt::kGoNoGo;
    // Tolerances equal to the limits are not merged with them: all four labels remain, two on each
    // end row.
    EXPECT_EQ(Placed(ob, 200, 5), (Labels{ { 0.5, 0 }, { 0.5, 0 }, { -0.5, 190 }, { -0.5, 190 } }));

    ob.settings.rangeMethod = ColorObOpt::kSpecificRange;
    // This method ignores the tolerances and divides the range between the limits into four equal
    // parts, here 0.25 each.
    EXPECT_EQ(Placed(ob, 200, 5), (Labels{ { 0.5, 0 }, { 0.25, 45 }, { 0.0, 95 }, { -0.25, 145 }, { -0.5, 190 } }));

    ob.settings.rangeMethod = ColorObOpt::kEntireRange;
    ob.dataValues.Add(3.0);
    ob.dataValues.Add(-1.0);
    // The scale comes from the data and not from the limits: -1 to 3 in steps of 1. The value 2
    // lies a quarter of the way down, at 50 - 5 = 45.
    EXPECT_EQ(Placed(ob, 200, 5), (Labels{ { 3.0, 0 }, { 2.0, 45 }, { 1.0, 95 }, { 0.0, 145 }, { -1.0, 190 } }));

    // No labels without a scale: the object colour, a scale of no width, an unknown method.
    for (int method : { int(ColorObOpt::kObjectColor), 9 }) {
        ob.settings.rangeMethod = method;
        EXPECT_TRUE(Placed(ob, 200, 5).empty());
    }
    ob.settings.rangeMethod = ColorObOpt::kSpecificRange;
    // Equal limits leave a range of zero, on which no value can be given a row.
    ob.settings.satHigh = ob.settings.satLow = 0.1;
    EXPECT_TRUE(Placed(ob, 200, 5).empty());
    EXPECT_EQ(ColorKeyControl::LabelText(-0.03), QStringLiteral("-0.030"));
}

TEST(ColorKeyControl, PaintsTheBarOverTheLeftQuarterOnWhite)
{
    ColorOb ob;
    ob.settings.rangeMethod = ColorObOpt::kSpecificRange;
    ColorKeyControl key;
    key.SetColorOb(&ob);
    // A quarter of 120 is the bar's right edge at 30. With 241 rows, row 120 is the exact middle
    // and row 240 the last.
    key.resize(120, 241);
    QImage image(key.size(), QImage::Format_RGB32);
    // Black beforehand, so that white pixels later prove the control painted its own background.
    image.fill(Qt::black);
    {
        // The painter ends with this block, so the drawing is finished before the pixels are read.
        QPainter painter(&image);
        key.ColorBar(painter);
    }
    EXPECT_EQ(key.barRight, 30);
    EXPECT_EQ(key.barBottom, 241);
    EXPECT_TRUE(Near(image.pixelColor(15, 0), QColor(0, 0, 255)));
    EXPECT_TRUE(Near(image.pixelColor(15, 120), QColor(0, 255, 0)));
    EXPECT_TRUE(Near(image.pixelColor(15, 240), QColor(255, 0, 0)));
    EXPECT_EQ(image.pixelColor(32, 120), QColor(Qt::white)); // between the bar and its labels
    EXPECT_EQ(image.pixelColor(119, 240), QColor(Qt::white));
}

// A tolerance beyond its limit pushes the limit 0.01 past it: 0.7 over 0.5 gives 0.71. When the
// tolerances cross, the low one is set to the high one. In the last case this comes first: the low
// tolerance drops from 0.1 to -0.8, and then the low limit moves to -0.81.
TEST(ColorKeyDialog, RangeCheckKeepsTolerancesOrderedAndInsideTheLimits)
{
    struct
    {
        const char* what;
        double typed[4]; // satHigh, tolHigh, tolLow, satLow
        double stored[4];
    } const cases[] = {
        { "in order", { 0.5, 0.1, -0.1, -0.5 }, { 0.5, 0.1, -0.1, -0.5 } },
        { "high tolerance above its limit", { 0.5, 0.7, -0.1, -0.5 }, { 0.71, 0.7, -0.1, -0.5 } },
        { "low tolerance below its limit", { 0.5, 0.1, -0.6, -0.5 }, { 0.5, 0.1, -0.6, -0.61 } },
        { "tolerances crossed", { 0.5, -0.2, 0.1, -0.5 }, { 0.5, -0.2, -0.2, -0.5 } },
        { "both tolerances below the low limit", { 0.5, -0.8, 0.1, -0.5 }, { 0.5, -0.8, -0.8, -0.81 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh settings for each case, so nothing stored by the one before can make a check pass.
        ColorObOpt opt;
        DColorObDiag::RangeCheck(c.typed[0], c.typed[1], c.typed[2], c.typed[3], opt);
        EXPECT_DOUBLE_EQ(opt.satHigh, c.stored[0]);
        EXPECT_DOUBLE_EQ(opt.tolHigh, c.stored[1]);
        EXPECT_DOUBLE_EQ(opt.tolLow, c.stored[2]);
        EXPECT_DOUBLE_EQ(opt.satLow, c.stored[3]);
    }
}

// Adds nothing to DialogTest; it gives these tests a suite name of their own.
class ColorKeyDialogTest : public DialogTest
{
};

TEST_F(ColorKeyDialogTest, OpensWithTheMapsSettingsAndShowsTheLimitsEachMethodUses)
{
    RecordingColorOb ob;
    ob.settings.rangeMethod = ColorObOpt::kGoNoGo;
    ob.settings.tolHigh = 0.25;
    DColorObDiag dialog(&ob);
    // Needed for the checks below: isVisible is false for every child of a window that has not
    // been shown.
    dialog.show();
    EXPECT_EQ(Control<QLineEdit>(dialog, DColorObDiag::IDC_TOL_HIGH)->text(), QStringLiteral("0.25"));
    EXPECT_EQ(Control<QLineEdit>(dialog, DColorObDiag::IDC_SAT_LOW)->text(), QStringLiteral("-0.5"));
    EXPECT_TRUE(Control<QRadioButton>(dialog, DColorObDiag::IDC_METHOD_GO_NO_GO)->isChecked());

    struct
    {
        // Serves both as the index into kMethodButtons and as the value expected in rangeMethod,
        // so the buttons must stand in the order of the methods.
        int method;
        bool saturation, tolerance, autoRange;
    } const cases[] = { { 0, false, false, false }, { 1, false, true, false }, { 2, true, true, true },
                        { 3, true, false, true }, { 4, false, false, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        QTest::mouseClick(Control<QRadioButton>(dialog, DColorObDiag::kMethodButtons[c.method]), Qt::LeftButton);
        EXPECT_EQ(ob.settings.rangeMethod, c.method);
        for (int id : { DColorObDiag::IDC_SAT_HIGH, DColorObDiag::IDC_SAT_LOW, DColorObDiag::IDC_SAT_HIGH_GROUP,
                        DColorObDiag::IDC_SAT_LOW_GROUP })
            EXPECT_EQ(QorDataExchange::FindControl(dialog, id)->isVisible(), c.saturation) << id;
        for (int id : { DColorObDiag::IDC_TOL_HIGH, DColorObDiag::IDC_TOL_LOW, DColorObDiag::IDC_TOL_HIGH_GROUP,
                        DColorObDiag::IDC_TOL_LOW_GROUP })
            EXPECT_EQ(QorDataExchange::FindControl(dialog, id)->isVisible(), c.tolerance) << id;
        EXPECT_EQ(QorDataExchange::FindControl(dialog, DColorObDiag::IDC_AUTO_RANGE)->isVisible(), c.autoRange);
    }
    // One apply for each of the five clicks; opening the dialog applied nothing.
    EXPECT_EQ(ob.applied, 5);
}

// Apply reads the edits, corrects the values and stores them in the map only. The high limit is
// therefore 0.71 in the map while its edit still says 0.5.
TEST_F(ColorKeyDialogTest, ApplyCorrectsTheMapButLeavesWhatWasTyped)
{
    RecordingColorOb ob;
    ob.settings.rangeMethod = ColorObOpt::kTolerancedGraded;
    DColorObDiag dialog(&ob);
    dialog.show();
    Control<QLineEdit>(dialog, DColorObDiag::IDC_TOL_HIGH)->setText(QStringLiteral("0.7"));
    QTest::mouseClick(Control<QPushButton>(dialog, DColorObDiag::IDC_APPLY), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(ob.settings.tolHigh, 0.7);
    EXPECT_DOUBLE_EQ(ob.settings.satHigh, 0.71);
    EXPECT_EQ(Control<QLineEdit>(dialog, DColorObDiag::IDC_SAT_HIGH)->text(), QStringLiteral("0.5"));
    EXPECT_EQ(ob.applied, 1);

    // A text that is no number stops the apply: the map keeps its settings.
    m_prompts->QueueAnswer(dialogkit::IDOK);
    Control<QLineEdit>(dialog, DColorObDiag::IDC_SAT_LOW)->setText(QStringLiteral("low"));
    // A valid change beside the bad one: it must not reach the map either, since an apply takes
    // all the fields or none.
    Control<QLineEdit>(dialog, DColorObDiag::IDC_TOL_HIGH)->setText(QStringLiteral("0.1"));
    QTest::mouseClick(Control<QPushButton>(dialog, DColorObDiag::IDC_APPLY), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(ob.settings.tolHigh, 0.7);
    EXPECT_EQ(ob.applied, 1);
    // The user is told once, and the queued answer closes that message.
    EXPECT_EQ(m_prompts->shown().size(), 1u);
}

TEST_F(ColorKeyDialogTest, AutomaticLimitsReachTheEditsAndTheBarReportsClicks)
{
    RecordingColorOb ob;
    ob.settings.rangeMethod = ColorObOpt::kSpecificRange;
    ob.dataValues.Add(-1.0);
    ob.dataValues.Add(2.0);
    DColorObDiag dialog(&ob);
    dialog.show();
    QTest::mouseClick(Control<QPushButton>(dialog, DColorObDiag::IDC_AUTO_RANGE), Qt::LeftButton);
    EXPECT_EQ(Control<QLineEdit>(dialog, DColorObDiag::IDC_SAT_HIGH)->text(), QStringLiteral("2.00001"));
    EXPECT_EQ(Control<QLineEdit>(dialog, DColorObDiag::IDC_SAT_LOW)->text(), QStringLiteral("-1.00001"));
    EXPECT_DOUBLE_EQ(ob.settings.satHigh, 2.00001);
    EXPECT_EQ(ob.applied, 2); // once for the new limits, once for the apply that follows

    // A click on the key goes through the control to the map's OnColorBarClicked.
    QTest::mouseClick(dialog.KeyControl(), Qt::LeftButton);
    EXPECT_EQ(ob.clicked, 1);
}

// With autoRanges set, the limits are computed as the dialog opens, without a click on the button:
// the largest value 4 gives 4.00001 in the map and in the edit.
TEST_F(ColorKeyDialogTest, MapsWithAutomaticRangesRecomputeOnOpening)
{
    ColorOb ob;
    ob.autoRanges = 1;
    ob.settings.rangeMethod = ColorObOpt::kTolerancedGraded;
    ob.dataValues.Add(0.0);
    ob.dataValues.Add(4.0);
    DColorObDiag dialog(&ob);
    dialog.show();
    EXPECT_DOUBLE_EQ(ob.settings.satHigh, 4.00001);
    EXPECT_EQ(Control<QLineEdit>(dialog, DColorObDiag::IDC_SAT_HIGH)->text(), QStringLiteral("4.00001"));
}

// A colour that is not pure red, green or blue is offered as the default of its place: blue for
// high, green for middle, red for low.
TEST_F(ColorKeyDialogTest, BaseColoursOfferRedGreenBlueAndKeepDefaultsForOtherColours)
{
    ColorOb ob;
    ob.settings.highColor = Vector(0, 0, 0); // none of red, green, blue
    ob.settings.midColor = Vector(0.2, 0.9, 0.9);
    ob.settings.lowColor = Vector(0.6, 0, 0);
    DColorObDiag dialog(&ob);
    dialog.show();

    std::vector<int> offered;
    QStringList texts;
    // Registered before the click below, because that click opens the dialog and the results are
    // checked as soon as it returns.
    WhenShown<DBaseColors>([&](DBaseColors& colours) {
        for (int id : { DBaseColors::IDC_HIGH, DBaseColors::IDC_MID, DBaseColors::IDC_LOW })
            offered.push_back(Control<QComboBox>(colours, id)->currentIndex());
        auto* mid = Control<QComboBox>(colours, DBaseColors::IDC_MID);
        for (int i = 0; i < mid->count(); ++i)
            texts << mid->itemText(i);
        // Only the low colour is changed; the other two boxes are accepted as offered.
        Control<QComboBox>(colours, DBaseColors::IDC_LOW)->setCurrentIndex(DBaseColors::kBlue);
        colours.accept();
    });
    QTest::mouseClick(Control<QPushButton>(dialog, DColorObDiag::IDC_CHANGE_BASE_COLORS), Qt::LeftButton);
    EXPECT_EQ(offered, (std::vector<int>{ DBaseColors::kBlue, DBaseColors::kGreen, DBaseColors::kRed }));
    EXPECT_EQ(texts, (QStringList{ QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue") }));
    EXPECT_EQ(ob.settings.highColor, Vector(0, 0, 1));
    // Accepting writes all three choices back, so the mixed middle colour becomes pure green
    // though nobody touched its box.
    EXPECT_EQ(ob.settings.midColor, Vector(0, 1, 0));
    // Blue is now both high and low: the dialog accepts the same colour twice.
    EXPECT_EQ(ob.settings.lowColor, Vector(0, 0, 1));
}

TEST_F(ColorKeyDialogTest, PopDialogAppliesOnOk)
{
    RecordingColorOb ob;
    WhenShown<DColorObDiag>([](DColorObDiag& dialog) {
        QTest::mouseClick(Control<QRadioButton>(dialog, DColorObDiag::IDC_METHOD_SPECIFIC), Qt::LeftButton);
        Control<QLineEdit>(dialog, DColorObDiag::IDC_SAT_HIGH)->setText(QStringLiteral("2"));
        dialog.accept();
    });
    EXPECT_EQ(ob.PopDialog(), dialogkit::IDOK);
    EXPECT_EQ(ob.settings.rangeMethod, ColorObOpt::kSpecificRange);
    EXPECT_DOUBLE_EQ(ob.settings.satHigh, 2.0);
    // One apply for the click on the method and one for OK, which also brings in the limit typed
    // in between.
    EXPECT_EQ(ob.applied, 2);

    // A new handler for the second dialog; closing it by reject must come back from PopDialog as
    // IDCANCEL.
    WhenShown<DColorObDiag>([](DColorObDiag& dialog) { dialog.reject(); });
    EXPECT_EQ(ob.PopDialog(), dialogkit::IDCANCEL);
}

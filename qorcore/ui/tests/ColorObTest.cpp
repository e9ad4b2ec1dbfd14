// The colour map: colours of values by each ranging method, the statistics and automatic limits, the colour bar
// drawn into an image, and the stored forms against bytes worked out by hand.
#include "StoredFormTable.h"
#include "platform/Exceptions.h"
#include "qorcore/ui/ColorOb.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using TestBytes::Hex;

// Counts the calls of the hook that announces changed limits, so the range tests can tell a change
// that was announced from a call that changed nothing.
class CountingColorOb : public ColorOb
{
public:
    void OnApplyColorChanges() override { ++applied; }
    int applied = 0;
};

// Only the values and the method are set; the limits keep their defaults of 0.5 and -0.5 for
// saturation and 0.03 and -0.03 for tolerance, and several expectations below are worked out from
// those.
ColorOb WithValues(std::initializer_list<double> values, int method)
{
    ColorOb ob;
    for (double v : values)
        ob.dataValues.Add(v);
    ob.settings.rangeMethod = method;
    return ob;
}

// The components are compared with a small tolerance because blended colours are divided by their
// largest component and need not come out exact to the last bit.
void ExpectColour(const Vector& actual, const Vector& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
    EXPECT_NEAR(actual.z, expected.z, 1e-12);
}

// One value with the colour and the out-of-range flag that GetColor must give for it. The two are
// separate results: black with flag 0 and red with flag 1 both occur below.
struct ColourCase
{
    double value;
    Vector colour;
    int outOfRange;
};

void ExpectColours(const ColorOb& ob, const std::vector<ColourCase>& cases)
{
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.value);
        // No case expects -1, so a GetColor that leaves the flag unwritten fails here.
        int flag = -1;
        ExpectColour(ob.GetColor(c.value, &flag), c.colour);
        EXPECT_EQ(flag, c.outOfRange);
    }
}

const Vector kRed(1, 0, 0), kGreen(0, 1, 0), kBlue(0, 0, 1), kBlack(0, 0, 0), kGrey(0.5, 0.5, 0.5);

// 0.03 and -0.03 as little-endian doubles.
const char* const kTolHighBytes = "b8 1e 85 eb 51 b8 9e 3f";
const char* const kTolLowBytes = "b8 1e 85 eb 51 b8 9e bf";

// The stored settings with default content: a version byte, the method as a 32-bit integer, the
// four limits, the optional flag, then six colours of three doubles. With the flag that makes 1 +
// 4 + 32 + 4 + 144 = 185 bytes, without it 181. Leaving out the flag does not change the version
// byte, so a caller who wants the older form must set that byte to 0 itself.
QByteArray DefaultSettingsBytes(bool withFlag)
{
    return Hex("01 04000000"
               "000000000000e03f 000000000000e0bf") +
           Hex(kTolHighBytes) + Hex(kTolLowBytes) + (withFlag ? Hex("01000000") : QByteArray()) +
           Hex("0000000000000000 0000000000000000 0000000000000000"    // above
               "0000000000000000 0000000000000000 0000000000000000"    // below
               "0000000000000000 0000000000000000 000000000000f03f"    // high: blue
               "0000000000000000 000000000000f03f 0000000000000000"    // mid: green
               "000000000000f03f 0000000000000000 0000000000000000"    // low: red
               "000000000000f03f 0000000000000000 0000000000000000");  // object: red
}

} // namespace

// The data's own smallest and largest value span the scale, so -1 lies at t = (-1 + 2) / 4 = 0.25.
// Values beyond the data get the above or below colour, which is black by default, and set the
// flag.
TEST(ColorObColours, EntireRangeRunsFromRedAtTheSmallestToBlueAtTheLargest)
{
    const ColorOb ob = WithValues({ -2.0, 0.0, 1.0, 2.0 }, ColorObOpt::kEntireRange);
    ExpectColours(ob, { { -2.0, kRed, 0 },
                        { 0.0, kGreen, 0 },
                        { 2.0, kBlue, 0 },
                        // t = 0.25: half red, half green, brightened to full yellow.
                        { -1.0, Vector(1, 1, 0), 0 },
                        { 2.5, kBlack, 1 },
                        { -2.5, kBlack, 1 } });
}

TEST(ColorObColours, ToleranceMethodsWithTheDefaultLimits)
{
    ColorOb ob;
    // The tolerances themselves still count as inside, hence grey at exactly 0.03 and -0.03.
    // Outside them the colour is graded up to the saturation limit: 0.265 is (0.265 - 0.03) / 0.47
    // = 0.5 of the way.
    ob.settings.rangeMethod = ColorObOpt::kTolerancedGraded;
    ExpectColours(ob, { { 0.0, kGrey, 0 },
                        { 0.03, kGrey, 0 },
                        { -0.03, kGrey, 0 },
                        { 0.5, kBlue, 0 },
                        { -0.5, kRed, 0 },
                        // Halfway out from the high tolerance: t = 0.85, mid 0.3 and high 0.7, brightened.
                        { 0.265, Vector(0, 0.3 / 0.7, 1), 0 },
                        { 0.6, kBlack, 1 },
                        { -0.6, kBlack, 1 } });
    // The out-of-range colour is brightened like the others: 0.2 divided by the largest component,
    // also 0.2, gives full red. Black has no component to scale up and stays black. The flag
    // remains 1 whatever the colour is.
    ob.settings.aboveColor = Vector(0.2, 0, 0);
    ExpectColours(ob, { { 0.6, kRed, 1 } });

    // This method looks at the tolerances only, so 10.0 is plain blue with flag 0 although it lies
    // far beyond the saturation limit of 0.5. There is no grading: 0.031 is already full blue.
    ob.settings.rangeMethod = ColorObOpt::kGoNoGo;
    ExpectColours(ob, { { 0.031, kBlue, 0 },
                        { 0.03, kGreen, 0 },
                        { -0.03, kGreen, 0 },
                        { -0.031, kRed, 0 },
                        { 10.0, kBlue, 0 } });
}

TEST(ColorObColours, ObjectColourSpecificRangeAndUnknownMethods)
{
    ColorOb ob;
    // The value plays no part in this method. The colour is divided by its largest component, 0.5,
    // which turns (0.25, 0.5, 0) into (0.5, 1, 0).
    ob.settings.objectColor = Vector(0.25, 0.5, 0);
    ob.settings.rangeMethod = ColorObOpt::kObjectColor;
    ExpectColours(ob, { { 123.0, Vector(0.5, 1, 0), 0 } });

    // The scale now runs between the saturation limits, both of which belong to it: 0.5 is still
    // blue, while 0.51 is out of range.
    ob.settings.rangeMethod = ColorObOpt::kSpecificRange;
    ExpectColours(ob, { { 0.0, kGreen, 0 }, { 0.5, kBlue, 0 }, { -0.5, kRed, 0 }, { 0.51, kBlack, 1 } });

    // A number that names no method gives black, but without the out-of-range flag, which tells it
    // apart from a value beyond the limits.
    ob.settings.rangeMethod = 7;
    ExpectColours(ob, { { 0.0, kBlack, 0 } });
}

TEST(ColorObColours, RangesWithoutWidthAndValuesThatAreNoNumbersStayDefined)
{
    // One value: the entire range has no width, so its value sits in the middle of the scale.
    const ColorOb single = WithValues({ 0.2 }, ColorObOpt::kEntireRange);
    ExpectColours(single, { { 0.2, kGreen, 0 }, { 0.3, kBlack, 1 } });
    // The middle of the scale is half the default bar height of 600.
    EXPECT_DOUBLE_EQ(single.GetScaleHeight(0.2), 300.0);

    ColorOb equalLimits;
    equalLimits.settings.rangeMethod = ColorObOpt::kSpecificRange;
    // Both limits become 1.0, so working out t as (value - low) / (high - low) would divide zero
    // by zero. The value must still land in the middle of the scale, and its height must be
    // finite.
    equalLimits.settings.satHigh = equalLimits.settings.satLow = 1.0;
    ExpectColours(equalLimits, { { 1.0, kGreen, 0 } });
    EXPECT_TRUE(std::isfinite(equalLimits.GetScaleHeight(1.0)));

    // Comparisons with a NaN are false, so a check for "above the high limit" or "below the low
    // limit" does not catch it. It has to come out as out of range by both methods tried here.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int method : { ColorObOpt::kTolerancedGraded, ColorObOpt::kSpecificRange }) {
        equalLimits.settings.rangeMethod = method;
        // Gives the range its width back, from -1 to 1, so that the NaN is tested and not the
        // missing width.
        equalLimits.settings.satLow = -1.0;
        ExpectColours(equalLimits, { { nan, kBlack, 1 } });
    }
    EXPECT_EQ(single.GetColorComponent(nan, ColorOb::kMid), 0.0);
}

// The three weights are straight ramps that add up to 1 within 0 to 1: low falls from 1 to 0 over
// the first half, high rises over the second, and mid peaks at 0.5. Outside that span all three
// are 0 rather than held at the end value.
TEST(ColorObColours, ComponentWeightsAndPlatformColourValues)
{
    const ColorOb ob;
    struct
    {
        double t;
        double high, mid, low;
    } const weights[] = { { 0.0, 0, 0, 1 }, { 0.25, 0, 0.5, 0.5 }, { 0.5, 0, 1, 0 }, { 0.75, 0.5, 0.5, 0 },
                          { 1.0, 1, 0, 0 }, { -0.1, 0, 0, 0 }, { 1.1, 0, 0, 0 } };
    for (const auto& w : weights) {
        SCOPED_TRACE(w.t);
        EXPECT_DOUBLE_EQ(ob.GetColorComponent(w.t, ColorOb::kHigh), w.high);
        EXPECT_DOUBLE_EQ(ob.GetColorComponent(w.t, ColorOb::kMid), w.mid);
        EXPECT_DOUBLE_EQ(ob.GetColorComponent(w.t, ColorOb::kLow), w.low);
        // Component 3 is none of the three, and its weight is 0 for each t.
        EXPECT_EQ(ob.GetColorComponent(w.t, 3), 0.0);
    }

    EXPECT_EQ(ColorOb::ToColorRef(Vector(0.5, 1, 0)), 0x00FF7Fu);    // 127.5 truncates to 127, red lowest
    EXPECT_EQ(ColorOb::ToColorRef(Vector(0, 0, 1)), 0xFF0000u);
    EXPECT_EQ(ColorOb::ToColorRef(Vector(1.5, -0.5, 0)), 0x00817Eu); // low bytes of 382 and -127
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Converting a NaN or 1e300 to an integer is undefined in C++, so such components have to be
    // caught before the conversion. Both become 0, and only blue is left.
    EXPECT_EQ(ColorOb::ToColorRef(Vector(nan, 1e300, 1)), 0xFF0000u);
}

TEST(ColorObRanges, AutomaticLimitsFromTheData)
{
    CountingColorOb ob;
    ob.dataValues.Add(0.01);
    ob.dataValues.Add(-0.02);
    // The limits are taken from the data, but never inside the tolerances: the largest value 0.01
    // is below 0.03, so 0.03 decides. The tolerances stay as they were.
    ob.OnSetRanges();
    // Values within the tolerances: the saturation limits go just beyond the tolerances.
    EXPECT_DOUBLE_EQ(ob.settings.satHigh, 0.03 + 1e-5);
    EXPECT_DOUBLE_EQ(ob.settings.satLow, -0.03 - 1e-5);
    EXPECT_DOUBLE_EQ(ob.settings.tolHigh, 0.03);
    EXPECT_EQ(ob.applied, 1);

    ob.dataValues.Add(2.0);
    // An argument of 0 uses the extremes of the data. The largest value 2.0 now lies beyond the
    // tolerance and sets the high limit, while the smallest, -0.02, is still within it, so the low
    // limit does not move.
    ob.AutoSetRanges(0.0);
    EXPECT_DOUBLE_EQ(ob.settings.satHigh, 2.0 + 1e-5);
    EXPECT_DOUBLE_EQ(ob.settings.satLow, -0.03 - 1e-5);

    // Average 2, spread about it 1: twice that for saturation, once for tolerance.
    ob.dataValues.Clear();
    for (double v : { 1.0, 2.0, 3.0 })
        ob.dataValues.Add(v);
    // A positive argument is the number of spreads for the saturation limits: 2 - 2 * 1 = 0 and 2
    // + 2 * 1 = 4. The spread is 1 because the sum of the deviations, 1 + 0 + 1, is divided by n -
    // 1 = 2; dividing by n would make it smaller. The count of 3 covers the three calls so far.
    ob.AutoSetRanges(2.0);
    EXPECT_DOUBLE_EQ(ob.settings.satLow, 0.0);
    EXPECT_DOUBLE_EQ(ob.settings.satHigh, 4.0);
    EXPECT_DOUBLE_EQ(ob.settings.tolLow, 1.0);
    EXPECT_DOUBLE_EQ(ob.settings.tolHigh, 3.0);
    EXPECT_EQ(ob.applied, 3);

    // One value is not enough: nothing changes and nobody is told.
    ob.dataValues.Clear();
    ob.dataValues.Add(9.0);
    ob.AutoSetRanges(-1.0);
    EXPECT_DOUBLE_EQ(ob.settings.satHigh, 4.0);
    EXPECT_EQ(ob.applied, 3);
}

TEST(ColorObRanges, ScalingAndSaturationBeyondTolerance)
{
    ColorOb ob = WithValues({ 1.0, -2.0 }, ColorObOpt::kSpecificRange);
    // Values and limits are multiplied together, so each value keeps its place on the scale. The
    // default limits 0.5 and -0.03 become 5 and -0.3.
    ob.Scale(10.0);
    EXPECT_EQ(ob.dataValues.values(), (std::vector<double>{ 10.0, -20.0 }));
    EXPECT_DOUBLE_EQ(ob.settings.satHigh, 5.0);
    EXPECT_DOUBLE_EQ(ob.settings.tolLow, -0.3);
    EXPECT_DOUBLE_EQ(ob.settings.GetSatRange(), 10.0);
    EXPECT_DOUBLE_EQ(ob.settings.GetTolRange(), 0.6);

    ColorObOpt opt;
    opt.tolHigh = 0.6;
    // A saturation limit that is not beyond its tolerance is set to the tolerance times the
    // factor: 0.6 * 1.5 = 0.9. Each side is judged separately.
    opt.EnsureSatLimitsAreBeyondTolerance(1.5);
    EXPECT_DOUBLE_EQ(opt.satHigh, 0.9);
    EXPECT_DOUBLE_EQ(opt.satLow, -0.5); // its tolerance is inside: unchanged
    // The tolerance now equals the saturation limit. Equal does not count as beyond, so the limit
    // moves out to -0.5 * 2 = -1.
    opt.tolLow = -0.5;
    opt.EnsureSatLimitsAreBeyondTolerance(2.0);
    EXPECT_DOUBLE_EQ(opt.satLow, -1.0);
}

TEST(ColorObRanges, CountsAndStatistics)
{
    const ColorOb ob = WithValues({ -0.05, -0.03, 0.0, 0.02, 0.04 }, ColorObOpt::kEntireRange);
    int count = -1;
    double fraction = -1.0;
    // Both ends are included: -0.03, 0.0 and 0.02 are hits, 3 of 5 values. This result is a
    // fraction, whereas GetToleranceCounts below gives percentages.
    ob.GetRangeHitCount(-0.03, 0.02, count, fraction);
    EXPECT_EQ(count, 3);
    EXPECT_DOUBLE_EQ(fraction, 0.6);

    int in = -1, out = -1;
    double inPercent = -1, outPercent = -1;
    ASSERT_TRUE(ob.GetToleranceCounts(in, out, inPercent, outPercent));
    EXPECT_EQ(in, 3);
    EXPECT_EQ(out, 2);
    EXPECT_DOUBLE_EQ(outPercent, 40.0);
    EXPECT_DOUBLE_EQ(inPercent, 60.0);
    EXPECT_DOUBLE_EQ(ob.GetMax(), 0.04);
    EXPECT_DOUBLE_EQ(ob.GetMin(), -0.05);
    EXPECT_DOUBLE_EQ(ob.GetMaxofAbs(), 0.05);
    EXPECT_DOUBLE_EQ(ob.GetMinofAbs(), 0.0);

    // Without values there is nothing to divide by. The counts left over from the calls above must
    // be set back to 0, and the tolerance counts report the lack of data by returning false.
    const ColorOb empty;
    empty.GetRangeHitCount(-1, 1, count, fraction);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(fraction, 0.0);
    EXPECT_FALSE(empty.GetToleranceCounts(in, out, inPercent, outPercent));
    EXPECT_EQ(in + out, 0);
}

TEST(ColorObBar, DrawnAtTheRightAndBottomOverTheRangeTheColoursUse)
{
    // Data of +-0.05 against the default +-0.5 limits: the bar of the entire-range method must show the data's
    // range, or most of it is out-of-range black.
    ColorOb ob = WithValues({ -0.05, 0.0, 0.05 }, ColorObOpt::kEntireRange);
    QImage image(400, 800, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read and before a second painter
        // is opened on the same image; a paint device takes only one painter at a time.
        QPainter painter(&image);
        ob.DrawColorBar(painter, 1);
    }
    // right = 400 - 180 - 60, bottom = 800 - 60.
    EXPECT_EQ(ob.barRight, 160);
    EXPECT_EQ(ob.barLeft, 100);
    EXPECT_EQ(ob.barBottom, 740);
    EXPECT_EQ(ob.barTop, 140);
    EXPECT_EQ(ob.barIndex, 1);
    // Five rows below the top t = 1 - 5/600: high 0.983, mid 0.017, brightened to green 0.017 * 255 = 4.
    EXPECT_EQ(image.pixelColor(130, 145), QColor(0, 4, 255));
    EXPECT_EQ(image.pixelColor(130, 440), QColor(0, 255, 0));     // the middle row is 0, t = 0.5
    // The mirror image of the upper check: five rows above the bottom t = 5/600, so red is full
    // and green is 4.
    EXPECT_EQ(image.pixelColor(130, 735), QColor(255, 4, 0));
    EXPECT_EQ(image.pixelColor(100, 440), QColor(128, 128, 128)); // outline
    // The side face at x = right + 15 shows row 455 (t = 0.475: mid 0.95, low 0.05), shifted up by 15.
    EXPECT_EQ(image.pixelColor(175, 440), QColor(13, 255, 0));
    EXPECT_EQ(image.pixelColor(140, 125), QColor(0, 0, 255));   // top face in the colour of the top
    EXPECT_EQ(image.pixelColor(20, 440), QColor(Qt::white));

    // A bar without height still draws, in the colour of its top.
    ob.barHeight = 0;
    QPainter painter(&image);
    ob.DrawColorBar(painter, 0);
    EXPECT_EQ(ob.barTop, ob.barBottom);
}

TEST(ColorObStoredForm, BytesWorkedOutByHand)
{
    TestBytes::ExpectStoredForms({
        { "default settings", [] { return std::make_unique<ColorObOpt>(); }, DefaultSettingsBytes(true) },
        { "filled settings",
          [] {
              auto opt = std::make_unique<ColorObOpt>();
              // The values differ from the defaults in every field, and the limits differ from one
              // another, so a field that is skipped or stored in the wrong place shows up in the
              // bytes.
              opt->rangeMethod = 2;
              opt->satHigh = 2.0;
              opt->satLow = -1.0;
              opt->tolHigh = 0.25;
              opt->tolLow = -0.25;
              opt->extraFlag = 7;
              opt->aboveColor = Vector(0.5, 0, 0);
              opt->belowColor = Vector(0, 0.5, 0);
              opt->highColor = Vector(0, 0, 0.5);
              opt->midColor = Vector(1, 1, 1);
              opt->lowColor = Vector(0, 0, 0);
              opt->objectColor = Vector(-1, 0, 2);
              return opt;
          },
          Hex("01 02000000 0000000000000040 000000000000f0bf 000000000000d03f 000000000000d0bf 07000000"
              "000000000000e03f 0000000000000000 0000000000000000"
              "0000000000000000 000000000000e03f 0000000000000000"
              "0000000000000000 0000000000000000 000000000000e03f"
              "000000000000f03f 000000000000f03f 000000000000f03f"
              "0000000000000000 0000000000000000 0000000000000000"
              "000000000000f0bf 0000000000000000 0000000000000040") },
        { "colour map with values",
          [] {
              auto ob = std::make_unique<ColorOb>();
              ob->dataValues.Add(1.5);
              ob->dataValues.Add(-2.0);
              ob->autoRanges = 1;
              ob->barHeight = 99; // drawing fields are not stored
              return ob;
          },
          Hex("01") + DefaultSettingsBytes(true) +
              Hex("00 02000000 000000000000f83f 00000000000000c0  01000000") },
    });
    EXPECT_EQ(DefaultSettingsBytes(true).size(), 185);
}

TEST(ColorObStoredForm, OlderFormsWithoutTheLaterFields)
{
    // The older form has version 0 and no flag. Byte 1 is the lowest byte of the method, which
    // makes it 3.
    QByteArray old = DefaultSettingsBytes(false);
    old[0] = 0;
    old[1] = 3;
    ColorObOpt opt;
    // A field the stored form lacks keeps what the object held before loading: 5 here, and the
    // default of 1 in the fresh object below. The object colour comes last, so its check shows
    // that the reader did not skip four bytes for the absent flag.
    opt.extraFlag = 5;
    ASSERT_TRUE(TestBytes::LoadObject(old, opt));
    EXPECT_EQ(opt.rangeMethod, 3);
    EXPECT_EQ(opt.extraFlag, 5);
    EXPECT_EQ(opt.objectColor, Vector(1, 0, 0));
    ColorObOpt fresh;
    ASSERT_TRUE(TestBytes::LoadObject(old, fresh));
    EXPECT_EQ(fresh.extraFlag, 1);

    ColorOb ob;
    // Version 0 of the colour map ends after the values, without the automatic-range setting. The
    // settings inside carry a version byte of their own, which may be newer.
    ASSERT_TRUE(TestBytes::LoadObject(Hex("00") + DefaultSettingsBytes(true) + Hex("00 01000000 000000000000f03f"),
                                      ob));
    EXPECT_EQ(ob.autoRanges, 0);
    EXPECT_EQ(ob.dataValues.values(), std::vector<double>{ 1.0 });
}

TEST(ColorObStoredForm, LoadingReplacesTheValuesAndAFailedLoadChangesNothing)
{
    ColorOb ob = WithValues({ 7.0, 8.0 }, ColorObOpt::kSpecificRange);
    const QByteArray stored = Hex("01") + DefaultSettingsBytes(true) + Hex("00 01000000 000000000000f03f 00000000");
    // The target already holds two values and another method; loading has to replace them, not
    // append to them.
    ASSERT_TRUE(TestBytes::LoadObject(stored, ob));
    EXPECT_EQ(ob.dataValues.values(), std::vector<double>{ 1.0 });
    EXPECT_EQ(ob.settings.rangeMethod, ColorObOpt::kEntireRange);

    ColorOb kept = WithValues({ 7.0 }, ColorObOpt::kSpecificRange);
    kept.autoRanges = 1;
    // The cut removes the 4 bytes of the last field and 2 of the value's 8. Reading therefore
    // fails after the settings and the count have been read, which a load writing straight into
    // the object would not survive unchanged.
    EXPECT_THROW(TestBytes::LoadDamaged(stored.left(stored.size() - 6), kept), CArchiveException);
    EXPECT_EQ(kept.dataValues.values(), std::vector<double>{ 7.0 });
    EXPECT_EQ(kept.settings.rangeMethod, ColorObOpt::kSpecificRange);
    EXPECT_EQ(kept.autoRanges, 1);
}

TEST(ColorObStoredForm, CopiesTakeTheValuesAndSettingsButNotTheDrawing)
{
    ColorOb source = WithValues({ 3.0 }, ColorObOpt::kGoNoGo);
    source.autoRanges = 1;
    source.settings.extraFlag = 9;
    source.barHeight = 10;
    ColorOb copy;
    // Assigned to an existing object on purpose, so the assignment operator runs and not the copy
    // constructor. The target keeps its own bar height of 600.
    copy = source;
    EXPECT_EQ(copy.dataValues.values(), std::vector<double>{ 3.0 });
    EXPECT_EQ(copy.settings.rangeMethod, ColorObOpt::kGoNoGo);
    EXPECT_EQ(copy.settings.extraFlag, 9);
    EXPECT_EQ(copy.autoRanges, 1);
    EXPECT_EQ(copy.barHeight, 600);
}

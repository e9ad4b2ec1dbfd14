/*
 * Maps values to colours under one of several range methods and draws the matching legend bar.
 * ColorObOpt holds the limits and colours, ColorOb adds the data values and the bar's geometry.
 * GetColor chooses by rangeMethod, mixes the graded colours through Blend and brightens the
 * result. DrawColorBar goes the other way, turning each row into a value with ValueAtRow and
 * colouring it with GetColor, so bar and data agree. Both classes save a version byte first, which
 * lets older archives without the last flag load.
 */
#include "qorcore/ui/ColorOb.h"

#include "platform/CArchive.h"
#include "qorcore/ui/DColorObDiag.h"
#include "qorcore/ui/DialogKit.h"

#include <QColor>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <limits>

IMPLEMENT_SERIAL(ColorObOpt, CObject, 0)
IMPLEMENT_SERIAL(ColorOb, CObject, 0)

namespace {

// Puts the automatic limits just past the data and the tolerances, so the scale has some width
// even when all values are equal.
constexpr double kAutoRangeMargin = 1e-5;

// Divides every component by the largest, so the brightest becomes 1; black stays black.
Vector Brightened(const Vector& colour)
{
    // For example (0.2, 0.4, 0) becomes (0.5, 1, 0): the hue stays and only the brightness
    // changes.
    const double largest = std::max({ colour.x, colour.y, colour.z });
    if (!(largest > 0.0))
        return colour;
    return Vector(colour.x / largest, colour.y / largest, colour.z / largest);
}

// Position of v on a scale from low (0) to high (1); a scale of no width puts everything in its middle.
double ScalePosition(double v, double low, double high)
{
    const double width = high - low;
    if (!(width > 0.0) || !std::isfinite(width))
        return 0.5;
    // Not clamped: values outside the limits give results below 0 or above 1, so GetColor checks
    // the limits before it blends.
    return (v - low) / width;
}

// Cuts off the fraction, so 0.5 gives 127. The range test comes before the cast, which would be
// undefined for NaN or huge values; those give 0. Other components above 1 wrap instead of
// stopping at 255: 2.0 gives 510, which leaves 254.
int ColourByte(double component)
{
    const double scaled = component * 255.0;
    if (!(scaled > double(std::numeric_limits<int>::min()) && scaled < double(std::numeric_limits<int>::max())))
        return 0;
    return int(scaled) & 0xFF;
}

QColor PenColour(const Vector& colour)
{
    return dialogkit::ColourFrom(ColorOb::ToColorRef(colour));
}

} // namespace

// ---- ColorObOpt ----

ColorObOpt::ColorObOpt(const ColorObOpt& other) : CObject()
{
    *this = other;
}

// The copy constructor and the loading half of Serialize both go through here, so a field added to
// the class must be added to this list as well.
ColorObOpt& ColorObOpt::operator=(const ColorObOpt& other)
{
    if (&other == this)
        return *this;
    rangeMethod = other.rangeMethod;
    satHigh = other.satHigh;
    satLow = other.satLow;
    tolHigh = other.tolHigh;
    tolLow = other.tolLow;
    extraFlag = other.extraFlag;
    aboveColor = other.aboveColor;
    belowColor = other.belowColor;
    highColor = other.highColor;
    midColor = other.midColor;
    lowColor = other.lowColor;
    objectColor = other.objectColor;
    return *this;
}

// Reading must follow the writing order exactly: version, method, four limits, flag, six colours.
// Loading fills a copy that is assigned only at the end, so an exception part way leaves the
// settings as they were.
void ColorObOpt::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << BYTE(1) << qint32(rangeMethod) << satHigh << satLow << tolHigh << tolLow << qint32(extraFlag);
        for (Vector* colour : { &aboveColor, &belowColor, &highColor, &midColor, &lowColor, &objectColor })
            colour->Serialize(ar);
        return;
    }
    // An older form without extraFlag keeps the flag held.
    ColorObOpt read(*this);
    BYTE version = 0;
    qint32 method = 0;
    ar >> version >> method >> read.satHigh >> read.satLow >> read.tolHigh >> read.tolLow;
    read.rangeMethod = method;
    if (version != 0) {
        qint32 flag = 0;
        ar >> flag;
        read.extraFlag = flag;
    }
    for (Vector* colour : { &read.aboveColor, &read.belowColor, &read.highColor, &read.midColor, &read.lowColor,
                            &read.objectColor })
        colour->Serialize(ar);
    *this = read;
}

void ColorObOpt::Scale(double factor)
{
    satHigh *= factor;
    satLow *= factor;
    tolHigh *= factor;
    tolLow *= factor;
}

// Expects a factor above 1, a positive tolHigh and a negative tolLow, where multiplying moves a
// limit outwards. With factor 1.1, a tolHigh of 5 against a satHigh of 4 makes satHigh 5.5. Limits
// already beyond their tolerance are not touched.
void ColorObOpt::EnsureSatLimitsAreBeyondTolerance(double factor)
{
    if (tolHigh >= satHigh)
        satHigh = tolHigh * factor;
    if (tolLow <= satLow)
        satLow = tolLow * factor;
}

// ---- ColorOb ----

ColorOb::ColorOb(const ColorOb& other) : CObject(), dataValues(other.dataValues), settings(other.settings),
    autoRanges(other.autoRanges)
{
}

ColorOb& ColorOb::operator=(const ColorOb& other)
{
    if (&other == this)
        return *this;
    settings = other.settings;
    dataValues = other.dataValues;
    autoRanges = other.autoRanges;
    return *this;
}

void ColorOb::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << BYTE(1);
        settings.Serialize(ar);
        dataValues.Serialize(ar);
        ar << qint32(autoRanges);
        return;
    }
    // Read into fresh parts: the array adds what it reads to what it holds, and a load that fails part way must
    // not leave a mixture behind.
    BYTE version = 0;
    ar >> version;
    ColorObOpt readSettings(settings);
    readSettings.Serialize(ar);
    DoubleArray readValues;
    readValues.Serialize(ar);
    // A version 0 archive does not contain this flag, so the current one is carried over.
    qint32 readAuto = autoRanges;
    if (version != 0)
        ar >> readAuto;
    settings = readSettings;
    dataValues = readValues;
    autoRanges = readAuto;
}

// A factor that is not positive selects the limits taken from the smallest and largest value.
void ColorOb::OnSetRanges()
{
    AutoSetRanges(-1.0);
}

// Needs at least two values and otherwise changes nothing. A positive factor sets all four limits
// around the average: factor 2, average 10 and a deviation of 1.5 give a spread of 3, so
// saturation runs from 7 to 13 and tolerance from 8.5 to 11.5. Any other factor keeps the
// tolerances and moves only the saturation limits.
void ColorOb::AutoSetRanges(double factor)
{
    if (dataValues.GetSize() < 2)
        return;
    if (factor > 0.0) {
        const double average = dataValues.Average();
        const double spread = factor * dataValues.StandardDeviationMeanZero();
        settings.satLow = average - spread;
        settings.satHigh = average + spread;
        settings.tolLow = average - spread / 2.0;
        settings.tolHigh = average + spread / 2.0;
    } else {
        // Takes whichever lies further out, the tolerance or the data, so the tolerance band
        // always stays inside the scale.
        settings.satHigh = std::max(settings.tolHigh + kAutoRangeMargin, dataValues.Max() + kAutoRangeMargin);
        settings.satLow = std::min(settings.tolLow - kAutoRangeMargin, dataValues.Min() - kAutoRangeMargin);
    }
    OnApplyColorChanges();
}

// Values and limits are scaled together, so with a positive factor each value keeps its place on
// the scale.
void ColorOb::Scale(double factor)
{
    dataValues.Scale(factor);
    settings.Scale(factor);
}

// Weight of one of the three colours at position t. At 0.75 high and mid get 0.5 each and low gets
// 0; at 0.25 mid and low share. Within 0 to 1 the weights add up to 1; outside it, or for NaN,
// they are 0 and Blend gives black.
double ColorOb::GetColorComponent(double t, int which) const
{
    if (!(t >= 0.0 && t <= 1.0))
        return 0.0;
    switch (which) {
    case kHigh:
        return t < 0.5 ? 0.0 : (t - 0.5) * 2.0;
    case kMid:
        return t < 0.5 ? 2.0 * t : 2.0 * (1.0 - t);
    case kLow:
        return t <= 0.5 ? (0.5 - t) * 2.0 : 0.0;
    default:
        return 0.0;
    }
}

Vector ColorOb::Blend(double t) const
{
    return settings.highColor * GetColorComponent(t, kHigh) + settings.midColor * GetColorComponent(t, kMid) +
           settings.lowColor * GetColorComponent(t, kLow);
}

// Under kEntireRange the ends follow the data, so adding values can shift the colours of those
// already there.
double ColorOb::ScaleHigh() const
{
    return settings.rangeMethod == ColorObOpt::kEntireRange ? dataValues.Max() : settings.satHigh;
}

double ColorOb::ScaleLow() const
{
    return settings.rangeMethod == ColorObOpt::kEntireRange ? dataValues.Min() : settings.satLow;
}

// outOfRange may be null; otherwise it receives 1 for a value beyond the scale or NaN under the
// graded methods, else 0. kObjectColor and kGoNoGo always report 0.
Vector ColorOb::GetColor(double v, int* outOfRange) const
{
    int beyond = 0;
    Vector colour(0, 0, 0);
    const ColorObOpt& s = settings;
    switch (s.rangeMethod) {
    case ColorObOpt::kObjectColor:
        colour = s.objectColor;
        break;
    case ColorObOpt::kGoNoGo:
        // A value equal to either tolerance counts as within it.
        if (v > s.tolHigh)
            colour = s.highColor;
        else if (v >= s.tolLow)
            colour = s.midColor;
        else
            colour = s.lowColor;
        break;
    case ColorObOpt::kTolerancedGraded:
        if (std::isnan(v)) {
            beyond = 1;
        } else if (v > s.satHigh) {
            colour = s.aboveColor;
            beyond = 1;
        } else if (v < s.satLow) {
            colour = s.belowColor;
            beyond = 1;
        } else if (v > s.tolHigh) {
            // Above tolerance only the top 0.3 of the blend is used, so the colour stands clear of
            // the grey. With tolHigh 1, satHigh 3 and a value of 2 the position is 0.5 and t is
            // 0.85: 0.7 of highColor and 0.3 of midColor.
            colour = Blend(0.7 + 0.3 * ScalePosition(v, s.tolHigh, s.satHigh));
        } else if (v >= s.tolLow) {
            // The in-tolerance grey is meant to look dull: it is not brightened.
            if (outOfRange)
                *outOfRange = 0;
            return Vector(0.5, 0.5, 0.5);
        } else {
            // The mirror case: t runs from 0 at satLow up to 0.3 next to tolLow.
            colour = Blend(0.3 * ScalePosition(v, s.satLow, s.tolLow));
        }
        break;
    case ColorObOpt::kSpecificRange:
    case ColorObOpt::kEntireRange: {
        const double high = ScaleHigh();
        const double low = ScaleLow();
        if (std::isnan(v)) {
            beyond = 1;
        } else if (v > high) {
            colour = s.aboveColor;
            beyond = 1;
        } else if (v < low) {
            colour = s.belowColor;
            beyond = 1;
        } else {
            // The limits were checked above, so the position lies within 0 to 1. A scale of no
            // width gives 0.5, which is midColor alone.
            colour = Blend(ScalePosition(v, low, high));
        }
        break;
    }
    default:
        break;
    }
    if (outOfRange)
        *outOfRange = beyond;
    // Applies to the fixed colours too: a dark objectColor or aboveColor comes out at full
    // brightness.
    return Brightened(colour);
}

// Height above the low end in bar pixels; values off the scale fall below 0 or above barHeight.
double ColorOb::GetScaleHeight(double v) const
{
    return ScalePosition(v, ScaleLow(), ScaleHigh()) * barHeight;
}

// Falls linearly from the high end at top to the low end at bottom. With a scale from 10 to 0, top
// 20 and bottom 120, row 45 gives 7.5. A bar of no height would divide by zero and gets the high
// end.
double ColorOb::ValueAtRow(int y, int top, int bottom) const
{
    const double high = ScaleHigh();
    if (bottom == top)
        return high;
    return high - double(y - top) * (high - ScaleLow()) / double(bottom - top);
}

COLORREF ColorOb::ToColorRef(const Vector& colour)
{
    return COLORREF(ColourByte(colour.x)) | (COLORREF(ColourByte(colour.y)) << 8) |
           (COLORREF(ColourByte(colour.z)) << 16);
}

// Places the bar from the device's bottom right corner, each higher index barSpacing further left,
// and leaves the extents in the members. The painter's own state is saved and restored.
void ColorOb::DrawColorBar(QPainter& dc, int index)
{
    const QPaintDevice* device = dc.device();
    const int clientRight = device ? device->width() : 0;
    const int clientBottom = device ? device->height() : 0;
    barIndex = index;
    barRight = clientRight - barSpacing * index - barMargin;
    barLeft = barRight - barDepth;
    barBottom = clientBottom - barMargin;
    barTop = barBottom - barHeight;
    // Offset of the slanted edges, which run right and up by the same amount to give the bar its
    // depth.
    const int d = barDepth / 2;

    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.setBrush(Qt::NoBrush);
    // Each row is drawn across the front and carried on up the side face in the same colour.
    for (int y = barTop; y <= barBottom; ++y) {
        dc.setPen(QPen(PenColour(GetColor(ValueAtRow(y, barTop, barBottom))), 1));
        dc.drawLine(barLeft, y, barRight, y);
        dc.drawLine(barRight, y, barRight + d, y - d);
    }
    // The top face has no rows of its own and takes the colour of the scale's high end throughout.
    dc.setPen(QPen(PenColour(GetColor(ScaleHigh())), 1));
    for (int x = barLeft; x <= barRight; ++x)
        dc.drawLine(x, barTop, x + d, barTop - d);

    // The grey edges come last, since the coloured lines would cover them.
    dc.setPen(QPen(QColor(128, 128, 128), 1));
    const QPoint front[] = { { barLeft, barTop }, { barRight, barTop }, { barRight, barBottom },
                             { barLeft, barBottom }, { barLeft, barTop } };
    dc.drawPolyline(front, 5);
    const QPoint side[] = { { barRight, barTop }, { barRight + d, barTop - d }, { barRight + d, barBottom - d },
                            { barRight, barBottom } };
    dc.drawPolyline(side, 4);
    const QPoint back[] = { { barLeft, barTop }, { barLeft + d, barTop - d }, { barRight + d, barTop - d } };
    dc.drawPolyline(back, 3);
    dc.restore();
}

// The dialog gets this object itself, and exec blocks until it closes; Qt's result is then
// translated to IDOK or IDCANCEL.
int ColorOb::PopDialog(QWidget* parent)
{
    DColorObDiag dialog(this, parent);
    dialogkit::UseLanguageFont(dialog, DColorObDiag::IDD);
    return dialog.exec() == QDialog::Accepted ? dialogkit::IDOK : dialogkit::IDCANCEL;
}

// Both ends are inclusive. The fraction runs from 0 to 1, unlike the percentages of
// GetToleranceCounts, and without data both results are 0.
void ColorOb::GetRangeHitCount(double lo, double hi, int& count, double& fraction) const
{
    count = 0;
    fraction = 0.0;
    const std::vector<double>& values = dataValues.values();
    if (values.empty())
        return;
    count = int(std::count_if(values.begin(), values.end(), [&](double v) { return lo <= v && v <= hi; }));
    fraction = double(count) / double(values.size());
}

// Returns false with all results zero when there is no data, which also avoids dividing by zero.
// Values equal to a limit count as in. The in figures are what the out figures leave: 2 of 8
// values out gives 25 and 75 percent.
bool ColorOb::GetToleranceCounts(int& inCount, int& outCount, double& inPercent, double& outPercent) const
{
    inCount = outCount = 0;
    inPercent = outPercent = 0.0;
    const std::vector<double>& values = dataValues.values();
    if (values.empty())
        return false;
    outCount = int(std::count_if(values.begin(), values.end(),
                                 [&](double v) { return v > settings.tolHigh || v < settings.tolLow; }));
    outPercent = double(outCount) / double(values.size()) * 100.0;
    inCount = int(values.size()) - outCount;
    inPercent = 100.0 - outPercent;
    return true;
}

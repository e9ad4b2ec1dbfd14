#pragma once
// A colour map: turns measured values (as a rule deviations from nominal) into display colours by one of five
// ranging methods, answers statistics of the values, and draws a three-dimensional colour bar. A program that
// shows coloured values derives from ColorOb and overrides the empty notifications to learn of clicks on the
// colour bar and of applied settings. Everything here runs on the user-interface thread.
//
// Colours are Vectors whose x, y, z are red, green and blue in 0..1.
//
// Where a graded range has no width (equal limits, all values equal, a bar without height) every value inside it
// takes the middle of the scale (t = 0.5) and the key shows no scale labels; a value that is not a number is out
// of range for every graded method.
#include "platform/CObject.h"
#include "platform/Types.h"
#include "qorcore/math/DoubleArray.h"
#include "qorcore/math/Vector.h"

class CArchive;
class QPainter;
class QWidget;

class ColorObOpt : public CObject
{
    DECLARE_SERIAL(ColorObOpt)
public:
    // The ranging methods, in the order of the dialog's radio buttons.
    enum RangeMethod {
        kObjectColor = 0,        // every value in objectColor
        kGoNoGo = 1,             // high, mid or low colour by the tolerances
        kTolerancedGraded = 2,   // grey within the tolerances, graded out to the saturation limits
        kSpecificRange = 3,      // graded between the saturation limits
        kEntireRange = 4         // graded between the smallest and the largest value
    };

    ColorObOpt() = default;
    ColorObOpt(const ColorObOpt& other);
    ~ColorObOpt() override = default;
    virtual ColorObOpt& operator=(const ColorObOpt& other);

    // Version byte 1, the method, the four limits, extraFlag, then the six colours. extraFlag is read only when
    // the version byte is not 0. A load that fails leaves the settings as they were.
    void Serialize(CArchive& ar) override;

    double GetSatRange() const { return satHigh - satLow; }
    double GetTolRange() const { return tolHigh - tolLow; }
    // Multiplies the four limits (the units changed).
    void Scale(double factor);
    // Pushes a saturation limit that lies inside its tolerance out to the tolerance times the factor.
    void EnsureSatLimitsAreBeyondTolerance(double factor);

    int rangeMethod = kEntireRange;
    double satHigh = 0.5;
    double satLow = -0.5;
    double tolHigh = 0.03;
    double tolLow = -0.03;
    // Carried, copied and stored for the programs; this library does not interpret it.
    int extraFlag = 1;
    Vector aboveColor{ 0, 0, 0 };
    Vector belowColor{ 0, 0, 0 };
    Vector highColor{ 0, 0, 1 };
    Vector midColor{ 0, 1, 0 };
    Vector lowColor{ 1, 0, 0 };
    Vector objectColor{ 1, 0, 0 };
};

class ColorOb : public CObject
{
    DECLARE_SERIAL(ColorOb)
public:
    // Selectors of GetColorComponent.
    enum Component { kHigh = 0, kMid = 1, kLow = 2 };

    ColorOb() = default;
    // Copies the values, the settings and autoRanges; the drawing fields keep their defaults.
    ColorOb(const ColorOb& other);
    ~ColorOb() override = default;
    ColorOb& operator=(const ColorOb& other);

    // Version byte 1, the settings, the values, autoRanges (read only when the version byte is not 0). A load
    // replaces the values held; one that fails leaves the object as it was.
    void Serialize(CArchive& ar) override;

    // Called when the user clicks the colour bar of the dialog.
    virtual void OnColorBarClicked() {}
    // Called when settings were applied or the limits recomputed.
    virtual void OnApplyColorChanges() {}
    // AutoSetRanges(-1).
    virtual void OnSetRanges();
    // Recomputes the limits from the values (nothing with fewer than two), then OnApplyColorChanges. A positive
    // factor centres both bands on the average, the saturation band factor spreads wide and the tolerance band
    // half that; otherwise the saturation limits are moved just beyond the tolerances and the data.
    virtual void AutoSetRanges(double factor);
    // Multiplies the values and the four limits (the units changed).
    virtual void Scale(double factor);

    // The colour of v; *outOfRange (when given) is 1 when v lies beyond the range of a graded method.
    Vector GetColor(double v, int* outOfRange = nullptr) const;
    // The weight of the high, mid or low base colour at position t of the scale; 0 outside 0..1.
    double GetColorComponent(double t, int which) const;
    // Height of v above the bottom of a bar of barHeight pixels.
    double GetScaleHeight(double v) const;
    // The values the graded scale runs between: the data's extremes for the entire-range method, the saturation
    // limits otherwise. The bar, the key and its labels all use them, so they agree with GetColor.
    double ScaleHigh() const;
    double ScaleLow() const;
    // The value shown at row y of a bar whose rows run from top (ScaleHigh) to bottom (ScaleLow).
    double ValueAtRow(int y, int top, int bottom) const;

    // Draws the bar of that index at the right and bottom of the painter's device (a window or an image).
    void DrawColorBar(QPainter& dc, int index);
    // Opens the "Color Key" dialog modally for this object; dialogkit::IDOK or IDCANCEL.
    int PopDialog(QWidget* parent = nullptr);

    // Values with lo <= v <= hi and their share of all values; both 0 without values.
    void GetRangeHitCount(double lo, double hi, int& count, double& fraction) const;
    // Values within and beyond the tolerances, as counts and percentages; false without values.
    bool GetToleranceCounts(int& inCount, int& outCount, double& inPercent, double& outPercent) const;

    double GetMax() const { return dataValues.Max(); }
    double GetMin() const { return dataValues.Min(); }
    double GetAvg() const { return dataValues.Average(); }
    double GetRMS() const { return dataValues.RMS(); }
    double GetMaxofAbs() const { return dataValues.AbsMax(); }
    double GetMinofAbs() const { return dataValues.MinofAbs(); }
    double GetAvgofAbs() const { return dataValues.AverageAbs(); }
    double GetRMSofAbs() const { return dataValues.RMSofAbs(); }
    double GetStdDev() const { return dataValues.StandardDeviation(); }
    double GetStdDevMeanZero() const { return dataValues.StandardDeviationMeanZero(); }

    // The colour as a platform colour value: each component times 255 truncated, low byte kept, red lowest. A
    // component that is not a number or does not fit an int gives 0.
    static COLORREF ToColorRef(const Vector& colour);

    // The array caches its statistics, so reading them through a const object only fills that cache.
    mutable DoubleArray dataValues;
    ColorObOpt settings;
    // The limits are recomputed from the values whenever the dialog opens or applies.
    int autoRanges = 0;

    // Where DrawColorBar last drew (not stored).
    int barLeft = 0;
    int barTop = 0;
    int barRight = 0;
    int barBottom = 0;
    int barMargin = 60;   // from the right and bottom edges of the client area
    int barDepth = 60;    // width of the bar and depth of its faces
    int barHeight = 600;
    int barSpacing = 180; // horizontal step between bars of successive indices
    int barIndex = 0;

private:
    Vector Blend(double t) const;
};

/*
 * Paints a colour key: a bar in the left quarter whose rows are coloured by a ColorOb, with values
 * written to its right. Each paint goes through ColorBar, which refreshes the extents that the
 * other drawing steps read. The ColorOb is held by plain pointer and not owned, so it has to stay
 * alive while it is set; with none set the control is just white.
 */
#include "qorcore/ui/ColorKeyControl.h"

#include "qorcore/ui/ColorOb.h"
#include "qorcore/ui/DialogKit.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
// About a million rows: far off any screen, yet well inside an int.
constexpr double kFarRow = 1 << 20;
}

ColorKeyControl::ColorKeyControl(QWidget* parent) : QLabel(parent) {}

// The bar's width is cut to whole pixels: a control 90 wide gets barRight 22.
void ColorKeyControl::UpdateBarExtents()
{
    areaLeft = 0;
    areaTop = 0;
    areaRight = width();
    areaBottom = height();
    barLeft = areaLeft;
    barTop = areaTop;
    barBottom = areaBottom;
    barRight = barLeft + int(0.25 * (areaRight - areaLeft));
}

void ColorKeyControl::ClearEntireBar(QPainter& dc)
{
    dc.setPen(QPen(Qt::white, 1));
    for (int y = areaTop; y <= areaBottom; ++y)
        dc.drawLine(areaLeft, y, areaRight, y);
}

void ColorKeyControl::DrawSingleBar(QPainter& dc, int row, const Vector& colour)
{
    dc.setPen(QPen(dialogkit::ColourFrom(ColorOb::ToColorRef(colour)), 1));
    dc.drawLine(barLeft, row, barRight, row);
}

QString ColorKeyControl::LabelText(double value)
{
    // Always with a decimal point, whatever the user's locale.
    return QString::number(value, 'f', 3);
}

// With a scale from 10 to 0, 200 bar pixels and halfText 6, the evenly spaced labels are 10 at 0,
// 7.5 at 44, 5 at 94, 2.5 at 144 and 0 at 188. Subtracting halfText centres a label on its row;
// the end labels are moved inwards to stay on the bar.
std::vector<ColorKeyControl::ScaleLabel> ColorKeyControl::ScaleLabels(const ColorOb& colorOb, int barPixels,
                                                                      int halfText)
{
    const ColorObOpt& s = colorOb.settings;
    const int method = s.rangeMethod;
    if (method < ColorObOpt::kGoNoGo || method > ColorObOpt::kEntireRange)
        return {};
    const double high = colorOb.ScaleHigh();
    const double low = colorOb.ScaleLow();
    // Written this way round so that a NaN limit also ends here.
    if (!(high > low))
        return {};
    const int lowest = barPixels - 2 * halfText;
    auto rowOf = [&](double value) {
        // Limits far outside the scale would not fit an int; such a label lies off the control anyway.
        const double row = (high - value) / (high - low) * barPixels - halfText;
        // Converting NaN or a huge value to int is undefined, so both are dealt with before the
        // cast.
        return std::isnan(row) ? 0 : int(std::clamp(row, -kFarRow, kFarRow));
    };

    std::vector<ScaleLabel> labels{ { high, 0 } };
    if (method == ColorObOpt::kGoNoGo || method == ColorObOpt::kTolerancedGraded) {
        // A tolerance of 12 on that scale would land at row -46 and is held at 0.
        for (double tolerance : { s.tolHigh, s.tolLow })
            labels.push_back({ tolerance, std::max(0, std::min(rowOf(tolerance), lowest)) });
    } else {
        for (double value : { (3 * high + low) / 4, (high + low) / 2, (3 * low + high) / 4 })
            labels.push_back({ value, rowOf(value) });
    }
    labels.push_back({ low, lowest });
    return labels;
}

void ColorKeyControl::DrawScale(QPainter& dc)
{
    if (!m_colorOb)
        return;
    const QFontMetrics metrics(dc.font());
    const int halfText = metrics.height() / 2;
    dc.setPen(palette().color(QPalette::WindowText));
    // The label's y is the top of its text while drawText wants the baseline, so the ascent is
    // added.
    for (const ScaleLabel& label : ScaleLabels(*m_colorOb, barBottom - barTop, halfText))
        dc.drawText(barRight + 4, barTop + label.y + metrics.ascent(), LabelText(label.value));
}

// The extents come first because the later steps use them, and the white fill precedes the labels
// and rows it would otherwise wipe out.
void ColorKeyControl::ColorBar(QPainter& dc)
{
    UpdateBarExtents();
    dc.setRenderHint(QPainter::Antialiasing, false);
    ClearEntireBar(dc);
    if (!m_colorOb)
        return;
    DrawScale(dc);
    for (int y = barTop; y <= barBottom; ++y)
        DrawSingleBar(dc, y, m_colorOb->GetColor(m_colorOb->ValueAtRow(y, barTop, barBottom)));
}

void ColorKeyControl::RedrawBar()
{
    repaint();
}

void ColorKeyControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    ColorBar(painter);
}

void ColorKeyControl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit Clicked();
    QLabel::mousePressEvent(event);
}

#pragma once
// The colour key of the "Color Key" dialog: a graded bar over the left quarter of the control, coloured as the
// colour map colours values from the top of its scale down to the bottom, with the scale's values written beside
// it. A click on the control is reported through Clicked.
#include "qorcore/math/Vector.h"

#include <QLabel>
#include <QString>
#include <vector>

class ColorOb;
class QPainter;

class ColorKeyControl : public QLabel
{
    Q_OBJECT
public:
    struct ScaleLabel
    {
        double value;
        int y; // top of the text, from the top of the bar
    };

    explicit ColorKeyControl(QWidget* parent = nullptr);

    void SetColorOb(ColorOb* colorOb) { m_colorOb = colorOb; }
    ColorOb* GetColorOb() const { return m_colorOb; }

    // Paints the whole key: extents, white background, labels, then the bar row by row.
    void ColorBar(QPainter& dc);
    void DrawSingleBar(QPainter& dc, int row, const Vector& colour);
    void UpdateBarExtents();
    void ClearEntireBar(QPainter& dc);
    void DrawScale(QPainter& dc);
    // Paints at once rather than waiting for the next paint cycle.
    void RedrawBar();

    // The labels of the key for a bar of barPixels height whose text is 2 * halfText high: tolerances stay on
    // the bar, the other values are placed where their rows are. No labels for the object colour, for unknown
    // methods, or for a scale of no width.
    static std::vector<ScaleLabel> ScaleLabels(const ColorOb& colorOb, int barPixels, int halfText);
    // How a label's value is written.
    static QString LabelText(double value);

    // The extents found by the last UpdateBarExtents, right and bottom exclusive (one past the last pixel).
    int barLeft = 0;
    int barTop = 0;
    int barRight = 0;
    int barBottom = 0;
    int areaLeft = 0;
    int areaTop = 0;
    int areaRight = 0;
    int areaBottom = 0;

signals:
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    ColorOb* m_colorOb = nullptr;
};

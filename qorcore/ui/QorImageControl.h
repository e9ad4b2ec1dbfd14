#pragma once
// A static control that shows a picture stretched to its size, or a plain colour while it has none. The owner
// fills the picture and sets the colour directly.
#include "platform/Types.h"

#include <QFrame>
#include <QImage>
#include <optional>

// A picture as the owner hands it over: the image (its alpha channel, if it has one, is blended) and optionally a
// colour that stands for "transparent".
struct QorPicture
{
    QImage image;
    std::optional<QRgb> transparentColour;

    bool IsEmpty() const { return image.isNull(); }
    // Draws the picture stretched over the target rectangle.
    void Draw(QPainter& painter, const QRect& target) const;
};

class QorImageControl : public QFrame
{
    Q_OBJECT
public:
    explicit QorImageControl(QWidget* parent = nullptr);

    COLORREF bkColor;
    QorPicture picture;

protected:
    void paintEvent(QPaintEvent* event) override;
};

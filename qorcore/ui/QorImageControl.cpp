/*
 * Paints a picture stretched over the whole control, or fills the control with bkColor while the
 * picture's image is null.
 */
#include "qorcore/ui/QorImageControl.h"

#include "qorcore/ui/ColorControls.h"
#include "qorcore/ui/DialogKit.h"

#include <QPainter>

void QorPicture::Draw(QPainter& painter, const QRect& target) const
{
    if (IsEmpty())
        return;
    if (!transparentColour) {
        painter.drawImage(target, image);
        return;
    }
    // The 32-bit format makes each pixel one QRgb, which the cast of the scan line below relies
    // on. The conversion also leaves the owner's image unchanged.
    QImage keyed = image.convertToFormat(QImage::Format_ARGB32);
    // Alpha is masked off on both sides, so a key of 0x00FF00FF matches a pixel of 0xFFFF00FF.
    const QRgb key = *transparentColour & RGB_MASK;
    for (int y = 0; y < keyed.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x)
            if ((row[x] & RGB_MASK) == key)
                row[x] = 0;
    }
    painter.drawImage(target, keyed);
}

QorImageControl::QorImageControl(QWidget* parent) : QFrame(parent), bkColor(MakeColorRef(255, 255, 255)) {}

void QorImageControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (picture.IsEmpty())
        painter.fillRect(rect(), dialogkit::ColourFrom(bkColor));
    else
        picture.Draw(painter, rect());
}

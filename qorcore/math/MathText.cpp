#include "qorcore/math/MathText.h"

#include <cmath>

namespace MathText {

double UnwrapAngle(double angle, bool positive)
{
    if (!std::isfinite(angle))
        return angle;
    // Far-out angles are brought near the range first so the stepping below stays short.
    if (std::fabs(angle) > 3600.0)
        angle = std::fmod(angle, 360.0);
    if (positive) {
        while (angle < 0.0)
            angle += 360.0;
        while (angle >= 360.0)
            angle -= 360.0;
    } else {
        while (angle < -180.0)
            angle += 360.0;
        while (angle >= 180.0)
            angle -= 360.0;
    }
    return angle;
}

QString Translate(const QString& english)
{
    return english;
}

} // namespace MathText

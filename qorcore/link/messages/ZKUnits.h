#pragma once
// The length scale of the calibration-link messages: a frame or point in units of scale s is carried to units x
// by the factor x / s. A target scale below 1e-6 is ignored; so is a current scale that cannot be divided by (a
// peer may send 0 or a NaN), which would otherwise turn every coordinate into infinity or NaN.
#include <cmath>

namespace ZKUnits {
inline bool CanRescale(double current, double target)
{
    return std::fabs(target) >= 1e-6 && std::isfinite(target) && std::isfinite(current) && std::fabs(current) >= 1e-6;
}
} // namespace ZKUnits

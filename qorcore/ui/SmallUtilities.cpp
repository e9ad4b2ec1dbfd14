#include "qorcore/ui/SmallUtilities.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// side · (other / side) carried over to a new side, truncated and kept within the range of an int.
int Scaled(int across, int along, int newAlong)
{
    const double value = std::trunc(double(across) / double(along) * double(newAlong));
    return int(std::clamp(value, double(INT_MIN), double(INT_MAX)));
}

} // namespace

NameTumbler::NameTumbler() = default;
NameTumbler::~NameTumbler() = default;

QString NameTumbler::GetTumbledName()
{
    if (m_names.isEmpty())
        return QStringLiteral("empty");
    return m_names.at(m_generator.RandomInt(0, LONG(m_names.size()) - 1));
}

CSizeEx& CSizeEx::operator=(const QSize& size)
{
    cx = size.width();
    cy = size.height();
    return *this;
}

void CSizeEx::SetWidth(int width)
{
    if (cx == 0 || cy == 0)
        return;
    cy = Scaled(cy, cx, width);
    cx = width;
}

void CSizeEx::SetHeight(int height)
{
    if (cx == 0 || cy == 0)
        return;
    cx = Scaled(cx, cy, height);
    cy = height;
}

#include "qorcore/math/MathText.h"

#include "qorcore/foundation/QorLanguageSupport.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale.h>

namespace MathText {

bool ReadNameAndThreeNumbers(const QString& line, QString& name, double& a, double& b, double& c)
{
    const QByteArray bytes = line.toUtf8();
    const char* p = bytes.constData();
    auto isBlank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r'; };
    while (*p && isBlank(*p))
        ++p;
    const char* start = p;
    while (*p && !isBlank(*p))
        ++p;
    if (p == start)
        return false;
    // The name is taken whole, whatever its length; the numbers are read by the C library in the C locale.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const locale_t previous = uselocale(cLocale);
    double x = 0.0, y = 0.0, z = 0.0;
    const int read = std::sscanf(p, "%lf%lf%lf", &x, &y, &z);
    uselocale(previous);
    if (read != 3)
        return false;
    name = QString::fromUtf8(start, int(p - start));
    a = x;
    b = y;
    c = z;
    return true;
}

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
    return QorLang[english];
}

} // namespace MathText

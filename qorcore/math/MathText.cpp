/*
 * Parses a name with three numbers independently of the user's locale, and looks up translated
 * labels. The parser splits off the name by hand and leaves the numbers to sscanf.
 */
#include "qorcore/math/MathText.h"

#include "qorcore/foundation/QorLanguageSupport.h"

#include <clocale>
#include <cstdio>
#include <locale.h>

namespace MathText {

bool ReadNameAndThreeNumbers(const QString& line, QString& name, double& a, double& b, double& c)
{
    const QByteArray bytes = line.toUtf8();
    const char* p = bytes.constData();
    auto isBlank = [](char ch) {
        return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
    };
    while (*p && isBlank(*p))
        ++p;
    const char* start = p;
    while (*p && !isBlank(*p))
        ++p;
    if (p == start)
        return false;
    // The name is taken whole, whatever its length; the numbers are read by the C library in the C locale.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    // uselocale affects the calling thread only; the previous locale must be put back before any
    // return, or later number formatting in this thread would change.
    const locale_t previous = uselocale(cLocale);
    double x = 0.0, y = 0.0, z = 0.0;
    const int read = std::sscanf(p, "%lf%lf%lf", &x, &y, &z);
    uselocale(previous);
    // The outputs are still untouched here, so a line such as "A 1 2" fails without altering the
    // caller's values.
    if (read != 3)
        return false;
    name = QString::fromUtf8(start, int(p - start));
    a = x;
    b = y;
    c = z;
    return true;
}

QString Translate(const QString& english)
{
    return QorLang[english];
}

} // namespace MathText

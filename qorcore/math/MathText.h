#pragma once
// Text and angle helpers shared by the vector and transform classes: numbers formatted and read in the C locale
// whatever the user's locale, angle wrapping and the translation of user-visible labels.
#include <QString>

#include <clocale>
#include <cstdio>
#include <locale.h>

namespace MathText {

// Runs f with the calling thread switched to the C locale.
template <class F>
auto InCLocale(F&& f)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const locale_t previous = uselocale(cLocale);
    auto result = f();
    uselocale(previous);
    return result;
}

// printf-style formatting of numbers (doubles and integers only).
template <class... Args>
QString Format(const char* format, Args... args)
{
    return InCLocale([&] {
        char buffer[512];
        const int n = std::snprintf(buffer, sizeof buffer, format, args...);
        if (n < 0)
            return QString();
        if (size_t(n) < sizeof buffer)
            return QString::fromLatin1(buffer, n);
        QByteArray big(n + 1, '\0');
        std::snprintf(big.data(), size_t(n) + 1, format, args...);
        return QString::fromLatin1(big.constData(), n);
    });
}

// The C library's "%lf" read: leading blanks skipped, true when a number was read.
inline bool ReadDouble(const QString& text, double& value)
{
    const QByteArray bytes = text.toUtf8();
    return InCLocale([&] { return std::sscanf(bytes.constData(), "%lf", &value) == 1; });
}

// Wraps an angle into [0, 360) when positive, else into [-180, 180).
double UnwrapAngle(double angle, bool positive);

// The user's language form of an English label.
QString Translate(const QString& english);

} // namespace MathText

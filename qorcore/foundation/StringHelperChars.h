#pragma once
// Character tests shared by the text functions. They take ASCII alone: names and numbers in the library's files
// are ASCII, and a letter of another script must never count as a digit or as part of a C name.
#include <QChar>
#include <QString>
#include <QStringView>

namespace textchars {

constexpr QChar kSpace(u' ');
constexpr QChar kQuote(u'"');

inline QString WithoutSpaces(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c != kSpace)
            out.append(c);
    return out;
}

inline bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

inline bool IsAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

} // namespace textchars

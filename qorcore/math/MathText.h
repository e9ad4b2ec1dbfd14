#pragma once
// Text and angle helpers shared by the vector, transform and point-list classes: the shared C-locale formatter and
// readers, a multi-field "%s%lf..." style read and the translation of user-visible labels.
#include "qorcore/foundation/QorFormat.h"

#include <QString>

namespace MathText {

template <class... Args>
QString Format(const char* format, const Args&... args)
{
    return QorFormat(QString::fromLatin1(format), args...);
}

// The C library's "%lf" read: leading blanks skipped, true when a number was read.
inline bool ReadDouble(const QString& text, double& value)
{
    return QorReadDouble(text, value);
}

// Reads a blank-free name and then three numbers, the way "%s%lf%lf%lf" does in the C locale; true when all four
// fields were read (anything after them is ignored).
bool ReadNameAndThreeNumbers(const QString& line, QString& name, double& a, double& b, double& c);

// The user's language form of an English label.
QString Translate(const QString& english);

} // namespace MathText

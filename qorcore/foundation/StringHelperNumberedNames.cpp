// Name comparison that ignores spaces and case, and names that end in a number.
#include "qorcore/foundation/StringHelper.h"

#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/StringHelperChars.h"

#include <algorithm>
#include <limits>

namespace {

// A leading signed decimal number the way the C library's 64-bit reader takes it: digits after an optional sign;
// no digits gives 0, and a value out of range is clamped.
std::int64_t LeadingInt64(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    unsigned long long value = 0;
    bool overflow = false;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const unsigned digit = text[i].unicode() - u'0';
        // Tests before multiplying, because unsigned arithmetic would wrap silently. Once set, the
        // overflow flag decides the result, whatever digits follow.
        if (value > (std::numeric_limits<unsigned long long>::max() - digit) / 10)
            overflow = true;
        else
            value = value * 10 + digit;
    }
    // The negative range reaches one further than the positive one.
    const unsigned long long limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
    if (overflow || value > limit)
        value = limit;
    // Negating while still unsigned lets the lowest 64-bit value through; its positive counterpart
    // does not fit the signed type.
    return negative ? static_cast<std::int64_t>(0ULL - value) : static_cast<std::int64_t>(value);
}

} // namespace

void StringHelper::MakeUpperAndRemoveSpaces(QString& text)
{
    text = textchars::WithoutSpaces(text).toUpper();
}

QString StringHelper::StripSpaces(const QString& text)
{
    return textchars::WithoutSpaces(text);
}

// Returns 1 for equal names and 0 otherwise, so it cannot serve as a sort comparison.
int StringHelper::NameCompare(const QString& a, const QString& b)
{
    return textchars::WithoutSpaces(a).toLower() == textchars::WithoutSpaces(b).toLower() ? 1 : 0;
}

// Compares only the parts up to and including the given last indexes. An index of -1 means an
// empty part, and the clamp keeps indexes past the end within the text.
int StringHelper::Compare(const QString& a, const int& lastA, const QString& b, const int& lastB)
{
    const QString x =
        textchars::WithoutSpaces(QStringView(a).left(std::clamp<qsizetype>(qsizetype(lastA) + 1, 0, a.size())))
            .toLower();
    const QString y =
        textchars::WithoutSpaces(QStringView(b).left(std::clamp<qsizetype>(qsizetype(lastB) + 1, 0, b.size())))
            .toLower();
    const int r = QString::compare(x, y, Qt::CaseSensitive);
    // The size of 100 lets callers of NumberedNameCompare tell a difference in text from one in
    // number, which gives 1 or -1.
    if (r < 0)
        return -100;
    if (r > 0)
        return 100;
    return 0;
}

// Compares the text parts first and the numbers only when those match: P2 against P10 gives -1
// because 2 is less than 10, and P2 against Q1 gives -100. A name without a text part comes before
// one that has it. If either name is empty, or both are, the result is -5.
int StringHelper::NumberedNameCompare(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return -5;
    int lastA = -1;
    int lastB = -1;
    double valueA = 0;
    double valueB = 0;
    DivideNumberedName(a, lastA, valueA);
    DivideNumberedName(b, lastB, valueB);
    if (lastA >= 0) {
        if (lastB < 0)
            return 1;
        const int r = Compare(a, lastA, b, lastB);
        if (r != 0)
            return r;
    } else if (lastB >= 0) {
        return -1;
    }
    if (valueA > valueB)
        return 1;
    if (valueA < valueB)
        return -1;
    return 0;
}

int StringHelper::DivideNumberedName(const QString& name, QString& text, std::int64_t& number)
{
    if (name.isEmpty())
        return 0;
    qsizetype start = name.size();
    // Minus signs belong to the number here: P-5 splits into P and -5. Reading stops at a second
    // sign, so A1-2 gives A and 1. A name without a number keeps its whole text and gives 0.
    while (start > 0 && (textchars::IsAsciiDigit(name[start - 1]) || name[start - 1] == u'-'))
        --start;
    text = name.left(start);
    number = LeadingInt64(QStringView(name).mid(start));
    return 1;
}

int StringHelper::DivideNumberedName(const QString& name, QString& text, std::int64_t& number, int& digits)
{
    if (name.isEmpty())
        return 0;
    qsizetype start = name.size();
    // Only digits are taken here, so P-5 splits into P- and 5. The digit count keeps the leading
    // zeros that the number loses: P007 gives 7 with 3 digits.
    while (start > 0 && textchars::IsAsciiDigit(name[start - 1]))
        --start;
    text = name.left(start);
    number = LeadingInt64(QStringView(name).mid(start));
    digits = int(name.size() - start);
    return 1;
}

int StringHelper::DivideNumberedName(const QString& name, int& lastTextIndex, double& value)
{
    lastTextIndex = -1;
    value = 0;
    if (name.isEmpty())
        return 0;
    QString work = name;
    // Drops characters from the front until the rest has the form of a number, counting each one
    // as text. A1.2.3 thus gives the last text index 2 and the value 2.3. With no number at the
    // end, everything is consumed and the value stays 0.
    while (!work.isEmpty()) {
        if (IsValidNumString(work)) {
            // A minus or point in front of the digits counts as text, so P-1.5 gives index 1 and
            // the value 1.5. A lone sign or point ends the search without being counted.
            if (work.startsWith(QLatin1Char('-'))) {
                if (work.size() == 1)
                    break;
                ++lastTextIndex;
                work.remove(0, 1);
            }
            if (work.startsWith(QLatin1Char('.'))) {
                if (work.size() == 1)
                    break;
                ++lastTextIndex;
                work.remove(0, 1);
            }
            double v = 0;
            if (QorReadDouble(work, v))
                value = v;
            break;
        }
        ++lastTextIndex;
        work.remove(0, 1);
    }
    return 1;
}

int StringHelper::IncrementName(QString& name, int step)
{
    if (step == 0)
        return 1;
    QString text;
    std::int64_t number = 0;
    int digits = 0;
    if (!DivideNumberedName(name, text, number, digits))
        return 0;
    const std::int64_t n = number + step;
    // The old digit count is the minimum width, so P009 goes to P010 and P10 less 1 to P09, while
    // P99 grows to P100. A name without a number has width 0: P plus 1 gives P1.
    name = text + QorFormat(QStringLiteral("%0*I64d"), digits, n < 0 ? std::int64_t(0) : n);
    // A result below zero is written as zero with this suffix: P2 with step -5 becomes P0.1000.
    if (n < 0)
        name += QStringLiteral(".1000");
    return 1;
}

void StringHelper::IncrementAlpha(QString& name)
{
    // Besides starting the sequence, this guarantees that the name has a last character to read
    // below.
    if (IsBlank(name)) {
        name = QStringLiteral("A");
        return;
    }
    // Only the last character changes and nothing carries to the left: AB becomes AC, and AZ grows
    // to AZA. Anything but a capital letter is overwritten, so P1 becomes PA.
    const QChar c = name.back();
    if (c >= u'A' && c <= u'Y')
        name.back() = QChar(c.unicode() + 1);
    else if (c == u'Z')
        name.append(QLatin1Char('A'));
    else
        name.back() = QLatin1Char('A');
}

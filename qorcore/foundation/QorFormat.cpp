/*
 * Turns a format string and an array of typed arguments into text, and reads numbers back from
 * text. Format collects each conversion into a Spec and hands it with the next argument to
 * FormatOne, which pads texts itself and leaves digits to the C library through CFormat. Arguments
 * are taken from left to right, one for each '*' and one for the value. Format and both readers
 * hold a CLocaleScope while they work, so the decimal point is a dot whatever the user's locale.
 */
#include "qorcore/foundation/QorFormat.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <limits>
#include <locale.h>

namespace {

using QorFormatDetail::Arg;

// The C locale as a handle, made once; uselocale() switches only the calling thread, so formatting on one
// thread never disturbs another that works in the user's locale.
locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// Switches the calling thread to the C locale for the object's lifetime; the destructor puts the
// old locale back even when an exception leaves the scope.
class CLocaleScope
{
public:
    // For a thread without a locale of its own uselocale returns LC_GLOBAL_LOCALE, which is not
    // null. A null m_previous therefore means that nothing was switched and nothing is to be
    // restored.
    CLocaleScope() : m_previous(CLocale() ? uselocale(CLocale()) : static_cast<locale_t>(nullptr)) {}
    ~CLocaleScope()
    {
        if (m_previous)
            uselocale(m_previous);
    }
    // A copy would restore the old locale when it dies, while the original still needs the C
    // locale.
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous;
};

// One parsed conversion. A width or precision of -1 means "not given", which differs from 0:
// "%.0f" prints no decimals, "%f" prints six.
struct Spec
{
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alt = false;
    bool zero = false;
    int width = -1;
    int precision = -1;
    char conversion = 0;
};

// Converts a text argument to UTF-16. A length of -1 makes the conversion run to the terminating
// NUL. Null UTF-8 and wide pointers show as "(null)", null UTF-16 and Latin-1 ones as nothing.
QString TextOf(const Arg& a)
{
    switch (a.kind) {
    case Arg::Kind::Utf16:
        if (!a.p)
            return QString();
        return QString(static_cast<const QChar*>(a.p), a.length);
    case Arg::Kind::Utf8:
        if (!a.p)
            return QStringLiteral("(null)");
        return QString::fromUtf8(static_cast<const char*>(a.p), a.length);
    case Arg::Kind::Latin1:
        if (!a.p)
            return QString();
        return QString::fromLatin1(static_cast<const char*>(a.p), a.length);
    case Arg::Kind::Wide: {
        if (!a.p)
            return QStringLiteral("(null)");
        const auto* w = static_cast<const wchar_t*>(a.p);
        const qsizetype n = a.length >= 0 ? a.length : static_cast<qsizetype>(std::wcslen(w));
        return QString::fromWCharArray(w, n);
    }
    default:
        return QString();
    }
}

bool IsText(const Arg& a)
{
    return a.kind == Arg::Kind::Utf16 || a.kind == Arg::Kind::Utf8 || a.kind == Arg::Kind::Latin1 ||
           a.kind == Arg::Kind::Wide;
}

// Width counts UTF-16 units and never shortens: "abc" at width 5 gets two blanks, at width 2 it
// stays whole. The fill is blanks even with the zero flag.
QString Pad(QString body, const Spec& s)
{
    if (s.width > body.size()) {
        const QString fill(s.width - body.size(), QLatin1Char(' '));
        body = s.left ? body + fill : fill + body;
    }
    return body;
}

// Builds the narrow C conversion ("%-+08.3lld") and lets the C library do the digits in the C locale.
QString CFormat(const Spec& s, const char* length, char conversion, auto value)
{
    // The longest spec needs 31 characters: the percent sign, five flags, ten width digits, a dot
    // with ten precision digits, "ll", the conversion and the NUL.
    char spec[48];
    char* o = spec;
    *o++ = '%';
    if (s.left)
        *o++ = '-';
    if (s.plus)
        *o++ = '+';
    if (s.space)
        *o++ = ' ';
    if (s.alt)
        *o++ = '#';
    if (s.zero)
        *o++ = '0';
    if (s.width >= 0)
        o += std::snprintf(o, 12, "%d", s.width);
    if (s.precision >= 0)
        o += std::snprintf(o, 13, ".%d", s.precision);
    o += std::snprintf(o, 4, "%s", length);
    *o++ = conversion;
    *o = '\0';

    char small[128];
    // snprintf returns the full length even when the buffer is too short, so a longer result is
    // printed a second time into a buffer of the right size. 1e300 under "%f" needs 308 characters
    // and takes that path.
    const int n = std::snprintf(small, sizeof small, spec, value);
    if (n < 0)
        return QString();
    if (static_cast<size_t>(n) < sizeof small)
        return QString::fromLatin1(small, n);
    QByteArray big(n + 1, '\0');
    std::snprintf(big.data(), big.size(), spec, value);
    return QString::fromLatin1(big.constData(), n);
}

// The argument as an unsigned value of its own width, as the C library shows a negative int under %u or %x.
std::uint64_t AsUnsigned(const Arg& a)
{
    // A negative value was widened to 64 bits, so the upper bits are masked off: an int of -1
    // gives 4294967295. Eight-byte values skip the mask, as a shift by 64 is undefined.
    if (a.kind == Arg::Kind::Signed && a.size > 0 && a.size < 8)
        return a.u & ((std::uint64_t(1) << (8 * a.size)) - 1);
    return a.u;
}

// The conversion picks the layout, but the argument's kind picks the field that is read. Texts are
// sorted out first in each case, because their numeric fields hold nothing.
QString FormatOne(const Spec& s, const Arg& a)
{
    const char c = s.conversion;
    switch (c) {
    case 'd':
    case 'i':
        if (IsText(a))
            return Pad(TextOf(a), s);
        // The fraction is cut off, not rounded: 3.9 prints as 3.
        if (a.kind == Arg::Kind::Double)
            return CFormat(s, "ll", 'd', static_cast<long long>(a.d));
        // Only eight-byte unsigned values can exceed the signed range; printing them with 'u'
        // keeps them from showing as negative.
        if (a.kind == Arg::Kind::Unsigned && a.size == 8)
            return CFormat(s, "ll", 'u', static_cast<unsigned long long>(a.u));
        return CFormat(s, "ll", 'd', static_cast<long long>(a.i));
    case 'u':
    case 'x':
    case 'X':
    case 'o':
        if (IsText(a))
            return Pad(TextOf(a), s);
        // Going through the signed type gives -1.0 the bits of -1, as for an integer; a direct
        // conversion of a negative double to unsigned is undefined.
        if (a.kind == Arg::Kind::Double)
            return CFormat(s, "ll", c, static_cast<unsigned long long>(static_cast<long long>(a.d)));
        if (a.kind == Arg::Kind::Pointer)
            return CFormat(s, "ll", c, static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(a.p)));
        return CFormat(s, "ll", c, static_cast<unsigned long long>(AsUnsigned(a)));
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A': {
        if (IsText(a))
            return Pad(TextOf(a), s);
        // Integers leave d at 0, so their value has to come from i or u: 5 under "%.1f" prints
        // "5.0".
        double v = a.d;
        if (a.kind == Arg::Kind::Signed || a.kind == Arg::Kind::Char)
            v = static_cast<double>(a.i);
        else if (a.kind == Arg::Kind::Unsigned)
            v = static_cast<double>(a.u);
        return CFormat(s, "", c, v);
    }
    case 'c':
    case 'C': {
        if (IsText(a))
            return Pad(TextOf(a).left(1), s);
        const auto code = static_cast<char32_t>(a.kind == Arg::Kind::Double ? 0 : a.u);
        Spec plain = s;
        plain.precision = -1;
        // A code of 0, which a double also gives here, yields one NUL character that counts
        // towards the width.
        if (code == 0)
            return Pad(QString(QChar(0)), plain);
        // A code above U+FFFF becomes a surrogate pair and so takes two places of the width.
        return Pad(QString::fromUcs4(&code, 1), plain);
    }
    case 's':
    case 'S': {
        QString text;
        if (IsText(a)) {
            text = TextOf(a);
        } else {
            // A number handed to %s prints as the number, never as a pointer read through.
            Spec number;
            switch (a.kind) {
            case Arg::Kind::Double:
                // 'g' without a precision shows six significant digits: 0.1234567 prints as
                // 0.123457.
                number.conversion = 'g';
                break;
            case Arg::Kind::Char:
                number.conversion = 'c';
                break;
            case Arg::Kind::Pointer:
                number.conversion = 'p';
                break;
            case Arg::Kind::Unsigned:
                number.conversion = 'u';
                break;
            default:
                number.conversion = 'd';
                break;
            }
            // The recursion is one level deep, as number.conversion is never 's'. Width and
            // precision stay with the outer spec: 123 under "%5.2s" becomes "123", is cut to "12"
            // and gets three blanks in front.
            text = FormatOne(number, a);
        }
        if (s.precision >= 0 && s.precision < text.size())
            text.truncate(s.precision);
        return Pad(text, s);
    }
    case 'p': {
        if (IsText(a))
            return Pad(TextOf(a), s);
        const void* ptr = a.kind == Arg::Kind::Pointer ? a.p : reinterpret_cast<const void*>(a.u);
        return CFormat(s, "", 'p', ptr);
    }
    default:
        return QString();
    }
}

// Reads the argument of a '*'. A text or a pointer there counts as 0.
int AsInt(const Arg& a)
{
    switch (a.kind) {
    case Arg::Kind::Signed:
    case Arg::Kind::Char:
        return static_cast<int>(a.i);
    case Arg::Kind::Unsigned:
        return static_cast<int>(a.u);
    case Arg::Kind::Double:
        return static_cast<int>(a.d);
    default:
        return 0;
    }
}

}  // namespace

namespace QorFormatDetail {

QString Format(const QString& format, const Arg* args, int count)
{
    CLocaleScope cLocale;
    QString out;
    // A guess of 16 characters for each argument; it only saves reallocations and sets no limit.
    out.reserve(format.size() + 16 * count);
    int next = 0;
    const qsizetype n = format.size();
    const QChar* f = format.constData();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype percent = format.indexOf(QLatin1Char('%'), i);
        if (percent < 0) {
            out.append(QStringView(f + i, n - i));
            break;
        }
        out.append(QStringView(f + i, percent - i));
        qsizetype j = percent + 1;
        // Only a directly doubled sign gives a percent. "%5%" is copied as written, because '%' is
        // not among the known conversions.
        if (j < n && f[j] == QLatin1Char('%')) {
            out.append(QLatin1Char('%'));
            i = j + 1;
            continue;
        }

        Spec s;
        bool missing = false;
        // Flags may come in any order and repeat. A leading 0 is taken here, so "%08d" means zero
        // fill and width 8, not width 08.
        for (; j < n; ++j) {
            const char16_t ch = f[j].unicode();
            if (ch == '-')
                s.left = true;
            else if (ch == '+')
                s.plus = true;
            else if (ch == ' ')
                s.space = true;
            else if (ch == '#')
                s.alt = true;
            else if (ch == '0')
                s.zero = true;
            else
                break;
        }
        if (j < n && f[j] == QLatin1Char('*')) {
            if (next < count) {
                // The width is taken before the value: "%*d" with 5 and 42 prints 42 after three
                // blanks.
                s.width = AsInt(args[next++]);
                if (s.width < 0) {
                    s.left = true;
                    // The smallest int has no positive counterpart, so negating it would overflow.
                    s.width = s.width == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max()
                                                                         : -s.width;
                }
            } else {
                // Parsing goes on, so that the whole conversion can be copied to the result
                // further down.
                missing = true;
            }
            ++j;
        } else {
            // isDigit also accepts digits of other scripts, and the second test leaves only 0 to
            // 9. The cap after each step keeps the next multiplication by ten within int.
            while (j < n && f[j].isDigit() && f[j].unicode() < 128) {
                s.width = (s.width < 0 ? 0 : s.width) * 10 + (f[j].unicode() - '0');
                if (s.width > 1000000)
                    s.width = 1000000;
                ++j;
            }
        }
        if (j < n && f[j] == QLatin1Char('.')) {
            ++j;
            // A dot without digits means precision 0, as in C.
            s.precision = 0;
            if (j < n && f[j] == QLatin1Char('*')) {
                if (next < count) {
                    s.precision = AsInt(args[next++]);
                    if (s.precision < 0)
                        s.precision = -1;  // a negative precision counts as none
                } else {
                    missing = true;
                }
                ++j;
            } else {
                while (j < n && f[j].isDigit() && f[j].unicode() < 128) {
                    s.precision = s.precision * 10 + (f[j].unicode() - '0');
                    if (s.precision > 1000000)
                        s.precision = 1000000;
                    ++j;
                }
            }
        }
        // Length modifiers: the argument's own type decides, so they are read and dropped.
        while (j < n) {
            const char16_t ch = f[j].unicode();
            if (ch == 'h' || ch == 'l' || ch == 'L' || ch == 'q' || ch == 'j' || ch == 'z' || ch == 't' || ch == 'w') {
                ++j;
            } else if (ch == 'I') {
                ++j;
                if (j + 1 < n && ((f[j] == QLatin1Char('6') && f[j + 1] == QLatin1Char('4')) ||
                                  (f[j] == QLatin1Char('3') && f[j + 1] == QLatin1Char('2'))))
                    j += 2;
            } else {
                break;
            }
        }
        if (j >= n) {
            // A lone or unfinished conversion at the end is kept as written.
            out.append(QStringView(f + percent, n - percent));
            break;
        }
        const char16_t conv = f[j].unicode();
        ++j;
        static constexpr char known[] = "diuxXoeEfFgGaAcCsSp";
        // The range test must come before the cast, which would turn U+0164 into 'd'. The test for
        // 0 is needed because strchr also finds the NUL that ends the list.
        if (conv >= 128 || !std::strchr(known, static_cast<char>(conv)) || conv == 0) {
            // Unknown conversions (and %n, which would write memory) are copied unchanged.
            out.append(QStringView(f + percent, j - percent));
            i = j;
            continue;
        }
        s.conversion = static_cast<char>(conv);
        // "%d %d" with the single argument 7 gives "7 %d". Arguments already taken by a '*' stay
        // used up.
        if (missing || next >= count) {
            out.append(QStringView(f + percent, j - percent));
            i = j;
            continue;
        }
        out.append(FormatOne(s, args[next++]));
        i = j;
    }
    return out;
}

}  // namespace QorFormatDetail

namespace {

// The text as the C library would see it: UTF-8, stopping at an embedded NUL like a C string would.
QByteArray ForScan(const QString& text)
{
    return text.toUtf8();
}

}  // namespace

bool QorReadDouble(const QString& text, double& value)
{
    const QByteArray bytes = ForScan(text);
    CLocaleScope cLocale;
    double v = 0.0;
    // In the C locale a comma ends the number, so "1,5" reads as 1. "inf" and "nan" are accepted
    // too, so the value need not be finite.
    if (std::sscanf(bytes.constData(), "%lf", &v) != 1)
        return false;
    value = v;
    return true;
}

bool QorReadInt(const QString& text, int& value)
{
    const QByteArray bytes = ForScan(text);
    CLocaleScope cLocale;
    // Read in a wider type so that the range can be checked: 3000000000 arrives whole and is then
    // refused. Only decimal digits count, so "0x10" reads as 0.
    long long v = 0;
    if (std::sscanf(bytes.constData(), "%lld", &v) != 1)
        return false;
    // sscanf would silently wrap a value outside int; refusing it keeps a wrong number out.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(v);
    return true;
}

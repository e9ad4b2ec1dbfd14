/*
 * Converts, splits, compares, numbers and formats text, and covers CSV rows, wildcards, archive
 * strings, paths and times. The functions keep no state between calls: results come back through
 * reference parameters, usually beside an int or bool that says whether there was one. Small
 * private helpers carry the shared rules: WithoutSpaces decides what name comparison ignores,
 * LeadingInt64 reads number tails, and WildMatch does the pattern matching. Numbered names build
 * on each other: IncrementTargetName splits off its suffix and calls IncrementName, which relies
 * on DivideNumberedName, while NumberedNameCompare uses the form of DivideNumberedName that
 * returns a double. Return conventions differ, so check them before reusing a comparison:
 * NameCompare gives 1 for equal, ComparePaths gives 0.
 */
#include "qorcore/foundation/StringHelper.h"

#include "platform/CArchive.h"
#include "platform/Exceptions.h"
#include "qorcore/foundation/CStdioFileEx.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QStringDecoder>
#include <QtEndian>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <limits>
#include <string>

namespace {

constexpr QChar kSpace(u' ');
constexpr QChar kQuote(u'"');

// Drops U+0020 alone; tabs, line ends and no-break spaces stay and still count as text. Name
// comparison and the checks for empty name parts depend on this.
QString WithoutSpaces(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c != kSpace)
            out.append(c);
    return out;
}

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
        // Tests before multiplying, because unsigned arithmetic would wrap silently. With value
        // 1844674407370955161 and digit 6 the bound is 1844674407370955160, so the overflow is
        // noted and value is left alone. The flag stays set while the remaining digits are passed
        // over.
        if (value > (std::numeric_limits<unsigned long long>::max() - digit) / 10)
            overflow = true;
        else
            value = value * 10 + digit;
    }
    // The negative side reaches one further than the positive side, so the magnitude is clamped by
    // sign.
    const unsigned long long limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
    if (overflow || value > limit)
        value = limit;
    // The negation is done in unsigned arithmetic, since the magnitude 9223372036854775808 has no
    // positive signed 64-bit form to negate.
    return negative ? static_cast<std::int64_t>(0ULL - value) : static_cast<std::int64_t>(value);
}

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// One bracketed set at pattern[p] == '['; returns the index after ']' and whether c is in it, or -1 when the set is
// not closed (the '[' is then an ordinary character).
qsizetype MatchSet(QStringView pattern, qsizetype p, QChar c, bool& matched)
{
    qsizetype i = p + 1;
    bool negate = false;
    // A '!' directly after the bracket inverts the set; anywhere else it is an ordinary member.
    if (i < pattern.size() && pattern[i] == u'!') {
        negate = true;
        ++i;
    }
    bool in = false;
    bool first = true;
    // A ']' in first place is a member and does not close the set, so "[]a]" matches ']' or 'a'.
    // It also means "[]" alone is not closed and gives -1.
    while (i < pattern.size() && (pattern[i] != u']' || first)) {
        first = false;
        const QChar lo = pattern[i];
        // "x-y" is a range only when x is below y; otherwise x, '-' and y are three members (the '-' and y are
        // taken on the next rounds).
        if (i + 2 < pattern.size() && pattern[i + 1] == u'-' && pattern[i + 2] != u']' && lo < pattern[i + 2]) {
            // Both ends belong to the range: "[b-d]" accepts b, c and d. The scan goes on after a
            // hit because the closing bracket must still be found.
            if (c >= lo && c <= pattern[i + 2])
                in = true;
            i += 3;
        } else {
            if (c == lo)
                in = true;
            ++i;
        }
    }
    if (i >= pattern.size())
        return -1;
    matched = negate ? !in : in;
    return i + 1;
}

bool WildMatch(QStringView pattern, QStringView text)
{
    // Iterative matching with one remembered star: the classic linear-backtracking form, so long texts never
    // recurse deeply. After a star every position is tried, whatever the next pattern character is.
    qsizetype p = 0;
    qsizetype t = 0;
    qsizetype starP = -1;
    qsizetype starT = 0;
    while (t < text.size()) {
        if (p < pattern.size()) {
            const QChar pc = pattern[p];
            if (pc == u'*') {
                // The star first takes nothing, and matching goes on with the pattern character
                // after it.
                starP = ++p;
                starT = t;
                continue;
            }
            if (pc == u'?') {
                ++p;
                ++t;
                continue;
            }
            if (pc == u'[') {
                bool matched = false;
                // A closed set that does not contain the character falls through to the star retry
                // below; an unclosed one is compared as a literal '['.
                const qsizetype next = MatchSet(pattern, p, text[t], matched);
                if (next >= 0) {
                    if (matched) {
                        p = next;
                        ++t;
                        continue;
                    }
                } else if (text[t] == pc) {
                    ++p;
                    ++t;
                    continue;
                }
            } else if (pc == text[t]) {
                ++p;
                ++t;
                continue;
            }
        }
        if (starP < 0)
            return false;
        // On a mismatch the latest star takes one more character and the rest of the pattern
        // starts again. For "*ab" on "aab", the first try fails at the second 'a', then the star
        // takes the first 'a' and "ab" matches the remainder.
        p = starP;
        t = ++starT;
    }
    // The text is used up, so only stars, which can stand for nothing, may remain: "a**" matches
    // "a", but "a?" does not.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

QString HtmlEscape(const QString& text)
{
    return text.toHtmlEscaped();
}

}  // namespace

// Converts with the multibyte encoding of the current C locale; size is the capacity of dst in
// bytes, terminator included. The buffer is zeroed first, so a null src or a character the locale
// cannot express leaves an empty string.
void string_convert_TCHAR_to_ANSI(const wchar_t* src, char* dst, size_t size)
{
    if (!dst || size == 0)
        return;
    std::memset(dst, 0, size);
    if (!src)
        return;
    std::mbstate_t state{};
    const wchar_t* p = src;
    // A null destination makes this pass count the bytes without storing them. The count excludes
    // the terminator, hence the extra one in the buffer.
    const size_t needed = std::wcsrtombs(nullptr, &p, 0, &state);
    if (needed == static_cast<size_t>(-1))
        return;
    std::string buffer(needed + 1, '\0');
    // The conversion state and the source pointer are set back so that the second pass starts from
    // the beginning, as the counting pass did.
    state = std::mbstate_t{};
    p = src;
    std::wcsrtombs(buffer.data(), &p, needed + 1, &state);
    // Copies at most size - 1 bytes; the last byte keeps the zero from the memset, which
    // terminates text that was cut.
    std::memcpy(dst, buffer.data(), std::min(needed, size - 1));
}

// The mirror image of the conversion above, with count given in wide characters and not in bytes.
// Input that is null or invalid in the current locale leaves dst empty.
void string_convert_ANSI_to_TCHAR(const char* src, wchar_t* dst, size_t count)
{
    if (!dst || count == 0)
        return;
    std::wmemset(dst, 0, count);
    if (!src)
        return;
    std::mbstate_t state{};
    const char* p = src;
    const size_t needed = std::mbsrtowcs(nullptr, &p, 0, &state);
    if (needed == static_cast<size_t>(-1))
        return;
    std::wstring buffer(needed + 1, L'\0');
    state = std::mbstate_t{};
    p = src;
    std::mbsrtowcs(buffer.data(), &p, needed + 1, &state);
    std::wmemcpy(dst, buffer.data(), std::min(needed, count - 1));
}

// ---- character sets ----

QByteArray StringHelper::ConvertToANSI(const QString& text)
{
    return CStdioFileEx::EncodeText(text, CStdioFileEx::kAnsiCodePage, '?');
}

// Returns 0 with out empty for null text or text that is not valid UTF-16, such as a lone
// surrogate. Text that is empty but not null succeeds with no bytes.
int StringHelper::StringConvertUCS2toUTF8(const QString& text, QByteArray& out)
{
    out.clear();
    if (text.isNull())
        return 0;
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    // The encoder converts when its result is turned into a byte array, so hasError has an answer
    // only after this line.
    QByteArray bytes = encoder(text);
    if (encoder.hasError())
        return 0;
    out = bytes;
    return 1;
}

// Expects zero-terminated UTF-8. The stateless flag makes a sequence cut off at the end an error
// instead of something kept for a next call, and out is filled only when the whole input decoded.
int StringHelper::StringConvertUTF8toUCS2(const char* text, QString& out)
{
    out.clear();
    if (!text)
        return 0;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString result = decoder(QByteArrayView(text, qsizetype(std::strlen(text))));
    if (decoder.hasError())
        return 0;
    out = result;
    return 1;
}

QString StringHelper::MakeStringFromChar(QChar c)
{
    return QString(c);
}

// ---- substrings and splitting ----

int StringHelper::SplitString(const QString& s, const QString& separator, QString& left, QString& right)
{
    // Splits at the first separator: "a::b::c" gives "a" and "b::c". When the separator is empty
    // or absent, left and right keep their values, which IncrementTargetName relies on for its
    // defaults.
    const qsizetype at = s.indexOf(separator);
    if (at < 0 || separator.isEmpty())
        return 0;
    // Both halves are taken before either output is written, so a caller may pass s itself as left
    // or right.
    const QString l = s.left(at);
    const QString r = s.mid(at + separator.size());
    left = l;
    right = r;
    return 1;
}

int StringHelper::GetStringBetween(const QString& s, const QString& start, const QString& end, QString& between,
                                   int lastStart, int* endIndex)
{
    // a is the index of the end marker and b that of the start marker. For "(a(b)c" with "(" and
    // ")", lastStart 0 pairs the first start with the next end and gives "a(b"; otherwise the
    // first end is paired with the last start before it, giving "b".
    qsizetype a = 0;
    qsizetype b = 0;
    if (lastStart == 0) {
        b = s.indexOf(start);
        if (b < 0)
            return 0;
        a = s.indexOf(end, b + 1);
        if (a < 0)
            return 0;
    } else {
        a = s.indexOf(end);
        if (a <= 0)
            return 0;
        b = s.lastIndexOf(start, a - 1);
        if (b < 0)
            b = 0;
    }
    const qsizetype from = b + start.size();
    // Nothing between the markers counts as not found, and between and endIndex then keep their
    // old values.
    if (a - from <= 0)
        return 0;
    between = s.mid(from, a - from);
    if (endIndex)
        *endIndex = int(a);
    return 1;
}

int StringHelper::RemoveStringBetweenIncludingBounds(const QString& s, const QString& start, const QString& end,
                                                     QString& result, int& startIndex)
{
    // With "<" and ">", "a<b>c" becomes "ac" and startIndex is 1, the place where the removed part
    // began. If either marker is missing, both outputs are left untouched.
    const qsizetype a = s.indexOf(start);
    if (a < 0)
        return 0;
    const qsizetype e = s.indexOf(end, a + 1);
    if (e < 0)
        return 0;
    // The whole end text goes with the bounds, so a marker of several characters leaves nothing behind.
    result = s.left(a) + s.mid(e + end.size());
    startIndex = int(a);
    return 1;
}

// Finds the markers without regard to letter case but returns the text as written, markers
// included: "x<B>y</b>z" with "<b>" and "</B>" gives "<B>y</b>". A null string means that no such
// part was found.
QString StringHelper::ExtractInclusiveSubstring(const QString& s, const QString& begin, const QString& end)
{
    if (s.isEmpty() || begin.isEmpty() || end.isEmpty() || s.size() < begin.size() + end.size())
        return QString();
    const qsizetype e = s.indexOf(begin, 0, Qt::CaseInsensitive);
    if (e < 0)
        return QString();
    const qsizetype f = s.indexOf(end, e + 1, Qt::CaseInsensitive);
    if (f < 0)
        return QString();
    return s.mid(e, f + end.size() - e);
}

// Each character of delimiters separates on its own, and runs of them give no empty tokens: "a,,b"
// yields two. Null arguments return before the array is cleared, so its old contents remain.
void StringHelper::Tokenize(const QString& s, const QString& delimiters, CStringArray& tokens)
{
    if (s.isNull() || delimiters.isNull())
        return;
    tokens.RemoveAll();
    QString token;
    for (QChar c : s) {
        if (delimiters.contains(c)) {
            if (!token.isEmpty())
                tokens.Add(token);
            token.clear();
        } else {
            token.append(c);
        }
    }
    if (!token.isEmpty())
        tokens.Add(token);
}

void StringHelper::MultiLineStringToArray(const QString& text, CStringArray& lines)
{
    // Cleared here because Tokenize leaves the array alone when the text is null. Blank lines
    // disappear, since CR and LF are both delimiters.
    lines.RemoveAll();
    if (!text.isNull())
        Tokenize(text, QStringLiteral("\r\n"), lines);
}

// Every line gets a CR LF, the last one too. Empty lines written here are lost when
// MultiLineStringToArray reads the text back.
void StringHelper::ArrayToMultiLineString(const CStringArray& lines, QString& text)
{
    text.clear();
    for (const QString& line : lines.values())
        text += line + QStringLiteral("\r\n");
}

void StringHelper::ArrayToSingleString(const CStringArray& items, QString& text, const QString& separator)
{
    // Only a null separator selects the default; an empty one that is not null joins the items
    // directly.
    const QString sep = separator.isNull() ? QStringLiteral("; ") : separator;
    text.clear();
    for (qint64 i = 0; i < items.GetSize(); ++i) {
        if (i > 0)
            text += sep;
        text += items[i];
    }
}

// ---- point and target names ----

int StringHelper::DissectPointName(const QString& name, QString& collection, QString& group, QString& point)
{
    // Needs both "::" marks: "C::G::P" or, with an empty collection, "::G::P". A plain "G::P"
    // fails at the second split, when collection already holds "G", so the outputs mean something
    // only when the result is 1.
    QString rest;
    if (!SplitString(name, QStringLiteral("::"), collection, rest))
        return 0;
    if (IsBlank(collection))
        collection.clear();
    if (!SplitString(rest, QStringLiteral("::"), group, point))
        return 0;
    return !WithoutSpaces(group).isEmpty() && !WithoutSpaces(point).isEmpty() ? 1 : 0;
}

// Splits at the first "::" only, so "C::G::P" gives group "C" and point "G::P". Group and point
// must each hold something besides spaces for a result of 1.
int StringHelper::DissectPointName(const QString& name, QString& group, QString& point)
{
    if (!SplitString(name, QStringLiteral("::"), group, point))
        return 0;
    return !WithoutSpaces(group).isEmpty() && !WithoutSpaces(point).isEmpty() ? 1 : 0;
}

int StringHelper::DissectOptionalCollectionAndGroupName(const QString& name, QString& collection, QString& group)
{
    collection.clear();
    group.clear();
    if (name.isNull())
        return 0;
    // Takes the text before the first colon and after the last one, so "C::G" gives "C" and "G"
    // without the empty middle. In "A::B::C" the "B" is dropped. A name without a colon is all
    // group.
    const qsizetype first = name.indexOf(QLatin1Char(':'));
    if (first >= 0) {
        collection = name.left(first);
        group = name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
    } else {
        group = name;
    }
    return 1;
}

// A blank collection is left out together with its "::", so the result then suits the two-part
// DissectPointName and not the three-part one.
void StringHelper::AssembleFullTargetName(const QString& collection, const QString& group, const QString& point,
                                          QString& name)
{
    if (IsBlank(collection))
        name = QorFormat(QStringLiteral("%s::%s"), group, point);
    else
        name = QorFormat(QStringLiteral("%s::%s::%s"), collection, group, point);
}

int StringHelper::IncrementTargetName(QString& name, int step)
{
    if (step == 0)
        return 1;
    QString base;
    QString rest;
    // For names shaped base$middle_suffix the suffix alternates between 0 and 1, and the base
    // moves only when it returns to 0. With step 1, "T5$A_0" becomes "T5$A_1" and then "T6$A_0". A
    // name without '$' is simply numbered on.
    if (SplitString(name, QStringLiteral("$"), base, rest)) {
        QString middle = rest;
        QString suffix;
        // If there is no '_', middle stays the whole rest and suffix stays empty, which is treated
        // like a suffix other than 0: "T5$A" becomes "T6$A_0".
        SplitString(rest, QStringLiteral("_"), middle, suffix);
        if (suffix != QLatin1String("0")) {
            suffix = QStringLiteral("0");
            IncrementName(base, step);
        } else {
            suffix = QStringLiteral("1");
        }
        name = QorFormat(QStringLiteral("%s$%s_%s"), base, middle, suffix);
        return 1;
    }
    return IncrementName(name, step);
}

// ---- name comparison and numbered names ----

void StringHelper::MakeUpperAndRemoveSpaces(QString& text)
{
    text = WithoutSpaces(text).toUpper();
}

QString StringHelper::StripSpaces(const QString& text)
{
    return WithoutSpaces(text);
}

// Answers 1 for equal names and 0 for different ones, not an order: "Point 1" equals "POINT1".
int StringHelper::NameCompare(const QString& a, const QString& b)
{
    return WithoutSpaces(a).toLower() == WithoutSpaces(b).toLower() ? 1 : 0;
}

// lastA and lastB are the indexes of the last characters to compare, inclusive, so -1 compares
// empty text. They are widened before 1 is added and clamped to the string. The results are 100
// and -100, so a caller of NumberedNameCompare can tell a difference in text from a difference in
// number, which gives 1 or -1.
int StringHelper::Compare(const QString& a, const int& lastA, const QString& b, const int& lastB)
{
    const QString x = WithoutSpaces(QStringView(a).left(std::clamp<qsizetype>(qsizetype(lastA) + 1, 0, a.size()))).toLower();
    const QString y = WithoutSpaces(QStringView(b).left(std::clamp<qsizetype>(qsizetype(lastB) + 1, 0, b.size()))).toLower();
    const int r = QString::compare(x, y, Qt::CaseSensitive);
    if (r < 0)
        return -100;
    if (r > 0)
        return 100;
    return 0;
}

// Compares the text part first and then the number by value, so "P2" comes before "P10" (-1),
// while "P2" against "Q1" gives -100. Names that consist of a number alone come before names with
// text. An empty name on either side gives -5, which is not an order.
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

// Minus signs belong to the number tail here: "A-12" gives "A" and -12. The tail is read from its
// front, so "A1-2" has the tail "1-2" and gives 1. Without a tail the number is 0.
int StringHelper::DivideNumberedName(const QString& name, QString& text, std::int64_t& number)
{
    if (name.isEmpty())
        return 0;
    qsizetype start = name.size();
    while (start > 0 && (IsAsciiDigit(name[start - 1]) || name[start - 1] == u'-'))
        --start;
    text = name.left(start);
    number = LeadingInt64(QStringView(name).mid(start));
    return 1;
}

// Takes digits only, so a minus stays in the text: "A-012" gives "A-", 12 and a digit count of 3.
// IncrementName needs that count to restore leading zeros.
int StringHelper::DivideNumberedName(const QString& name, QString& text, std::int64_t& number, int& digits)
{
    if (name.isEmpty())
        return 0;
    qsizetype start = name.size();
    while (start > 0 && IsAsciiDigit(name[start - 1]))
        --start;
    text = name.left(start);
    number = LeadingInt64(QStringView(name).mid(start));
    digits = int(name.size() - start);
    return 1;
}

// Finds the number by dropping characters from the front until the rest has the shape of a number;
// lastTextIndex is the index of the last character dropped, or -1. "1.2.3" has too many points, so
// "1." is dropped, giving index 1 and value 2.3.
int StringHelper::DivideNumberedName(const QString& name, int& lastTextIndex, double& value)
{
    lastTextIndex = -1;
    value = 0;
    if (name.isEmpty())
        return 0;
    QString work = name;
    while (!work.isEmpty()) {
        if (IsValidNumString(work)) {
            // A leading minus or point is counted as text, so "P-1.5" gives index 1 and the value
            // 1.5, not -1.5.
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
    // Pads to the old digit count: "P009" with step 1 becomes "P010", and "P99" grows to "P100". A
    // name without digits has width 0, so "P" becomes "P1". A result below zero is written as 0
    // with ".1000" added: "P1" with step -3 gives "P0.1000".
    name = text + QorFormat(QStringLiteral("%0*I64d"), digits, n < 0 ? std::int64_t(0) : n);
    if (n < 0)
        name += QStringLiteral(".1000");
    return 1;
}

// Works on the last character alone: "PA" becomes "PB", "PZ" becomes "PZA", and anything other
// than a capital A to Z, as in "P1", is replaced to give "PA". There is no carry into earlier
// letters.
void StringHelper::IncrementAlpha(QString& name)
{
    if (IsBlank(name)) {
        name = QStringLiteral("A");
        return;
    }
    const QChar c = name.back();
    if (c >= u'A' && c <= u'Y')
        name.back() = QChar(c.unicode() + 1);
    else if (c == u'Z')
        name.append(QLatin1Char('A'));
    else
        name.back() = QLatin1Char('A');
}

// ---- CSV ----

int StringHelper::GetCSVItems(const QString& row, CStringArray& items)
{
    // Walks the row once, with inQuotes saying whether a comma is text or a separator: a,"b,c"
    // gives "a" and "b,c". Items are added to what the array already holds, so callers start with
    // an empty one.
    QString item;
    bool inQuotes = false;
    const qsizetype n = row.size();
    for (qsizetype j = 0; j < n; ++j) {
        const QChar c = row[j];
        if (c == u',' && !inQuotes) {
            if (item.size() > 1 && item.front() == kQuote && item.back() == kQuote)
                item = item.mid(1, item.size() - 2);
            items.Add(item);
            item.clear();
            // A comma at the very end announces one more, empty item, which the loop would
            // otherwise end without adding.
            if (j == n - 1)
                items.Add(QString());
        } else if (c == kQuote) {
            // A quote in last place can only close a field; leaving here also keeps the look at
            // the next character inside the row.
            if (j == n - 1)
                continue;
            // Two quotes in a row stand for one literal quote, and the second is skipped so that
            // it does not toggle the state.
            if (row[j + 1] == kQuote) {
                item.append(kQuote);
                ++j;
            } else {
                inQuotes = !inQuotes;
            }
        } else {
            item.append(c);
        }
    }
    if (!IsBlank(item))
        items.Add(item);
    return 1;
}

// A negative index raises the invalid-argument exception, while one past the last item returns 0
// and leaves item alone. The whole row is parsed on each call, so use GetCSVItems to read several
// items.
int StringHelper::GetCSVItem(const QString& row, int index, QString& item)
{
    if (index < 0)
        AfxThrowInvalidArgException();
    CStringArray items;
    GetCSVItems(row, items);
    if (index >= items.GetSize())
        return 0;
    item = items[index];
    return 1;
}

// The tolerant reader for data files: items are trimmed and stripped of enclosing quotes, and the
// result is 1 only for a row with data. Null, blank and "//" comment rows return 0 with no items.
int StringHelper::GetCSVItemsEx(const QString& row, CStringArray& items)
{
    items.RemoveAll();
    if (row.isNull())
        return 0;
    const QString trimmed = row.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("//")))
        return 0;
    CStringArray raw;
    GetCSVItems(trimmed, raw);
    bool anyText = false;
    for (QString item : raw.values()) {
        item = item.trimmed();
        if (item.size() > 1 && item.front() == kQuote && item.back() == kQuote)
            item = item.mid(1, item.size() - 2).trimmed();
        anyText = anyText || !item.isEmpty();
        items.Add(item);
    }
    // A row made of separators alone, such as ",,", counts as empty.
    if (!anyText) {
        items.RemoveAll();
        return 0;
    }
    // Catches a comment mark that was hidden behind a quote, as in "//x",1 with the quotes
    // written. The items stay filled in that case, so callers must go by the result and not by the
    // array size.
    return items[0].startsWith(QLatin1String("//")) ? 0 : 1;
}

// Appends to row without clearing it. Quotes are doubled and an item is enclosed only if it
// contains a comma: a,b is written as "a,b" in quotes, and 5" as 5"", which GetCSVItems turns back
// into 5".
void StringHelper::SetCSVItemsIntoRow(const CStringArray& items, QString& row)
{
    for (qint64 i = 0; i < items.GetSize(); ++i) {
        QString item = items[i];
        item.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        if (item.contains(QLatin1Char(',')))
            item = kQuote + item + kQuote;
        row += item;
        if (i + 1 < items.GetSize())
            row += QLatin1Char(',');
    }
}

// ---- tests and edits ----

bool StringHelper::IsBlank(const QString& text)
{
    for (QChar c : text)
        if (c != kSpace)
            return false;
    return true;
}

// An array without elements is blank too.
bool StringHelper::IsBlank(const CStringArray& texts)
{
    for (const QString& t : texts.values())
        if (!IsBlank(t))
            return false;
    return true;
}

// Null text gives 0, but empty text gives 1, as it holds no character outside 32 to 127.
int StringHelper::isPrintableString(const QString& text)
{
    if (text.isNull())
        return 0;
    for (QChar c : text)
        if (c.unicode() < 32 || c.unicode() > 127)
            return 0;
    return 1;
}

// Checks the shape only: digits, at most one point, and a minus in first place. The empty string,
// "-" and "." therefore pass, and a caller that needs a value must handle them; plus signs and
// exponents are refused.
int StringHelper::IsValidNumString(const QString& text)
{
    int points = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (IsAsciiDigit(c))
            continue;
        if (c == u'.' && ++points <= 1)
            continue;
        if (c == u'-' && i == 0)
            continue;
        return 0;
    }
    return 1;
}

int StringHelper::RemoveCharacters(const QString& chars, QString& text)
{
    int removed = 0;
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (chars.contains(c))
            ++removed;
        else
            out.append(c);
    }
    text = out;
    return removed;
}

int StringHelper::RemoveCharacters(const QString& chars, CStringArray& texts)
{
    int removed = 0;
    for (qint64 i = 0; i < texts.GetSize(); ++i)
        removed += RemoveCharacters(chars, texts.ElementAt(i));
    return removed;
}

// Only the first character of replacement is used, so the text keeps its length and can be edited
// in place. An empty replacement turns the call into a removal.
int StringHelper::ReplaceCharacters(const QString& chars, const QString& replacement, QString& text)
{
    if (replacement.isEmpty())
        return RemoveCharacters(chars, text);
    int replaced = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (chars.contains(text[i])) {
            text[i] = replacement[0];
            ++replaced;
        }
    }
    return replaced;
}

void StringHelper::AppendString(QString& text, unsigned long long value)
{
    text += QorFormat(QStringLiteral("%I64u"), value);
}

void StringHelper::AppendString(QString& text, unsigned short value)
{
    text += QorFormat(QStringLiteral("%hu"), value);
}

void StringHelper::AppendString(QString& text, int value)
{
    text += QorFormat(QStringLiteral("%d"), value);
}

// Always writes six decimals: 1.5 is appended as "1.500000".
void StringHelper::AppendString(QString& text, double value)
{
    text += QorFormat(QStringLiteral("%f"), value);
}

// ---- arrays and maps ----

int StringHelper::CStringCompareAscending(const void* a, const void* b)
{
    // Has the signature qsort expects; both pointers must point to QString objects. The order is
    // by UTF-16 code unit, not by language, so "Z" comes before "a".
    return QString::compare(*static_cast<const QString*>(a), *static_cast<const QString*>(b), Qt::CaseSensitive);
}

int StringHelper::CStringCompareDescending(const void* a, const void* b)
{
    return -CStringCompareAscending(a, b);
}

void StringHelper::SortStringArray(CStringArray& texts, int descending)
{
    QString* data = texts.GetData();
    // Both comparisons are strict, as the sort requires: with "not less" in their place, equal
    // strings would break its ordering rule. Equal strings keep their relative order in either
    // direction.
    std::stable_sort(data, data + texts.GetSize(), [descending](const QString& a, const QString& b) {
        const int r = QString::compare(a, b, Qt::CaseSensitive);
        return descending ? r > 0 : r < 0;
    });
}

// Keeps the first of equal strings and the original order. Null strings are dropped, because the
// helper refuses them. Each string is compared with those kept so far, so the time grows with the
// square of the count.
void StringHelper::RemoveDuplicateStrings(CStringArray& texts, int caseSensitive)
{
    CStringArray kept;
    for (const QString& t : texts.values())
        AddToStringArrayIfNotAlreadyPresent(kept, t, caseSensitive);
    texts.Copy(kept);
}

// Equal means the same strings in the same positions; the same set in another order gives 0.
int StringHelper::CompareStringArrays(const CStringArray& a, const CStringArray& b, int caseSensitive)
{
    if (a.GetSize() != b.GetSize())
        return 0;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (qint64 i = 0; i < a.GetSize(); ++i)
        if (QString::compare(a[i], b[i], cs) != 0)
            return 0;
    return 1;
}

void StringHelper::AddToStringArrayIfNotAlreadyPresent(CStringArray& texts, const QString& text, int caseSensitive)
{
    if (text.isNull())
        return;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (const QString& t : texts.values())
        if (QString::compare(t, text, cs) == 0)
            return;
    texts.Add(text);
}

// Merges: a key already in the target gets the new value, and its other entries stay.
void StringHelper::CopyCMapStringToString(const QMap<QString, QString>& from, QMap<QString, QString>& to)
{
    for (auto it = from.cbegin(); it != from.cend(); ++it)
        to.insert(it.key(), it.value());
}

// ---- other ----

QString StringHelper::PurifyXMLString(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Line breaks vanish without a space in their place, so the words on either side are
        // joined.
        if (u == u'\r' || u == u'\n')
            continue;
        // Characters outside 32 to 127 become '?', tabs included; one outside the basic plane
        // takes two UTF-16 units and so gives two.
        if (u >= 32 && u <= 127) {
            switch (u) {
            case u'&':
                out += QStringLiteral("&amp;");
                break;
            case u'<':
                out += QStringLiteral("&lt;");
                break;
            case u'>':
                out += QStringLiteral("&gt;");
                break;
            case u'\'':
                out += QStringLiteral("&apos;");
                break;
            case u'"':
                out += QStringLiteral("&quot;");
                break;
            default:
                out.append(c);
            }
        } else {
            out.append(QLatin1Char('?'));
        }
    }
    return out;
}

// Raising both sides to upper case also affects bracketed sets, so "[a-c]" is then matched as
// "[A-C]". With anywhere set, the trimmed pattern is put between stars, because WildCardMatch
// alone must cover the whole text.
bool StringHelper::WildCardTest(const QString& pattern, const QString& text, bool ignoreCase, bool anywhere)
{
    QString p = pattern;
    QString t = text;
    if (ignoreCase) {
        p = p.toUpper();
        t = t.toUpper();
    }
    if (anywhere)
        p = QLatin1Char('*') + p.trimmed() + QLatin1Char('*');
    return WildCardMatch(p, t);
}

bool StringHelper::WildCardMatch(const QString& pattern, const QString& text)
{
    return WildMatch(pattern, text);
}

void StringHelper::Serialize(CArchive& ar, QString& text)
{
    if (ar.IsStoring()) {
        const qsizetype n = text.size();
        // The length prefix takes 1, 3 or 5 bytes. The values 254 and 255 are reserved to announce
        // a 16-bit or 32-bit length, so 253 is the longest text with a one-byte prefix; 300 units
        // are written as 254 and then 300. The length counts UTF-16 units, not characters.
        if (n <= 253) {
            ar << quint8(n);
        } else if (n <= 65535) {
            ar << quint8(254) << quint16(n);
        } else {
            ar << quint8(255) << quint32(n);
        }
        for (QChar c : text)
            ar << quint16(c.unicode());
    } else {
        quint8 prefix = 0;
        ar >> prefix;
        quint32 n = prefix;
        if (prefix == 254) {
            quint16 n16 = 0;
            ar >> n16;
            n = n16;
        } else if (prefix == 255) {
            ar >> n;
        }
        // The units arrive as a block that grows with what is read, whatever length the prefix claims.
        const QByteArray units = ar.ReadBlock(quint64(n) * 2);
        QString loaded(qsizetype(n), Qt::Uninitialized);
        // The stored units are little-endian and are turned into the host's byte order here. text
        // is assigned last, so an exception thrown while reading leaves it as it was.
        qFromLittleEndian<quint16>(units.constData(), qsizetype(n), loaded.data());
        text = loaded;
    }
}

// ---- paths ----

QString StringHelper::ExtractFilenameFromPathname(const QString& path)
{
    // Only '/' separates directories. A path ending in '/' gives an empty name, and a path without
    // one is returned whole.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

// The directory keeps its final slash: "a/b.txt" gives "a/" and "b.txt". A bare file name returns
// 0 and does not touch directory.
int StringHelper::ExtractDirectoryAndFilenameFromPath(const QString& path, QString& directory, QString& file)
{
    file = ExtractFilenameFromPathname(path);
    if (path.size() > file.size()) {
        directory = path.left(path.size() - file.size());
        return 1;
    }
    return 0;
}

bool StringHelper::ExtractExtensionFromPathname(const QString& path, QString& extension)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    extension = path.mid(dot + 1);
    return true;
}

QString StringHelper::ExtractBasenameFromPath(const QString& path)
{
    // The directory is cut off first, so a dot in its name cannot be taken for an extension:
    // "d.1/file" gives "file". Only the last extension goes: "a.tar.gz" gives "a.tar".
    const QString file = ExtractFilenameFromPathname(path);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? file : file.left(dot);
}

void StringHelper::EnsureTrailingBS(QString& path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
}

// Removes one slash at most, so "a//" still ends in one.
void StringHelper::EnsureNoTrailingBS(QString& path)
{
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
}

QString StringHelper::EnsureLongPath(const QString& path)
{
    if (path.isNull())
        return QString();
    // Resolves links, "." and ".." through the file system. The canonical path is empty for a file
    // that does not exist, and the given path is then returned unchanged.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

// Returns 0 for the same path and otherwise the sign of the order; a null argument also gives 0.
// cleanPath still tidies paths that could not be resolved because they do not exist.
int StringHelper::ComparePaths(const QString& a, const QString& b)
{
    if (a.isNull() || b.isNull())
        return 0;
    // File names on this system are case-sensitive, so two paths differing in case name different files.
    return QString::compare(QDir::cleanPath(EnsureLongPath(a)), QDir::cleanPath(EnsureLongPath(b)),
                            Qt::CaseSensitive);
}

QString StringHelper::GetLocalPathAsUNCPath(const QString& path)
{
    // Network shares are mounted into the one file tree here: a path is already its universal name.
    return path;
}

// Slashes are kept, since they are part of a path; PurifyFilename removes them as well. The result
// tells whether anything was removed.
bool StringHelper::PurifyPathname(QString& path)
{
    return RemoveCharacters(QStringLiteral(":*?\"<>|"), path) > 0;
}

bool StringHelper::PurifyFilename(QString& name)
{
    const bool first = PurifyPathname(name);
    // Both removals run before their results are combined; joined directly by ||, a change in the
    // first would skip the second.
    const bool second = RemoveCharacters(QStringLiteral("\\/"), name) > 0;
    return first || second;
}

// ---- times ----

void StringHelper::GetCurrentTimeString(QString& text)
{
    text = CTime::GetCurrentTime().Format(QStringLiteral("%m/%d/%y  %H:%M:%S"));
}

// Raises the invalid-argument exception for times before 1970, the same limit that
// GetCTimeFromString applies when reading.
QString StringHelper::GetStringFromCTime(const CTime& time)
{
    if (time.GetTime() < 0)
        AfxThrowInvalidArgException();
    return time.Format(QStringLiteral("%m/%d/%y %H:%M:%S"));
}

bool StringHelper::GetCTimeFromString(const QString& text, CTime& time)
{
    int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
    const QByteArray bytes = text.toUtf8();
    // Reads month/day/year and the time of day. A blank in the format matches any run of white
    // space, so the two spaces written by GetCurrentTimeString are accepted too. Seconds may be
    // missing; fewer than five fields fail.
    const int fields =
        std::sscanf(bytes.constData(), "%d/%d/%d %d:%d:%d", &month, &day, &year, &hour, &minute, &second);
    if (fields < 5)
        return false;
    if (fields == 5)
        second = 0;
    // Two-digit years fall between 1997 and 2096: 97 is read as 1997 and 96 as 2096.
    if (year >= 0 && year <= 99)
        year += year < 97 ? 2000 : 1900;
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59)
        return false;
    std::tm fieldsTm{};
    fieldsTm.tm_year = year - 1900;
    fieldsTm.tm_mon = month - 1;
    fieldsTm.tm_mday = day;
    fieldsTm.tm_hour = hour;
    fieldsTm.tm_min = minute;
    fieldsTm.tm_sec = second;
    // -1 lets mktime work out whether daylight saving time applies to this local time; a fixed 0
    // would shift summer times by the saving.
    fieldsTm.tm_isdst = -1;
    errno = 0;
    const std::time_t t = std::mktime(&fieldsTm);
    // Times before 1970 cannot be shown again by GetStringFromCTime, so they count as unrepresentable.
    if (t == static_cast<std::time_t>(-1) || t < 0)
        return false;
    time = CTime(static_cast<std::int64_t>(t));
    return true;
}

// Uses no slash or colon, so the result can be part of a file name. Numbers are not padded, as in
// 2024-3-5_9.7.2, so sorting such names does not give time order.
QString StringHelper::GetFilenameCompatibleDateAndTime(const CTime& time)
{
    return QorFormat(QStringLiteral("%1d-%1d-%1d_%1d.%1d.%1d"), time.GetYear(), time.GetMonth(), time.GetDay(),
                     time.GetHour(), time.GetMinute(), time.GetSecond());
}

void StringHelper::GetTimeIntervalString(double seconds, QString& text)
{
    // Splits the seconds from the largest unit down, cutting off fractions, and shows the two
    // largest units: 93784 has 1 day and 2 hours and reads "1 days, 2 hrs", and 125 reads "2 min,
    // 5 sec". Below a minute one decimal is kept.
    const long long days = static_cast<long long>(seconds / 60 / 60 / 24);
    double rest = seconds - double(days) * 86400;
    const long long hours = static_cast<long long>(rest / 60 / 60);
    rest -= double(hours) * 3600;
    const long long minutes = static_cast<long long>(rest / 60);
    rest -= double(minutes) * 60;
    if (days > 0)
        text = QorFormat(QStringLiteral("%d days, %d hrs"), days, hours);
    else if (hours > 0)
        text = QorFormat(QStringLiteral("%d hrs, %d min"), hours, minutes);
    else if (minutes > 0)
        text = QorFormat(QStringLiteral("%d min, %d sec"), minutes, static_cast<long long>(rest));
    else
        text = QorFormat(QStringLiteral("%.1f sec"), rest);
}

// ---- formats ----

QString StringHelper::FormatNumBytes(unsigned long long bytes)
{
    // Steps by 1024 up to MB, so 1536 shows as "1.50 kB". The last step comes at 1000 MB and
    // divides by that same amount, so the figure there starts at 1.00. The unit words are looked
    // up in QorLang.
    if (bytes < 1024ULL)
        return QorFormat(QStringLiteral("%I64u %s"), bytes, QorLang[QStringLiteral("bytes")]);
    if (bytes < 1048576ULL)
        return QorFormat(QStringLiteral("%0.2f %s"), double(bytes) / 1024.0, QorLang[QStringLiteral("kB")]);
    if (bytes < 1048576000ULL)
        return QorFormat(QStringLiteral("%0.2f %s"), double(bytes) / 1048576.0, QorLang[QStringLiteral("MB")]);
    return QorFormat(QStringLiteral("%0.2f %s"), double(bytes) / 1048576000.0, QorLang[QStringLiteral("GB")]);
}

QString StringHelper::LimitStringLengthUsingEllipsesInTheMiddle(const QString& text, unsigned long maximum)
{
    if (text.isNull())
        return QString();
    if (static_cast<unsigned long long>(text.size()) <= maximum)
        return text;
    // The three dots come out of the maximum and the rest is halved, rounding down: a maximum of
    // 10 keeps 3 characters on each side, 9 in all. A maximum of 4 or less simply cuts the text,
    // which also keeps the unsigned maximum - 3 from wrapping.
    if (maximum > 4) {
        const qsizetype k = qsizetype((maximum - 3) / 2);
        return text.left(k) + QStringLiteral("...") + text.right(k);
    }
    return text.left(qsizetype(maximum));
}

void StringHelper::MakeStringValidCFunctionName(QString& text, QChar replacement)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A digit is accepted except in first place: "2nd" with '_' becomes "_nd". The replacement
        // itself is not checked, so the caller must pass a character that is valid in a name.
        if (IsAsciiLetter(c) || c == u'$' || (i > 0 && IsAsciiDigit(c)))
            continue;
        text[i] = replacement;
    }
}

// The first line is the title and each later line becomes a table row. An empty array raises the
// invalid-argument exception, since there is no title to read.
int StringHelper::WriteHTMLTable(const CStringArray& lines, QIODevice& file)
{
    if (lines.IsEmpty())
        AfxThrowInvalidArgException();
    // Cells come from data (names, file paths), so they are escaped before they become markup.
    QString out = QorFormat(QStringLiteral("<br><p> <big><strong>%s</strong></big></p><div align=\"left\">"
                                           "<table border=\"%d\" cellpadding=\"%d\">\n"),
                            HtmlEscape(lines[0]), 1, 2);
    for (qint64 i = 1; i < lines.GetSize(); ++i) {
        out += QStringLiteral("<tr>");
        QString line = lines[i];
        for (;;) {
            qsizetype skip = 0;
            // Runs of separators are skipped together, so empty cells are not written: "a,,b,"
            // gives two cells.
            while (skip < line.size() && (line[skip] == u',' || line[skip] == u'\n'))
                ++skip;
            line.remove(0, skip);
            qsizetype end = -1;
            for (qsizetype j = 0; j < line.size(); ++j) {
                if (line[j] == u',' || line[j] == u'\n') {
                    end = j;
                    break;
                }
            }
            if (end < 0)
                break;
            out += QorFormat(QStringLiteral("<td><p align=\"right\">%s</td>"), HtmlEscape(line.left(end)));
            line.remove(0, end);
        }
        out += QStringLiteral("</tr>");
    }
    out += QStringLiteral("</table>\n");
    const QByteArray bytes = out.toUtf8();
    // A short write counts as a failure too, and it raises a file exception carrying the current
    // errno.
    if (file.write(bytes) != bytes.size())
        AfxThrowFileException(CFileException::genericException, errno);
    return 1;
}

int StringHelper::GetLastErrorString(QString& text)
{
    // errno is copied at once because later library calls may change it; for the same reason
    // callers should ask right after the call that failed.
    const int code = errno;
    if (code == 0)
        return 0;
    char buffer[256];
    // This form of strerror_r returns the message and may leave buffer unused, so the text must be
    // read through the returned pointer. A code without a real message returns 0 and leaves text
    // alone.
    const char* message = strerror_r(code, buffer, sizeof buffer);
    if (!message || !*message || std::strncmp(message, "Unknown error", 13) == 0)
        return 0;
    text = QString::fromLocal8Bit(message);
    return 1;
}

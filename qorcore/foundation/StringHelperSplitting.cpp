// Substrings, splitting and joining lines.
#include "qorcore/foundation/StringHelper.h"

int StringHelper::SplitString(const QString& s, const QString& separator, QString& left, QString& right)
{
    const qsizetype at = s.indexOf(separator);
    if (at < 0 || separator.isEmpty())
        return 0;
    // Both halves are copied before either output is written, since s may be the same string as
    // left or right. Writing left at once would then cut s before right is taken.
    const QString l = s.left(at);
    const QString r = s.mid(at + separator.size());
    left = l;
    right = r;
    return 1;
}

int StringHelper::GetStringBetween(const QString& s, const QString& start, const QString& end, QString& between,
                                   int lastStart, int* endIndex)
{
    qsizetype a = 0;
    qsizetype b = 0;
    // lastStart chooses the start that is paired. In "(a(b)" with "(" and ")", 0 takes the first
    // start and gives "a(b"; another value takes the first end, at 4, then the nearest start
    // before it, at 2, and gives "b".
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
    // Nothing between the bounds counts as not found. between and endIndex are then left as they
    // were.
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
    const qsizetype a = s.indexOf(start);
    if (a < 0)
        return 0;
    // With "<" and ">", "x<b>y" gives "xy" and a startIndex of 1. When either bound is missing,
    // both outputs stay untouched.
    const qsizetype e = s.indexOf(end, a + 1);
    if (e < 0)
        return 0;
    // The whole end text goes with the bounds, so a marker of several characters leaves nothing behind.
    result = s.left(a) + s.mid(e + end.size());
    startIndex = int(a);
    return 1;
}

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
    // Case is ignored in the search, but the piece is cut from s as written, bounds included:
    // "<b>" and "</b>" on "x<B>y</B>" give "<B>y</B>".
    return s.mid(e, f + end.size() - e);
}

void StringHelper::Tokenize(const QString& s, const QString& delimiters, CStringArray& tokens)
{
    // Null input leaves tokens as they were, while an empty s clears them.
    if (s.isNull() || delimiters.isNull())
        return;
    tokens.RemoveAll();
    QString token;
    for (QChar c : s) {
        if (delimiters.contains(c)) {
            // Runs of delimiters yield no empty tokens: "a,,b;" with ",;" gives "a" and "b".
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
    // Cleared here because Tokenize would keep the old lines for a null text. Blank lines are not
    // kept, as '\r' and '\n' each act as a delimiter.
    lines.RemoveAll();
    if (!text.isNull())
        Tokenize(text, QStringLiteral("\r\n"), lines);
}

void StringHelper::ArrayToMultiLineString(const CStringArray& lines, QString& text)
{
    text.clear();
    for (const QString& line : lines.values())
        text += line + QStringLiteral("\r\n");
}

void StringHelper::ArrayToSingleString(const CStringArray& items, QString& text, const QString& separator)
{
    // A null separator selects "; ", but an empty one joins the items directly.
    const QString sep = separator.isNull() ? QStringLiteral("; ") : separator;
    text.clear();
    for (qint64 i = 0; i < items.GetSize(); ++i) {
        if (i > 0)
            text += sep;
        text += items[i];
    }
}

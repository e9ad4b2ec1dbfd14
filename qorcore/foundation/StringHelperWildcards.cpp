// Wildcard patterns: '*', '?' and bracketed sets.
#include "qorcore/foundation/StringHelper.h"

namespace {

// One bracketed set at pattern[p] == '['; returns the index after ']' and whether c is in it, or -1 when the set is
// not closed (the '[' is then an ordinary character).
qsizetype MatchSet(QStringView pattern, qsizetype p, QChar c, bool& matched)
{
    qsizetype i = p + 1;
    bool negate = false;
    if (i < pattern.size() && pattern[i] == u'!') {
        negate = true;
        ++i;
    }
    bool in = false;
    bool first = true;
    while (i < pattern.size() && (pattern[i] != u']' || first)) {
        first = false;
        const QChar lo = pattern[i];
        // "x-y" is a range only when x is below y; otherwise x, '-' and y are three members (the '-' and y are
        // taken on the next rounds).
        if (i + 2 < pattern.size() && pattern[i + 1] == u'-' && pattern[i + 2] != u']' && lo < pattern[i + 2]) {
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
        p = starP;
        t = ++starT;
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

} // namespace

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

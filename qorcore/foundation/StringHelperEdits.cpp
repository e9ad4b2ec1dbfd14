// Text tests, character removal and replacement, and appending numbers.
#include "qorcore/foundation/StringHelper.h"

#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/StringHelperChars.h"

// Tests texts, removes or replaces characters in place, and appends numbers. The array versions
// apply the single-text versions to each element, and replacing with an empty text falls back to
// removal. Character lists are sets: their order does not matter, but case does. The edits return
// how many characters they touched.
bool StringHelper::IsBlank(const QString& text)
{
    // Only the space character counts as blank, so a tab makes a text not blank; null and empty
    // texts are blank.
    for (QChar c : text)
        if (c != textchars::kSpace)
            return false;
    return true;
}

bool StringHelper::IsBlank(const CStringArray& texts)
{
    for (const QString& t : texts.values())
        if (!IsBlank(t))
            return false;
    return true;
}

int StringHelper::isPrintableString(const QString& text)
{
    if (text.isNull())
        return 0;
    // The accepted range is 32 to 127 with both ends included. An empty text passes, but a null
    // one has already failed.
    for (QChar c : text)
        if (c.unicode() < 32 || c.unicode() > 127)
            return 0;
    return 1;
}

// Checks the form only: digits, at most one point, and a minus in first place. An empty text, a
// lone minus and a lone point also pass, so callers that need a value must handle those
// themselves.
int StringHelper::IsValidNumString(const QString& text)
{
    int points = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (textchars::IsAsciiDigit(c))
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

int StringHelper::ReplaceCharacters(const QString& chars, const QString& replacement, QString& text)
{
    if (replacement.isEmpty())
        return RemoveCharacters(chars, text);
    int replaced = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (chars.contains(text[i])) {
            // Only the first character of the replacement is used, so the length stays the same:
            // with the set /: and the replacement _-, a/b:c becomes a_b_c and the result is 2.
            text[i] = replacement[0];
            ++replaced;
        }
    }
    return replaced;
}

void StringHelper::AppendString(QString& text, unsigned long long value)
{
    // The overloads differ only in the conversion given to QorFormat, which must fit the argument
    // type; I64 marks a 64-bit value.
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

void StringHelper::AppendString(QString& text, double value)
{
    text += QorFormat(QStringLiteral("%f"), value);
}

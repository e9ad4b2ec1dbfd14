// String arrays and maps: sorting, duplicates, comparison.
#include "qorcore/foundation/StringHelper.h"

#include <algorithm>

// Orders, filters and compares lists of strings, with no state kept between calls. Removing
// duplicates is built on the add-if-absent step, so both share one idea of equality, with or
// without case. The comparators take pointers to QString elements; the sort has its own comparison
// with the same case-sensitive order.
int StringHelper::CStringCompareAscending(const void* a, const void* b)
{
    return QString::compare(*static_cast<const QString*>(a), *static_cast<const QString*>(b), Qt::CaseSensitive);
}

int StringHelper::CStringCompareDescending(const void* a, const void* b)
{
    return -CStringCompareAscending(a, b);
}

void StringHelper::SortStringArray(CStringArray& texts, int descending)
{
    QString* data = texts.GetData();
    // Both tests are strict, as std::stable_sort requires, so equal strings keep their relative
    // order in either direction.
    std::stable_sort(data, data + texts.GetSize(), [descending](const QString& a, const QString& b) {
        const int r = QString::compare(a, b, Qt::CaseSensitive);
        return descending ? r > 0 : r < 0;
    });
}

void StringHelper::RemoveDuplicateStrings(CStringArray& texts, int caseSensitive)
{
    // The first of several equal strings is the one kept, and null strings drop out because the
    // add step ignores them.
    CStringArray kept;
    for (const QString& t : texts.values())
        AddToStringArrayIfNotAlreadyPresent(kept, t, caseSensitive);
    texts.Copy(kept);
}

// The result is 1 for equal and 0 for different, not a sort order; the same strings in another
// order count as different.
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

// Merges into the target: a key already there gets the new value, and its other entries stay.
void StringHelper::CopyCMapStringToString(const QMap<QString, QString>& from, QMap<QString, QString>& to)
{
    for (auto it = from.cbegin(); it != from.cend(); ++it)
        to.insert(it.key(), it.value());
}

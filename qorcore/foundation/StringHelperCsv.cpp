// CSV rows: splitting a row into items and joining items into a row.
#include "qorcore/foundation/StringHelper.h"

#include "platform/Exceptions.h"
#include "qorcore/foundation/StringHelperChars.h"

// Splits CSV rows into items and joins items into rows. One scanner does the splitting for all the
// readers: it tracks whether it is inside quotes and appends to the caller's array without
// clearing it. The single-item reader runs it on a fresh array, and the extended reader adds
// trimming and rejects blank and comment rows. The writer likewise appends to the row it is given.
int StringHelper::GetCSVItems(const QString& row, CStringArray& items)
{
    QString item;
    bool inQuotes = false;
    const qsizetype n = row.size();
    for (qsizetype j = 0; j < n; ++j) {
        const QChar c = row[j];
        if (c == u',' && !inQuotes) {
            // Quotes still in the item came from doubled ones, so ""a"" before a comma ends up as
            // a.
            if (item.size() > 1 && item.front() == textchars::kQuote && item.back() == textchars::kQuote)
                item = item.mid(1, item.size() - 2);
            items.Add(item);
            item.clear();
            // A comma that ends the row leaves one more, null item: a,b, gives three items.
            if (j == n - 1)
                items.Add(QString());
        } else if (c == textchars::kQuote) {
            if (j == n - 1)
                continue;
            // A doubled quote stands for one literal quote and does not switch the quoted state.
            if (row[j + 1] == textchars::kQuote) {
                item.append(textchars::kQuote);
                ++j;
            } else {
                inQuotes = !inQuotes;
            }
        } else {
            item.append(c);
        }
    }
    // A last item of nothing but spaces is not added.
    if (!IsBlank(item))
        items.Add(item);
    return 1;
}

int StringHelper::GetCSVItem(const QString& row, int index, QString& item)
{
    // A negative index throws, while one past the end returns 0 and leaves item unchanged.
    if (index < 0)
        AfxThrowInvalidArgException();
    CStringArray items;
    GetCSVItems(row, items);
    if (index >= items.GetSize())
        return 0;
    item = items[index];
    return 1;
}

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
        // Trimming can uncover quotes that the scanner saw as inner text because a space followed
        // them.
        if (item.size() > 1 && item.front() == textchars::kQuote && item.back() == textchars::kQuote)
            item = item.mid(1, item.size() - 2).trimmed();
        anyText = anyText || !item.isEmpty();
        items.Add(item);
    }
    if (!anyText) {
        items.RemoveAll();
        return 0;
    }
    // A quoted first item can still turn out to start with the comment mark; the result is then 0
    // although items stays filled.
    return items[0].startsWith(QLatin1String("//")) ? 0 : 1;
}

void StringHelper::SetCSVItemsIntoRow(const CStringArray& items, QString& row)
{
    for (qint64 i = 0; i < items.GetSize(); ++i) {
        QString item = items[i];
        // Doubling must come before wrapping, or the outer quotes would be doubled too: a,"b"
        // becomes "a,""b""".
        item.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        if (item.contains(QLatin1Char(',')))
            item = textchars::kQuote + item + textchars::kQuote;
        row += item;
        if (i + 1 < items.GetSize())
            row += QLatin1Char(',');
    }
}

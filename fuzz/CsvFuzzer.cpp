// Feeds arbitrary rows (UTF-8) to the CSV splitters. Beyond "no crash, no leak": asking for one item gives what
// the full split gives at that place and nothing past the end, and the trimming split leaves no item with white
// space at either end.
#include "FuzzSupport.h"

#include "platform/Arrays.h"
#include "qorcore/foundation/StringHelper.h"

namespace {

QByteArray row(std::initializer_list<QString> items)
{
    CStringArray list;
    for (const QString& item : items)
        list.Add(item);
    QString out;
    StringHelper::SetCSVItemsIntoRow(list, out);
    return out.toUtf8();
}

} // namespace

void WriteSeeds(const fuzz::SeedFolder& seeds)
{
    seeds.Add(QStringLiteral("point"), row({ QStringLiteral("P1"), QStringLiteral("12.5"), QStringLiteral("-3"),
                                             QStringLiteral("1e-3") }));
    seeds.Add(QStringLiteral("quoted"), row({ QStringLiteral("a,b"), QStringLiteral("say \"hi\""), QString(),
                                              QStringLiteral(" padded ") }));
    seeds.Add(QStringLiteral("translation"), row({ QStringLiteral("Cancel"), QStringLiteral("\u53d6\u6d88") }));
    seeds.Add(QStringLiteral("comment"), "// " + row({ QStringLiteral("not"), QStringLiteral("data") }));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    CStringArray items;
    StringHelper::GetCSVItems(text, items);
    // The single-item form splits the row again each time: look at a few places, not every one.
    for (qint64 index : { qint64(0), items.GetSize() / 2, items.GetSize() - 1, items.GetSize() }) {
        if (index < 0)
            continue;
        QString item;
        const int found = StringHelper::GetCSVItem(text, int(index), item);
        if (found != (index < items.GetSize() ? 1 : 0) || (found && item != items[index]))
            fuzz::Fail("one item differs from the same item of the whole row");
    }

    CStringArray trimmed;
    StringHelper::GetCSVItemsEx(text, trimmed);
    for (qint64 i = 0; i < trimmed.GetSize(); ++i)
        if (trimmed[i] != trimmed[i].trimmed())
            fuzz::Fail("a trimmed item has white space at an end");
    return 0;
}

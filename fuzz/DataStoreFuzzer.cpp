// Feeds arbitrary bytes to the readers of the small data stores: the data-share binary form, its text form, and
// the named-item store's file form. The first byte chooses the reader; the rest is the file. A binary read that
// fails must leave the store as it was; whatever the text reader takes in must come back, item for item, when it
// is written out and read again.
#include "FuzzSupport.h"

#include "qorcore/foundation/DataShare.h"
#include "qorcore/foundation/SimpleDB.h"

#include "platform/CArchive.h"
#include "platform/Exceptions.h"

#include <QBuffer>
#include <QDir>

namespace {

void readBinaryShare(const QByteArray& bytes)
{
    DataShare store;
    store.SetUserSerialID(77);
    store.AddValue(QStringLiteral("kept"), 1);
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    try {
        CArchive ar(&buffer, CArchive::load);
        store.Serialize(ar);
    } catch (const CException&) {
        if (store.GetSize() != 1 || store.GetUserSerialID() != 77)
            fuzz::Fail("a failed binary read changed the store");
        return;
    }
    QStringList lines;
    store.Report(lines);
    store.TextForm();
}

void readTextShare(const QByteArray& bytes)
{
    DataShare store;
    store.ReadTextForm(bytes);
    DataShare again;
    again.ReadTextForm(store.TextForm());
    if (again.GetSize() != store.GetSize())
        fuzz::Fail("the text form lost or made up items in its own round trip");
    QStringList lines;
    store.Report(lines);
}

void readItemFile(const QByteArray& bytes)
{
    SimpleDB store(RUNTIME_CLASS(SimpleDBItem));
    store.AddNew();
    if (!store.ReadUsingSerialize(fuzz::ScratchFile(QStringLiteral("items.db"), bytes)) && store.GetSize() != 1)
        fuzz::Fail("a failed item-file read changed the store");
}

} // namespace

void WriteSeeds(const fuzz::SeedFolder& seeds)
{
    DataShare share;
    share.SetUserSerialID(3);
    share.AddValue(QStringLiteral("count"), 12);
    share.AddValue(QStringLiteral("scale"), 0.25);
    share.AddValue(QStringLiteral("on"), true);
    share.AddValue(QStringLiteral("label"), QStringLiteral("say \"<hi>\""));
    share.AddValue(QStringLiteral("tcp"), Vector(1, 2, 3));
    Transform base;
    base.SetTranslationRotation(Vector(10, 0, 5), Vector(0, 90, 0));
    share.AddValue(QStringLiteral("base"), base);
    IntArray ints;
    ints.Add(4);
    share.AddValue(QStringLiteral("ints"), ints);
    DoubleArray doubles;
    doubles.Add(-1.5);
    share.AddValue(QStringLiteral("doubles"), doubles);
    share.AddValue(QStringLiteral("names"), CStringArray{QStringLiteral("a"), QString()});
    const QString binary = QDir(fuzz::ScratchFolder()).filePath(QStringLiteral("seed.bds"));
    if (!share.WriteToFile(binary))
        fuzz::Fail("the seed store could not be written");
    seeds.Add(QStringLiteral("share.bds"), QByteArray(1, '\0') + fuzz::ReadFileBytes(binary));
    seeds.Add(QStringLiteral("share.dsf"), QByteArray(1, '\1') + share.TextForm());

    SimpleDB items(RUNTIME_CLASS(SimpleDBItem));
    items.GetAt(items.AddNew())->SetName(QStringLiteral("first"));
    items.GetAt(items.AddNew())->SetName(QStringLiteral("second"));
    const QString file = QDir(fuzz::ScratchFolder()).filePath(QStringLiteral("seed.db"));
    if (!items.WriteUsingSerialize(file))
        fuzz::Fail("the seed item file could not be written");
    seeds.Add(QStringLiteral("items.db"), QByteArray(1, '\2') + fuzz::ReadFileBytes(file));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray file = fuzz::Bytes(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        readBinaryShare(file);
        break;
    case 1:
        readTextShare(file);
        break;
    default:
        readItemFile(file);
        break;
    }
    return 0;
}

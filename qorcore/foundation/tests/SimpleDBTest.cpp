/*
 * Checks a store of named items that makes its items from a runtime class, saves them in an
 * archive form and a file form, and finds them by name. A derived item with one more field shows
 * what happens when classes mix: loading keeps the stored class and refuses one that is not the
 * store's class or derived from it, while assignment makes new items of the target's class. Add
 * takes over the item that New returned, and RemoveAt hands it back to the caller.
 */
#include "qorcore/foundation/SimpleDB.h"

#include "ArchiveBytes.h"
#include "platform/CArchive.h"
#include "platform/Exceptions.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// An item with a field of its own, as a program would derive one.
class TestPart : public SimpleDBItem
{
    DECLARE_SERIAL(TestPart)
public:
    void Serialize(CArchive& ar) override
    {
        // The base part comes first in both directions; storing and loading must keep the same
        // order, because the stream carries no field names.
        SimpleDBItem::Serialize(ar);
        if (ar.IsStoring())
            ar << size;
        else
            ar >> size;
    }
    SimpleDBItem& operator=(const SimpleDBItem& other) override
    {
        SimpleDBItem::operator=(other);
        // Assigning from an item that is not a TestPart copies the base part only and leaves size
        // as it was.
        if (auto* part = dynamic_cast<const TestPart*>(&other))
            size = part->size;
        return *this;
    }
    QString GetTypeString() const override { return QStringLiteral("Part"); }
    int size = 0;
};

}  // namespace

// Stands between two unnamed namespaces because the macro is expanded at global scope, where
// TestPart is still visible.
IMPLEMENT_SERIAL(TestPart, SimpleDBItem, 0)

namespace {

// Returns the item so that making, naming and adding it fit in one expression.
SimpleDBItem* Named(SimpleDBItem* item, const char* name)
{
    item->SetName(QString::fromLatin1(name));
    return item;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

}  // namespace

TEST(SimpleDB, ArchiveAndFileFormsMatchBytesWorkedOutByHand)
{
    SimpleDB store(RUNTIME_CLASS(SimpleDBItem));
    store.Add(Named(store.New(), "a"));
    store.Add(Named(store.New(), "b"));
    // Little-endian throughout: two items, then FFFF for a class not seen before, schema 0, a name
    // length of 12 and the class name. The second item refers back to that class with 8001. FF FE
    // FF 01 announces a UTF-16 string of one unit, so "a" is 61 00.
    const QByteArray items = QByteArray::fromHex("0200" "ffff" "0000" "0c00") + "SimpleDBItem" +
                             QByteArray::fromHex("00" "fffeff01" "6100"
                                                 "0180" "00" "fffeff01" "6200");
    // The archive form is the file form with one zero byte in front.
    EXPECT_EQ(TestBytes::StoreObject(store).toHex(), (QByteArray(1, '\0') + items).toHex());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("items.db"));
    ASSERT_EQ(store.WriteUsingSerialize(path), 1);
    EXPECT_EQ(FileBytes(path).toHex(), items.toHex());

    SimpleDB loaded(RUNTIME_CLASS(SimpleDBItem));
    ASSERT_EQ(loaded.ReadUsingSerialize(path), 1);
    ASSERT_EQ(loaded.GetSize(), 2);
    EXPECT_EQ(loaded[1]->GetName(), QStringLiteral("b"));

    // Neither form reads as the other, and the failed read changes nothing.
    EXPECT_THROW((void)TestBytes::LoadObject(items, loaded), CArchiveException);
    QFile archive(dir.filePath(QStringLiteral("archive.db")));
    ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
    archive.write(TestBytes::StoreObject(store));
    // Closing writes out what is buffered before the store opens the same file.
    archive.close();
    EXPECT_EQ(loaded.ReadUsingSerialize(archive.fileName()), 0);
    EXPECT_EQ(loaded.GetSize(), 2);
}

TEST(SimpleDB, LoadingAcceptsOnlyTheItemClass)
{
    SimpleDB bare(RUNTIME_CLASS(SimpleDBItem));
    bare.Add(Named(bare.New(), "base"));
    SimpleDB parts(RUNTIME_CLASS(TestPart));
    parts.AddNew();
    // A TestPart store cannot hold a plain item. The load throws and the part added before is
    // still there.
    EXPECT_THROW((void)TestBytes::LoadObject(TestBytes::StoreObject(bare), parts), CArchiveException);
    ASSERT_EQ(parts.GetSize(), 1);
    EXPECT_NE(dynamic_cast<TestPart*>(parts[0]), nullptr);

    // A derived item is a SimpleDBItem, so a store of the base class takes it.
    static_cast<TestPart*>(parts[0])->size = 7;
    EXPECT_TRUE(TestBytes::LoadObject(TestBytes::StoreObject(parts), bare));
    // Loading replaces the content: the item named "base" is gone.
    ASSERT_EQ(bare.GetSize(), 1);
    EXPECT_EQ(static_cast<TestPart*>(bare[0])->size, 7);
}

TEST(SimpleDB, LookupAndListOperations)
{
    SimpleDB store(RUNTIME_CLASS(SimpleDBItem));
    store.Add(Named(store.New(), "Left Arm"));
    store.Add(Named(store.New(), "leftarm"));
    store.InsertAt(0, Named(store.New(), "first"));
    // Case and spaces are ignored, so this matches "Left Arm" at 1 and "leftarm" at 2; the first
    // match wins.
    EXPECT_EQ(store.FindIndex(QStringLiteral("LEFT  ARM")), 1);
    EXPECT_EQ(store.Find(QStringLiteral("left arm")), store[1]);
    EXPECT_EQ(store.FindIndex(QStringLiteral("right arm")), -1);
    EXPECT_EQ(store.Find(QStringLiteral("right arm")), nullptr);

    EXPECT_EQ(store.ValidateIndex(2), 1);
    EXPECT_EQ(store.ValidateIndex(3), 0);
    EXPECT_EQ(store.ValidateIndex(-1), 0);
    EXPECT_THROW(store.GetAt(3), CInvalidArgException);
    EXPECT_THROW(store.DeleteAt(-1), CInvalidArgException);

    // RemoveAt takes the pointer out of the list without deleting the item, so the test takes
    // ownership first. DeleteAt below needs no such step.
    std::unique_ptr<SimpleDBItem> taken(store[2]);
    store.RemoveAt(2, 1);
    EXPECT_EQ(store.GetSize(), 2);
    store.DeleteAt(0);
    EXPECT_EQ(store[0]->GetName(), QStringLiteral("Left Arm"));
    store.Clear();
    EXPECT_EQ(store.GetUpperBound(), -1);
}

TEST(SimpleDB, AssignmentMakesItemsOfTheTargetsClass)
{
    SimpleDB parts(RUNTIME_CLASS(TestPart));
    static_cast<TestPart*>(parts[parts.AddNew()])->size = 3;
    parts[0]->SetName(QStringLiteral("p"));
    SimpleDB bare(RUNTIME_CLASS(SimpleDBItem));
    bare.AddNew();
    bare.AddNew();

    bare = parts;
    ASSERT_EQ(bare.GetSize(), 1);
    // The copy is a plain item, so the size of 3 has nowhere to go; only the base part is carried
    // over.
    EXPECT_EQ(bare[0]->GetRuntimeClass(), RUNTIME_CLASS(SimpleDBItem));
    EXPECT_EQ(bare[0]->GetName(), QStringLiteral("p"));

    SimpleDB copies(RUNTIME_CLASS(TestPart));
    copies = parts;
    EXPECT_EQ(static_cast<TestPart*>(copies[0])->size, 3);
    const SimpleDB& same = copies;
    // Self-assignment through a reference: clearing the target before copying would lose the item.
    copies = same;
    EXPECT_EQ(copies.GetSize(), 1);
}

TEST(SimpleDB, DialogWithoutToolkitReturnsTheValueGiven)
{
    SimpleDB store(RUNTIME_CLASS(SimpleDBItem));
    store.AddNew();
    EXPECT_EQ(store.DoDatabaseDialog(5), 5);
}

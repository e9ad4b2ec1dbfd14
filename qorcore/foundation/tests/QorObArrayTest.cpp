/*
 * Exercises an array that owns heap objects, together with helpers for plain object and number
 * arrays. Item counts its live instances, and the fixture compares that count before and after
 * each test, so a leak or a double delete shows up even where no check names it. The tests
 * therefore turn on who owns an element: adding hands over the object, copying makes a new one,
 * and appending shares the pointer. Serialization is checked against literal bytes, including
 * streams that must be refused part-way.
 */
#include "qorcore/foundation/ObArrayHelper.h"
#include "qorcore/foundation/QorObArray.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

// An element that counts its instances and compares by value.
class Item : public CObject
{
    DECLARE_SERIAL(Item)
public:
    Item() { ++alive; }
    explicit Item(int v) : value(v) { ++alive; }
    Item(const Item& o) : CObject(o), value(o.value) { ++alive; }
    ~Item() override { --alive; }
    // Assignment creates no instance, so the counter stays as it is.
    virtual Item& operator=(const Item& o)
    {
        value = o.value;
        return *this;
    }
    bool operator==(const Item& o) const { return value == o.value; }
    void Serialize(CArchive& ar) override
    {
        // The body is one version byte and a 32-bit value, five bytes in all. The expected streams
        // below are built from this layout.
        if (ar.IsStoring()) {
            ar << quint8(0) << qint32(value);
        } else {
            quint8 version;
            qint32 v;
            ar >> version >> v;
            value = v;
        }
    }
    int value = 0;
    static int alive;
};

// Serializable but not derived from Item, so that a stream can name a known class that the array
// must refuse.
class OtherItem : public CObject
{
    DECLARE_SERIAL(OtherItem)
};

IMPLEMENT_SERIAL(Item, CObject, 0)
IMPLEMENT_SERIAL(OtherItem, CObject, 0)
int Item::alive = 0;

// TearDown runs after the locals of the test body are destroyed, so arrays declared there have
// already deleted their elements when the count is compared.
class QorObArrayTest : public ::testing::Test
{
protected:
    void SetUp() override { base = Item::alive; }
    void TearDown() override { EXPECT_EQ(Item::alive, base) << "elements leaked or deleted twice"; }
    int base = 0;
};

std::vector<int> values(const QorObArray<Item>& a)
{
    std::vector<int> out;
    for (quint64 i = 0; i < a.GetSize(); ++i)
        out.push_back(a.Get(i).value);
    return out;
}

TEST_F(QorObArrayTest, AddTakesOverAndAddCopyCopies)
{
    Item kept(4);
    {
        QorObArray<Item> array;
        // The array takes ownership of the object behind the reference and deletes it later, so it
        // must come from new.
        array.Add(*new Item(1));
        EXPECT_EQ(array.AddCopy(kept), 1u);
        EXPECT_NE(&array.Get(1), &kept);
        // Find compares by value and FindReference by address. The array holds a copy of kept, so
        // the first finds it and the second does not.
        EXPECT_TRUE(array.Find(kept));
        EXPECT_FALSE(array.FindReference(kept));
    }
    EXPECT_EQ(kept.value, 4);
}

TEST_F(QorObArrayTest, SharedElementsAreDeletedOnce)
{
    QorObArray<Item> a;
    for (int v : { 1, 2, 3 })
        a.Add(*new Item(v));
    QorObArray<Item> b;
    b.Append(a);
    EXPECT_EQ(&a.Get(2), &b.Get(2));
    // After Append both arrays hold the same three pointers. One of them must let go without
    // deleting, or both destructors would delete the same items.
    b.RemoveAllWithoutDeleting();
    QorObArray<Item> c(a);
    EXPECT_EQ(values(c), (std::vector<int>{ 1, 2, 3 }));
    const auto& same = c; // through a reference, so the compiler does not flag the deliberate self-assignment
    // Self-assignment must not delete the elements before they have been copied.
    c = same;
    EXPECT_EQ(c.GetSize(), 3u);
}

TEST_F(QorObArrayTest, DuplicatesAndMatchingItems)
{
    QorObArray<Item> a;
    for (int v : { 1, 2, 1, 2, 1 })
        a.Add(*new Item(v));
    // Returns the number removed. The first of each value stays in place, so 1,2,1,2,1 loses three
    // and becomes 1,2.
    EXPECT_EQ(a.DeleteAndRemoveDuplicates(), 3u);
    EXPECT_EQ(values(a), (std::vector<int>{ 1, 2 }));
    QorObArray<Item> other;
    other.Add(*new Item(2));
    // Matching is by value: the two arrays hold different objects that both contain 2.
    a.RemoveMatchingItems(other);
    EXPECT_EQ(values(a), (std::vector<int>{ 1 }));
}

TEST_F(QorObArrayTest, IndexChecks)
{
    QorObArray<Item> a;
    EXPECT_FALSE(a.IsIndexValid(0));
    EXPECT_FALSE(a.IsIndexValid(QorObArray<Item>::InvalidValue()));
    EXPECT_THROW(a.GetLastElement(), CInvalidArgException);
    Item probe(1);
    // SetCopyAt replaces an existing element and does not grow the array, so index 0 is refused
    // while it is empty.
    EXPECT_THROW(a.SetCopyAt(0, probe), CInvalidArgException);
    a.AddCopy(probe);
    EXPECT_TRUE(a.IsIndexValid(0));
    EXPECT_THROW(a.Get(1), CInvalidArgException);
    EXPECT_THROW(a.SwapElements(0, 1), CInvalidArgException);
    EXPECT_THROW(a.DeleteAndRemoveAt(3), CInvalidArgException);
}

TEST_F(QorObArrayTest, StoredAsTheObjectArrayStreamAndReadAsTheElementClass)
{
    QorObArray<Item> a;
    a.Add(*new Item(5));
    a.Add(*new Item(6));
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        CArchive ar(&buffer, CArchive::store);
        a.SerializeObArray(ar);
    }
    // Low byte first: count 2, tag FFFF for a new class, schema 0, name length 4 and the name.
    // Then come version 0 and value 5. The second element refers back to the class with 8001
    // instead of repeating the name, followed by version 0 and value 6. fromHex skips the blanks.
    const QByteArray expected = QByteArray::fromHex("0200FFFF00000400") + QByteArray("Item")
        + QByteArray::fromHex("00050000000180 0006000000");
    EXPECT_EQ(bytes.toHex(' '), expected.toHex(' '));

    QorObArray<Item> b;
    b.Add(*new Item(99)); // replaced by the load
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    CArchive ar(&in, CArchive::load);
    b.SerializeObArray(ar);
    EXPECT_EQ(values(b), (std::vector<int>{ 5, 6 }));

    // An element of a class outside the array's element class is refused.
    QByteArray foreign = QByteArray::fromHex("0100FFFF00000900") + QByteArray("OtherItem");
    QBuffer in2(&foreign);
    in2.open(QIODevice::ReadOnly);
    CArchive ar2(&in2, CArchive::load);
    EXPECT_THROW(b.SerializeObArray(ar2), CArchiveException);
    // The refused load has also dropped the elements 5 and 6 from the earlier one.
    EXPECT_EQ(b.GetSize(), 0u);
}

TEST_F(QorObArrayTest, AStoredNullElementIsRefusedAndNothingLeaks)
{
    // Count 3: Item 5, the null tag, Item 6 (never reached).
    const QByteArray bytes = QByteArray::fromHex("0300 FFFF00000400") + QByteArray("Item")
        + QByteArray::fromHex("0005000000 0000 0180 0006000000");
    // The first pass meets the null after one good element, the second meets it at once, with a
    // count of 1.
    for (const bool nullFirst : { false, true }) {
        const QByteArray input = nullFirst ? QByteArray::fromHex("0100 0000") : bytes;
        QorObArray<Item> a;
        QBuffer in;
        in.setData(input);
        in.open(QIODevice::ReadOnly);
        CArchive ar(&in, CArchive::load);
        try {
            a.SerializeObArray(ar);
            ADD_FAILURE() << "the null element was accepted";
            continue; // a copy would now reach the null
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.cause(), CArchiveException::badClass);
        }
        // No slot is empty: a copy reaches every element.
        QorObArray<Item> copy(a);
        // Elements read before the null are kept, so the array holds 5 in the first pass and
        // nothing in the second.
        EXPECT_EQ(values(copy), nullFirst ? std::vector<int>{} : std::vector<int>{ 5 });
    }
}

TEST_F(QorObArrayTest, HelperDeepCopyKeepsSharedObjectsShared)
{
    // These objects live on the stack. CObArray does not delete what it points to, so they can be
    // added to it, even repeatedly.
    Item p(1), q(2);
    CObArray source;
    source.Add(&p);
    source.Add(&q);
    source.Add(&p);
    CObArray target;
    ObArrayHelper::Copy(source, &target);
    ASSERT_EQ(target.GetSize(), 3);
    // Slots 0 and 2 pointed to one object in the source, so they share one copy in the target.
    EXPECT_EQ(target.GetAt(0), target.GetAt(2));
    EXPECT_NE(target.GetAt(0), &p);
    EXPECT_EQ(static_cast<Item*>(target.GetAt(1))->value, 2);
    // The shared copy sits in two slots. Duplicates must go first, or DeleteAll would delete it
    // twice.
    ObArrayHelper::RemoveDuplicates(target);
    ObArrayHelper::DeleteAll(target);

    CObArray dup;
    dup.Add(&p);
    dup.Add(&q);
    dup.Add(&p);
    dup.Add(&p);
    EXPECT_EQ(ObArrayHelper::RemoveDuplicates(dup), 2);
    EXPECT_EQ(dup.GetSize(), 2);

    std::unique_ptr<CObject> single(ObArrayHelper::Copy(q));
    EXPECT_EQ(static_cast<Item*>(single.get())->value, 2);
}

TEST(ObArrayHelper, WordArrays)
{
    CDWordArray a;
    for (DWORD v : { 7u, 3u, 5u, 3u })
        a.Add(v);
    EXPECT_EQ(ObArrayHelper::RemoveDuplicates(a), 1);
    QString text;
    EXPECT_TRUE(ObArrayHelper::FormIdentifier(a, text));
    // The identifier lists the values in ascending order, whatever order they were added in: 7,3,5
    // gives "3,5,7".
    EXPECT_EQ(text, QStringLiteral("3,5,7"));
    EXPECT_EQ(ObArrayHelper::IsInArray(5, a), 1);
    EXPECT_EQ(ObArrayHelper::RemoveItem(5, a), 1);

    CDWordArray big;
    big.Add(4294967295u);
    QString id;
    ObArrayHelper::FormIdentifier(big, id);
    // Values are written as signed 32-bit numbers, so the largest DWORD appears as -1.
    EXPECT_EQ(id, QStringLiteral("-1"));
    CDWordArray same;
    same.Add(4294967295u);
    EXPECT_TRUE(ObArrayHelper::Compare(big, same));
}

} // namespace

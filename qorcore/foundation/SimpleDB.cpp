/*
 * Keeps an ordered list of named items whose concrete class is chosen at run time, and loads,
 * saves, copies and searches it. New items come from the runtime class given to the constructor,
 * and items read from an archive are checked against that same class. Assignment and loading both
 * build a complete new list first and only then replace the old one. The editing dialog is reached
 * through one function pointer shared by all stores in the process.
 */
#include "qorcore/foundation/SimpleDB.h"

#include "qorcore/foundation/QorSerialize.h"
#include "qorcore/foundation/StringHelper.h"

#include "platform/CArchive.h"
#include "platform/Exceptions.h"

#include <atomic>

IMPLEMENT_SERIAL(SimpleDBItem, CObject, 0)
IMPLEMENT_SERIAL(SimpleDB, CObject, 0)

namespace {

// Atomic because the pointer is shared by the whole process and may be set on one thread while
// another opens the dialog.
std::atomic<SimpleDB::DialogRunner> dialogRunner{nullptr};

// The file form is the bare item array; this object gives QorSerialize something to serialise.
class ItemFile : public CObject
{
public:
    explicit ItemFile(std::function<void(CArchive&)> serialize) : m_serialize(std::move(serialize)) {}
    void Serialize(CArchive& ar) override { m_serialize(ar); }

private:
    std::function<void(CArchive&)> m_serialize;
};

}  // namespace

void SimpleDBItem::Serialize(CArchive& ar)
{
    // The version byte precedes the name in both directions, and loading must consume it to reach
    // the name.
    BYTE version = 0;
    if (ar.IsStoring())
        ar << version << m_name;
    else
        ar >> version >> m_name;
}

SimpleDBItem& SimpleDBItem::operator=(const SimpleDBItem& other)
{
    m_name = other.m_name;
    return *this;
}

SimpleDB::SimpleDB(const CRuntimeClass* itemClass) : m_itemClass(itemClass)
{
}

// A missing class, or one not derived from SimpleDBItem, falls back to SimpleDBItem itself. This
// is what makes the static casts in New and SerializeItems valid.
const CRuntimeClass* SimpleDB::ItemClassOrBase() const
{
    return m_itemClass && m_itemClass->IsDerivedFrom(RUNTIME_CLASS(SimpleDBItem)) ? m_itemClass
                                                                                   : RUNTIME_CLASS(SimpleDBItem);
}

SimpleDBItem* SimpleDB::New() const
{
    CObject* created = ItemClassOrBase()->CreateObject();
    if (!created)
        AfxThrowInvalidArgException();
    return static_cast<SimpleDBItem*>(created);
}

int SimpleDB::AddNew()
{
    return Add(New());
}

int SimpleDB::Add(SimpleDBItem* item)
{
    return int(m_items.Add(*item));
}

void SimpleDB::InsertAt(int index, SimpleDBItem* item)
{
    // An index equal to the size is accepted and appends. The item belongs to the store from the
    // call on, so it is deleted here when the index is refused.
    if (index < 0 || index > GetSize()) {
        delete item;
        AfxThrowInvalidArgException();
    }
    m_items.InsertAt(QorObArray<SimpleDBItem>::size_type(index), *item);
}

void SimpleDB::DeleteAt(int index)
{
    if (!ValidateIndex(index))
        AfxThrowInvalidArgException();
    m_items.DeleteAndRemoveAt(QorObArray<SimpleDBItem>::size_type(index));
}

void SimpleDB::RemoveAt(int index, int count)
{
    if (index < 0 || count < 0 || index + count > GetSize())
        AfxThrowInvalidArgException();
    m_items.RemoveAt(QorObArray<SimpleDBItem>::size_type(index), QorObArray<SimpleDBItem>::size_type(count));
}

SimpleDBItem* SimpleDB::GetAt(int index) const
{
    if (!ValidateIndex(index))
        AfxThrowInvalidArgException();
    return &m_items.Get(QorObArray<SimpleDBItem>::size_type(index));
}

int SimpleDB::FindIndex(const QString& name) const
{
    for (int i = 0; i < GetSize(); ++i) {
        // NameCompare is true for a match, unlike strcmp. The scan runs from the front, so the
        // first of several equal names wins.
        if (StringHelper::NameCompare(GetAt(i)->GetName(), name))
            return i;
    }
    return -1;
}

SimpleDBItem* SimpleDB::Find(const QString& name) const
{
    const int index = FindIndex(name);
    return index < 0 ? nullptr : GetAt(index);
}

SimpleDB& SimpleDB::operator=(const SimpleDB& other)
{
    if (&other == this)
        return *this;
    // The copies are made first, so a failure leaves this store as it was.
    QorObArray<SimpleDBItem> copies;
    for (int i = 0; i < other.GetSize(); ++i) {
        // Items are created with this store's own class, which the assignment leaves unchanged,
        // not with the class of the other store.
        std::unique_ptr<SimpleDBItem> copy(New());
        *copy = *other.GetAt(i);
        copies.Add(std::move(copy));
    }
    m_items.DeleteAll();
    copies.HandOffElements(m_items);
    return *this;
}

void SimpleDB::SerializeItems(CArchive& ar)
{
    if (ar.IsStoring()) {
        m_items.SerializeObArray(ar);
        return;
    }
    const CRuntimeClass* itemClass = ItemClassOrBase();
    QorObArray<SimpleDBItem> items;
    const quint64 count = ar.ReadCount(2);
    for (quint64 i = 0; i < count; ++i) {
        std::unique_ptr<CObject> object = ar.ReadOwnedObject(itemClass);
        // The cast below depends on this check and on Fail not returning. The old items are still
        // in place at this point, so a bad archive does not cost the store its contents.
        if (!object || !object->IsKindOf(itemClass))
            ar.Fail(CArchiveException::badClass);
        items.Add(std::unique_ptr<SimpleDBItem>(static_cast<SimpleDBItem*>(object.release())));
    }
    m_items.DeleteAll();
    items.HandOffElements(m_items);
}

void SimpleDB::Serialize(CArchive& ar)
{
    // Only this form has a version byte ahead of the items. The files of WriteUsingSerialize start
    // with the item array, so the two forms cannot be read as each other.
    BYTE version = 0;
    if (ar.IsStoring())
        ar << version;
    else
        ar >> version;
    SerializeItems(ar);
}

int SimpleDB::WriteUsingSerialize(const QString& path)
{
    ItemFile file([this](CArchive& ar) { SerializeItems(ar); });
    // Any result other than 1 is reported as 0.
    return QorSerialize::WriteUsingSerialize(path, file) == 1 ? 1 : 0;
}

int SimpleDB::ReadUsingSerialize(const QString& path)
{
    ItemFile file([this](CArchive& ar) { SerializeItems(ar); });
    return QorSerialize::ReadUsingSerialize(path, &file) == 1 ? 1 : 0;
}

void SimpleDB::SetDialogRunner(DialogRunner runner)
{
    dialogRunner.store(runner);
}

void SimpleDB::DoDatabaseDialog()
{
    // The pointer is loaded once and then used, so clearing it on another thread cannot come
    // between test and call. Without a runner nothing happens.
    if (DialogRunner runner = dialogRunner.load())
        runner(*this, false, -1);
}

int SimpleDB::DoDatabaseDialog(int value)
{
    DialogRunner runner = dialogRunner.load();
    // Without a runner the value comes back unchanged, as if the user had kept the present choice.
    return runner ? runner(*this, true, value) : value;
}

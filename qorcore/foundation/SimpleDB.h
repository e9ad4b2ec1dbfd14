#pragma once
// A small owning list of named items of one class, with lookup by name, storage in archives and files, and the
// "Database Items" dialog in which the user adds, edits, copies, deletes and picks items. A program derives its
// item class from SimpleDBItem, gives it an editor by overriding Properties, and builds a store for that class;
// the store then makes new items of that class by itself.
#include "qorcore/foundation/QorObArray.h"

#include "platform/CObject.h"

#include <QString>

class SimpleDBItem : public CObject
{
    DECLARE_SERIAL(SimpleDBItem)
public:
    SimpleDBItem() = default;
    SimpleDBItem(const SimpleDBItem& other) : CObject(), m_name(other.m_name) {}
    ~SimpleDBItem() override = default;

    // Version byte 0, then the name.
    void Serialize(CArchive& ar) override;

    // Shows the item's editor; non-zero when the user confirmed it. The bare item has no editor.
    virtual int Properties() { return 0; }
    // Copies the name; derived items copy their own fields too.
    virtual SimpleDBItem& operator=(const SimpleDBItem& other);
    // The text the dialog lists for the item.
    virtual QString GetSummary() const { return m_name; }
    // The kind of item in words, which names new items.
    virtual QString GetTypeString() const { return QStringLiteral("Item"); }

    void SetName(const QString& name) { m_name = name; }
    QString GetName() const { return m_name; }

private:
    QString m_name;
};

class SimpleDB : public CObject
{
    DECLARE_SERIAL(SimpleDB)
public:
    // An empty store for items of itemClass (SimpleDBItem or a class derived from it).
    explicit SimpleDB(const CRuntimeClass* itemClass);
    SimpleDB(const SimpleDB&) = delete;
    ~SimpleDB() override = default;

    // A new item of the item class, not added; the caller owns it.
    SimpleDBItem* New() const;
    // Appends a new item of the item class; its index.
    int AddNew();
    // Takes item over and appends it; its index.
    int Add(SimpleDBItem* item);
    // Takes item over and inserts it before index (0 to the count).
    void InsertAt(int index, SimpleDBItem* item);
    // Deletes the item at index; an index out of range raises the invalid-argument exception.
    void DeleteAt(int index);
    // Takes count items out of the list without deleting them.
    void RemoveAt(int index, int count);
    void Clear() { m_items.DeleteAll(); }

    // An index out of range raises the invalid-argument exception.
    SimpleDBItem* GetAt(int index) const;
    SimpleDBItem* operator[](int index) const { return GetAt(index); }
    int GetSize() const { return int(m_items.GetSize()); }
    int GetUpperBound() const { return GetSize() - 1; }
    int ValidateIndex(int index) const { return index >= 0 && index < GetSize() ? 1 : 0; }

    // The first item whose name matches by StringHelper::NameCompare (letter case and blanks do not count).
    int FindIndex(const QString& name) const;
    SimpleDBItem* Find(const QString& name) const;

    // Replaces the items with new items of this store's item class, assigned from the other store's in order.
    virtual SimpleDB& operator=(const SimpleDB& other);

    // Version byte 0, then the items as an object array. Only items of the item class are accepted, and a load
    // that fails leaves the items as they were.
    void Serialize(CArchive& ar) override;
    // The file form: the object array alone, without the version byte. 1 on success, else 0; a file that cannot
    // be read leaves the items as they were.
    int WriteUsingSerialize(const QString& path);
    int ReadUsingSerialize(const QString& path);

    // Shows the dialog to manage the items.
    void DoDatabaseDialog();
    // Shows it with a "Select" button; the index of the item selected, or value when closed without a selection.
    int DoDatabaseDialog(int value);

    // The dialog the two calls above show: installed by the user-interface toolkit. It answers the chosen index,
    // or value when nothing was selected. Without one, nothing is shown and value is returned.
    using DialogRunner = int (*)(SimpleDB& store, bool selectMode, int value);
    static void SetDialogRunner(DialogRunner runner);

    const CRuntimeClass* ItemClass() const { return m_itemClass; }

protected:
    // For a derived store that sets the item class itself.
    SimpleDB() = default;
    void SetItemClass(const CRuntimeClass* itemClass) { m_itemClass = itemClass; }

private:
    // The bare item array, as the file form holds it; loading accepts only items of the item class and replaces
    // the items only once the whole array was read.
    void SerializeItems(CArchive& ar);
    const CRuntimeClass* ItemClassOrBase() const;

    const CRuntimeClass* m_itemClass = nullptr;
    QorObArray<SimpleDBItem> m_items;
};

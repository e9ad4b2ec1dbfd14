#pragma once
// A small ordered store of typed, named values that a program fills, asks for by name and saves, either as a
// binary file (".bds", the store's archive form) or as a readable 8-bit text file (".dsf"). Each value is held by an
// item of its own class; the store owns its items. Names are matched with StringHelper::NameCompare, so letter case
// and blanks do not count.
#include "qorcore/foundation/QorObArray.h"
#include "qorcore/math/DoubleArray.h"
#include "qorcore/math/IntArray.h"
#include "qorcore/math/Transform.h"
#include "qorcore/math/Vector.h"

#include "platform/Arrays.h"
#include "platform/CObject.h"

#include <QString>
#include <QStringList>

// One named value. The base item holds no value: every typed access answers 0, and the typed items answer 1 only
// for their own type.
class DataShareItem : public CObject
{
    DECLARE_SERIAL(DataShareItem)
public:
    DataShareItem() = default;
    ~DataShareItem() override = default;

    void SetName(const QString& name) { m_name = name; }
    QString GetName() const { return m_name; }

    // Version byte 0, then the name.
    void Serialize(CArchive& ar) override;

    virtual int GetType() const { return 6; }

    virtual int GetValue(CStringArray&) const { return 0; }
    virtual int GetValue(DoubleArray&) const { return 0; }
    virtual int GetValue(IntArray&) const { return 0; }
    virtual int GetValue(QString&) const { return 0; }
    virtual int GetValue(double&) const { return 0; }
    virtual int GetValue(Transform&) const { return 0; }
    virtual int GetValue(Vector&) const { return 0; }
    virtual int GetValue(bool&) const { return 0; }
    virtual int GetValue(int&) const { return 0; }
    virtual int SetValue(const CStringArray&) { return 0; }
    virtual int SetValue(const DoubleArray&) { return 0; }
    virtual int SetValue(const IntArray&) { return 0; }
    virtual int SetValue(const QString&) { return 0; }
    virtual int SetValue(const double&) { return 0; }
    virtual int SetValue(const Transform&) { return 0; }
    virtual int SetValue(const Vector&) { return 0; }
    virtual int SetValue(const bool&) { return 0; }
    virtual int SetValue(const int&) { return 0; }

    // Appends the header line and the value lines of the text form (without line ends); 1 when written.
    virtual int WriteToTextFile(QStringList& lines) const;
    // Reads the header line at lines[next] and then exactly lineCount value lines, moving next past them. An
    // unquoted line gives a string value its first blank-delimited word. 1 when the header named the item and at
    // least one value line gave a value; 0 on a bad header, a count below 1, or running out of lines.
    int ReadFromTextFile(const QStringList& lines, qsizetype& next, const int& lineCount);
    // Takes one value line of the text form; 1 when the line gave a value. Leading blanks and tabs are skipped.
    virtual int AddValueFromString(const QString& line) { return AddValue(line, false); }
    // Appends the type word, the name and the value text; 1 when the item has a dump form.
    virtual int Dump(QStringList& lines) const;
    // Appends the lines a report shows for the item; 1 when it has any.
    virtual int Report(QStringList& lines) const;

    // The header tag of the text form ("I", "DA", ...); empty for the bare item.
    virtual QString Tag() const { return {}; }
    // A new item of the class whose text tag is tag (compared like names), or null for an unknown tag.
    static std::unique_ptr<DataShareItem> MakeForTag(const QString& tag);

protected:
    // The value lines of the text form, without the leading tab.
    virtual QStringList ValueLines() const { return {}; }
    // Parses one value line; firstWordOnly gives an unquoted string its first blank-delimited word.
    virtual int AddValue(const QString& line, bool firstWordOnly)
    {
        (void)line;
        (void)firstWordOnly;
        return 0;
    }
    // The type word and value text of the dump form; empty for items without one.
    virtual QString DumpWord() const { return {}; }
    virtual QString ValueText() const { return {}; }

private:
    QString m_name;
};

// The common part of the typed items: one value of type V, copied in and out, stored after a version byte.
template <class V>
class DataShareTyped : public DataShareItem
{
public:
    using DataShareItem::GetValue;
    using DataShareItem::SetValue;

    int GetValue(V& value) const override
    {
        value = m_value;
        return 1;
    }
    int SetValue(const V& value) override
    {
        m_value = value;
        return 1;
    }
    const V& Value() const { return m_value; }

protected:
    V m_value{};
};

#define QOR_DATASHARE_ITEM(class_name, value_type)                                                                    \
    class class_name : public DataShareTyped<value_type>                                                              \
    {                                                                                                                 \
        DECLARE_SERIAL(class_name)                                                                                    \
    public:                                                                                                           \
        using DataShareTyped<value_type>::GetValue;                                                                   \
        using DataShareTyped<value_type>::SetValue;                                                                   \
        void Serialize(CArchive& ar) override;                                                                        \
        int GetType() const override;                                                                                 \
        QString Tag() const override;                                                                                 \
        int Report(QStringList& lines) const override;                                                                \
                                                                                                                      \
    protected:                                                                                                        \
        QStringList ValueLines() const override;                                                                      \
        int AddValue(const QString& line, bool firstWordOnly) override;                                               \
        QString DumpWord() const override;                                                                            \
        QString ValueText() const override;                                                                           \
                                                                                                                      \
    public:

QOR_DATASHARE_ITEM(DataShareInt, int) };
QOR_DATASHARE_ITEM(DataShareString, QString) };
QOR_DATASHARE_ITEM(DataShareDouble, double) };
QOR_DATASHARE_ITEM(DataShareIntArray, IntArray) };
QOR_DATASHARE_ITEM(DataShareStringArray, CStringArray) };
QOR_DATASHARE_ITEM(DataShareDoubleArray, DoubleArray) };
QOR_DATASHARE_ITEM(DataShareVector, Vector) };
QOR_DATASHARE_ITEM(DataShareTransform, Transform) };
QOR_DATASHARE_ITEM(DataShareBoolean, bool)
    // Any non-zero integer sets the value true.
    int SetValue(const int& value) override
    {
        m_value = value != 0;
        return 1;
    }
};

#undef QOR_DATASHARE_ITEM

class DataShare : public CObject
{
    DECLARE_SERIAL(DataShare)
public:
    DataShare() = default;
    DataShare(const DataShare&) = delete;
    DataShare& operator=(const DataShare&) = delete;
    ~DataShare() override = default;

    // Appends a new item holding value and returns its index. A second item of a name already held goes behind
    // the first and is not found by name while the first exists.
    int AddValue(const QString& name, const bool& value);
    int AddValue(const QString& name, const int& value);
    int AddValue(const QString& name, const double& value);
    int AddValue(const QString& name, const QString& value);
    int AddValue(const QString& name, const CStringArray& value);
    int AddValue(const QString& name, const DoubleArray& value);
    int AddValue(const QString& name, const IntArray& value);
    int AddValue(const QString& name, const Transform& value);
    int AddValue(const QString& name, const Vector& value);

    // The first item of that name answers: 1 with the value copied out when it holds that type, else 0 and the
    // value untouched. 0 when no name matches.
    template <class V>
    int FindValue(const QString& name, V& value) const
    {
        const DataShareItem* item = FindItem(name);
        return item ? item->GetValue(value) : 0;
    }
    // The same lookup; 1 and the value replaced when the types agree. Never adds an item.
    template <class V>
    int SetValue(const QString& name, const V& value)
    {
        DataShareItem* item = FindItem(name);
        return item ? item->SetValue(value) : 0;
    }

    int RemoveValueByName(const QString& name);
    int RemoveValue(const QString& name, int typeCode);
    // Deletes every item; the serial id stays.
    void Clear() { m_items.DeleteAll(); }
    int GetSize() const { return int(m_items.GetSize()); }
    int GetUpperBound() const { return GetSize() - 1; }
    // An index not below the count raises the invalid-argument exception.
    DataShareItem& operator[](unsigned short index) const { return m_items.Get(index); }

    void SetUserSerialID(const unsigned short& id) { m_serialId = id; }
    unsigned short GetUserSerialID() const { return m_serialId; }

    // Version byte 0, the serial id, then the items as an object array. A load that fails leaves the items and
    // the serial id as they were.
    void Serialize(CArchive& ar) override;

    // The binary file: 1 when written (or read), else 0. A file that cannot be read is reported to the user and
    // leaves the store unchanged.
    int WriteToFile(const QString& path);
    int ReadFromBinaryFile(const QString& path);
    // The text file. Writing replaces the file only once it is complete; reading appends the items found and
    // leaves the store unchanged when the file cannot be read. Failures are reported to the user; 0 then.
    int WriteToTextFile(const QString& path) const;
    int ReadFromTextFile(const QString& path);
    // 1 when a line other than a comment contains "ASCI" in any letter case, which marks the text form.
    static int IsFileAscii(const QString& path);
    // The text form when IsFileAscii says so, else the binary form; 1 on success.
    int ReadFromFile(const QString& path);
    // Ask the user for a file, then write it as text (asText non-zero) or binary, or read it (0 on cancel).
    void WriteToFile(int asText);
    int ReadFromFile();

    // The report lines of every item in order; 1.
    int Report(QStringList& lines) const;
    // The dump lines of every item, discarded; a hook for debugging.
    void Debug() const;

    // The text form as written to a ".dsf" file (Latin-1, CR LF line ends), and its reader over such bytes, which
    // appends the items it finds and answers 1. Lines it cannot use are passed over, as hand-edited files have them.
    QByteArray TextForm() const;
    int ReadTextForm(const QByteArray& bytes);

private:
    DataShareItem* FindItem(const QString& name) const;
    int Append(std::unique_ptr<DataShareItem> item, const QString& name);

    QorObArray<DataShareItem> m_items;
    unsigned short m_serialId = 0;
};

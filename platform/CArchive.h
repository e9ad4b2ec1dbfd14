#pragma once
// The object archive: a little-endian byte stream over a QIODevice, written and read in the class library's
// persistent format (values, counts, the Unicode and 8-bit string forms, objects with new-class, class-reference
// and object-reference tags). Reading is hardened: counts and lengths are bounded by what remains, a class read
// must derive from the class the caller expects, an owning read never receives an object already handed out,
// and after any failure the archive refuses further work.
#include "platform/CObject.h"
#include "platform/Exceptions.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QIODevice;

class CArchive
{
public:
    enum Mode { store = 0, load = 1 };

    // Tags of the persistent object format.
    static constexpr WORD wNullTag = 0;
    static constexpr WORD wNewClassTag = 0xFFFF;
    static constexpr WORD wClassTag = 0x8000;
    static constexpr WORD wBigObjectTag = 0x7FFF;
    static constexpr DWORD dwBigClassTag = 0x80000000u;
    static constexpr DWORD nMaxMapCount = 0x3FFFFFFEu;
    // Bound for counts and lengths when the device cannot tell how much remains (sequential devices).
    static constexpr quint64 kMaxUnboundedBytes = quint64(1) << 28;
    // Nesting limit of objects inside objects while reading.
    static constexpr int kMaxDepth = 512;
    // How much storage a reader sets aside ahead of the bytes that fill it.
    static constexpr quint64 kReadAheadBytes = quint64(1) << 16;

    CArchive(QIODevice* device, Mode mode, const QString& fileName = {});
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const { return m_mode == load; }
    bool IsStoring() const { return m_mode == store; }
    // Loading: true when no unread byte remains in the stream.
    bool IsBufferEmpty() const;
    QIODevice* GetFile() const { return m_device; }
    const QString& GetFileName() const { return m_fileName; }
    void Flush();
    void Close();

    // Raw bytes.
    void Write(const void* data, qint64 size);
    // Reads up to size bytes; returns how many were read.
    qint64 Read(void* data, qint64 size);
    // Reads exactly size bytes or raises the archive exception of cause end of file.
    void ReadExact(void* data, qint64 size);
    // Bytes left to read, or -1 when the device cannot tell.
    qint64 BytesRemaining() const;
    // Raises end of file unless at least bytes remain (or, on a sequential device, unless bytes is below the
    // unbounded limit).
    void RequireAvailable(quint64 bytes);
    // Reads exactly size bytes into a block that grows as they arrive: a declared length that the stream does not
    // deliver ends in end of file without the memory for it ever being set aside.
    QByteArray ReadBlock(quint64 size);
    // How many elements a reader may reserve before reading count of them: the count, but no more than fill the
    // read-ahead; the storage grows from there as the elements arrive. A count is only the stream's word, and on
    // a sequential device nothing tells how much really follows.
    static size_t ReserveAhead(quint64 count, size_t elementBytes)
    {
        const quint64 most = kReadAheadBytes / (elementBytes > 0 ? elementBytes : 1);
        return size_t(count < most ? count : most);
    }

    // Values, each with the width of its stored form.
    CArchive& operator<<(bool v);
    CArchive& operator<<(char v);
    CArchive& operator<<(signed char v);
    CArchive& operator<<(unsigned char v);
    CArchive& operator<<(short v);
    CArchive& operator<<(unsigned short v);
    CArchive& operator<<(int v);
    CArchive& operator<<(unsigned int v);
    CArchive& operator<<(long long v);
    CArchive& operator<<(unsigned long long v);
    CArchive& operator<<(float v);
    CArchive& operator<<(double v);
    CArchive& operator<<(const QString& v);
    // long is 8 bytes here but 4 in the stored form: name the width instead (LONG, qint64).
    CArchive& operator<<(long) = delete;
    CArchive& operator<<(unsigned long) = delete;

    CArchive& operator>>(bool& v);
    CArchive& operator>>(char& v);
    CArchive& operator>>(signed char& v);
    CArchive& operator>>(unsigned char& v);
    CArchive& operator>>(short& v);
    CArchive& operator>>(unsigned short& v);
    CArchive& operator>>(int& v);
    CArchive& operator>>(unsigned int& v);
    CArchive& operator>>(long long& v);
    CArchive& operator>>(unsigned long long& v);
    CArchive& operator>>(float& v);
    CArchive& operator>>(double& v);
    CArchive& operator>>(QString& v);
    CArchive& operator>>(long&) = delete;
    CArchive& operator>>(unsigned long&) = delete;

    // Element counts of arrays: 16 bits, escaping to 32 and 64 bits.
    void WriteCount(quint64 count);
    // Reads a count and checks that count * minBytesPerElement bytes can still follow.
    quint64 ReadCount(quint64 minBytesPerElement = 1);

    // Strings: the Unicode form (written), or the 8-bit form (written by WriteAnsiString; both are read).
    void WriteString(const QString& text);
    void WriteAnsiString(const QByteArray& text);
    QString ReadString();

    // Objects through pointers. WriteObject writes the null tag, a back reference, or the class tag and the
    // object's own Serialize.
    void WriteObject(const CObject* object);
    void WriteClass(const CRuntimeClass* cls);
    // A read whose result the caller does not take over alone: a back reference returns the object read
    // earlier. A newly created object belongs to the caller.
    CObject* ReadObject(const CRuntimeClass* expected);
    // The same, with the class of a new object put to the check before anything of it is created: the check
    // refuses a class by throwing. A container of another class could otherwise create objects that nobody owns.
    CObject* ReadObject(const CRuntimeClass* expected, const std::function<void(const CRuntimeClass&)>& checkNew);
    // A read whose result the caller owns: a back reference is refused (badIndex), so nothing is owned twice.
    std::unique_ptr<CObject> ReadOwnedObject(const CRuntimeClass* expected);
    const CRuntimeClass* ReadClass(const CRuntimeClass* expected);
    // A read of a pointer that refers to an object owned elsewhere in the same stream: only the null tag or a
    // back reference is accepted (badIndex otherwise), so nothing is created that no one would own.
    CObject* ReadObjectReference(const CRuntimeClass* expected);

    template <class T>
    std::unique_ptr<T> ReadOwned()
    {
        return std::unique_ptr<T>(static_cast<T*>(ReadOwnedObject(T::GetThisClass()).release()));
    }

    // Position in the table of objects read so far, and whether an object was created at the given nesting depth
    // after that position (used to release what a failed array read created).
    DWORD LoadMark() const { return DWORD(m_loadArray.size()); }
    int Depth() const { return m_depth; }
    bool CreatedSince(const CObject* object, DWORD mark, int depth) const;

    // Raises the archive exception with this archive's file name and marks the archive failed.
    [[noreturn]] void Fail(CArchiveException::Cause cause);

private:
    struct LoadEntry
    {
        const CRuntimeClass* cls = nullptr;
        CObject* object = nullptr;
        int depth = 0;
    };

    void CheckStoring();
    void CheckLoading();
    void CheckUsable() const;
    template <class V> void WriteValue(V v);
    template <class V> V ReadValue();
    // Reads a class or object tag: returns the class for a new object, or null with objectIndex set.
    const CRuntimeClass* ReadClassTag(const CRuntimeClass* expected, DWORD* objectIndex);
    CObject* CreateAndLoad(const CRuntimeClass* cls);
    CObject* ResolveReference(DWORD index, const CRuntimeClass* expected);
    void AddToMap();

    QIODevice* m_device;
    Mode m_mode;
    QString m_fileName;
    bool m_failed = false;
    int m_depth = 0;
    DWORD m_mapCount = 1;
    std::unordered_map<const void*, DWORD> m_storedClasses;
    std::unordered_map<const void*, DWORD> m_storedObjects;
    std::vector<LoadEntry> m_loadArray;
};

// Pointer forms used by arrays and members written as objects.
inline CArchive& operator<<(CArchive& ar, const CObject* object)
{
    ar.WriteObject(object);
    return ar;
}

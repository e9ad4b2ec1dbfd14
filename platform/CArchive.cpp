/*
 * Stores and loads numbers, counts, strings and object graphs over a QIODevice, with multi-byte
 * values in little-endian order. Typed operators go through WriteValue and ReadValue to Write and
 * Read, which check the direction and the failed state. Classes and objects share one index
 * sequence, numbered in stream order, so a repeated one is stored as its index alone. Loading must
 * therefore rebuild the same numbering, which makes the order of registration part of the format.
 * Fail marks the archive as failed before it throws, and reads and writes after that are refused.
 */
#include "platform/CArchive.h"

#include <QFile>
#include <QIODevice>
#include <QtEndian>
#include <cstring>

CArchive::CArchive(QIODevice* device, Mode mode, const QString& fileName)
    : m_device(device), m_mode(mode), m_fileName(fileName)
{
    // The name serves the exceptions thrown here; when the caller gives none, a QFile supplies its
    // own.
    if (m_fileName.isEmpty())
        if (auto* file = qobject_cast<QFile*>(device))
            m_fileName = file->fileName();
    m_loadArray.resize(1); // index 0 stands for the null pointer
}

CArchive::~CArchive() = default;

bool CArchive::IsBufferEmpty() const
{
    return !m_device || m_device->atEnd();
}

// Write hands its bytes straight to the device, so nothing is held back here, and Close leaves the
// device open.
void CArchive::Flush()
{
}

void CArchive::Close()
{
    Flush();
}

// After a failure the stream position and the index tables may no longer agree, so further use
// throws instead of continuing from an unknown state.
void CArchive::CheckUsable() const
{
    if (m_failed)
        throw CArchiveException(CArchiveException::genericException, m_fileName);
}

void CArchive::Fail(CArchiveException::Cause cause)
{
    m_failed = true;
    throw CArchiveException(cause, m_fileName);
}

void CArchive::CheckStoring()
{
    CheckUsable();
    if (!IsStoring())
        throw CArchiveException(CArchiveException::readOnly, m_fileName);
}

void CArchive::CheckLoading()
{
    CheckUsable();
    if (!IsLoading())
        throw CArchiveException(CArchiveException::writeOnly, m_fileName);
}

void CArchive::Write(const void* data, qint64 size)
{
    CheckStoring();
    if (size <= 0)
        return;
    // A partial write counts as a failure. This throws a file exception and not an archive one, so
    // it bypasses Fail and has to set m_failed itself.
    if (!m_device || m_device->write(static_cast<const char*>(data), size) != size) {
        m_failed = true;
        AfxThrowFileException(CFileException::hardIO, 0, m_fileName);
    }
}

qint64 CArchive::Read(void* data, qint64 size)
{
    CheckLoading();
    if (size <= 0 || !m_device)
        return 0;
    qint64 total = 0;
    char* out = static_cast<char*>(data);
    // A device may deliver fewer bytes than asked, so reading goes on until the request is met or
    // nothing more comes. A short total is returned, not thrown; ReadExact is the variant that
    // turns it into an end-of-file failure.
    while (total < size) {
        const qint64 n = m_device->read(out + total, size - total);
        if (n <= 0)
            break;
        total += n;
    }
    return total;
}

void CArchive::ReadExact(void* data, qint64 size)
{
    if (Read(data, size) != size)
        Fail(CArchiveException::endOfFile);
}

qint64 CArchive::BytesRemaining() const
{
    // -1 means that the remaining length cannot be known.
    if (!m_device || m_device->isSequential())
        return -1;
    return m_device->size() - m_device->pos();
}

void CArchive::RequireAvailable(quint64 bytes)
{
    // Checks a length taken from the stream before memory is sized by it. Where the remaining
    // length is unknown, kMaxUnboundedBytes is the limit instead.
    const qint64 remaining = BytesRemaining();
    const quint64 limit = remaining < 0 ? kMaxUnboundedBytes : quint64(remaining);
    if (bytes > limit)
        Fail(CArchiveException::endOfFile);
}

QByteArray CArchive::ReadBlock(quint64 size)
{
    RequireAvailable(size);
    QByteArray block;
    // Each step at most doubles what has arrived, so the block never holds much more than was read.
    while (quint64(block.size()) < size) {
        const quint64 done = quint64(block.size());
        // The first step is at most kReadAheadBytes, and later ones match what is already held
        // until the remainder is smaller. A sequential device that ends early thus fails before
        // the full claimed size is allocated.
        const quint64 step = qMin(size - done, qMax(kReadAheadBytes, done));
        block.resize(qsizetype(done + step));
        ReadExact(block.data() + done, qint64(step));
    }
    return block;
}

template <class V>
void CArchive::WriteValue(V v)
{
    unsigned char bytes[sizeof(V)];
    qToLittleEndian(v, bytes);
    Write(bytes, sizeof(V));
}

template <class V>
V CArchive::ReadValue()
{
    unsigned char bytes[sizeof(V)];
    ReadExact(bytes, sizeof(V));
    return qFromLittleEndian<V>(bytes);
}

// The C++ type of the argument picks the stored width, so changing a member's type changes the
// format: a short takes two bytes, an int four and a long long eight.
CArchive& CArchive::operator<<(bool v) { WriteValue<quint8>(v ? 1 : 0); return *this; }
CArchive& CArchive::operator<<(char v) { WriteValue<quint8>(quint8(v)); return *this; }
CArchive& CArchive::operator<<(signed char v) { WriteValue<quint8>(quint8(v)); return *this; }
CArchive& CArchive::operator<<(unsigned char v) { WriteValue<quint8>(v); return *this; }
CArchive& CArchive::operator<<(short v) { WriteValue<qint16>(v); return *this; }
CArchive& CArchive::operator<<(unsigned short v) { WriteValue<quint16>(v); return *this; }
CArchive& CArchive::operator<<(int v) { WriteValue<qint32>(v); return *this; }
CArchive& CArchive::operator<<(unsigned int v) { WriteValue<quint32>(v); return *this; }
CArchive& CArchive::operator<<(long long v) { WriteValue<qint64>(v); return *this; }
CArchive& CArchive::operator<<(unsigned long long v) { WriteValue<quint64>(v); return *this; }
CArchive& CArchive::operator<<(float v) { WriteValue<float>(v); return *this; }
CArchive& CArchive::operator<<(double v) { WriteValue<double>(v); return *this; }
CArchive& CArchive::operator<<(const QString& v) { WriteString(v); return *this; }

// Each overload must read the width that its storing counterpart writes. Any nonzero byte loads as
// true.
CArchive& CArchive::operator>>(bool& v) { v = ReadValue<quint8>() != 0; return *this; }
CArchive& CArchive::operator>>(char& v) { v = char(ReadValue<quint8>()); return *this; }
CArchive& CArchive::operator>>(signed char& v) { v = static_cast<signed char>(ReadValue<quint8>()); return *this; }
CArchive& CArchive::operator>>(unsigned char& v) { v = ReadValue<quint8>(); return *this; }
CArchive& CArchive::operator>>(short& v) { v = ReadValue<qint16>(); return *this; }
CArchive& CArchive::operator>>(unsigned short& v) { v = ReadValue<quint16>(); return *this; }
CArchive& CArchive::operator>>(int& v) { v = ReadValue<qint32>(); return *this; }
CArchive& CArchive::operator>>(unsigned int& v) { v = ReadValue<quint32>(); return *this; }
CArchive& CArchive::operator>>(long long& v) { v = ReadValue<qint64>(); return *this; }
CArchive& CArchive::operator>>(unsigned long long& v) { v = ReadValue<quint64>(); return *this; }
CArchive& CArchive::operator>>(float& v) { v = ReadValue<float>(); return *this; }
CArchive& CArchive::operator>>(double& v) { v = ReadValue<double>(); return *this; }
CArchive& CArchive::operator>>(QString& v) { v = ReadString(); return *this; }

void CArchive::WriteCount(quint64 count)
{
    // The largest value of each width is the escape to the next one, so it cannot stand for
    // itself. 65534 is stored in two bytes, while 65535 becomes the word FFFF followed by the
    // 32-bit value, six bytes in all.
    if (count < 0xFFFF) {
        WriteValue<quint16>(quint16(count));
        return;
    }
    WriteValue<quint16>(0xFFFF);
    if (count < 0xFFFFFFFFull) {
        WriteValue<quint32>(quint32(count));
        return;
    }
    WriteValue<quint32>(0xFFFFFFFFu);
    WriteValue<quint64>(count);
}

quint64 CArchive::ReadCount(quint64 minBytesPerElement)
{
    quint64 count = ReadValue<quint16>();
    if (count == 0xFFFF) {
        count = ReadValue<quint32>();
        if (count == 0xFFFFFFFFu)
            count = ReadValue<quint64>();
    }
    // The caller passes the smallest stored size of one element, and 0 skips the check. The
    // division comes first because the product could wrap: a count of 2^63 with 2 bytes each would
    // multiply to 0 and pass RequireAvailable.
    if (minBytesPerElement > 0) {
        if (count > (std::numeric_limits<quint64>::max)() / minBytesPerElement)
            Fail(CArchiveException::endOfFile);
        RequireAvailable(count * minBytesPerElement);
    }
    return count;
}

namespace {

// Writes the length of a string in the class library's escaping form.
void writeStringLength(CArchive& ar, quint64 length)
{
    // 254 fits in one byte, and 255 becomes FF and the word 00FF. The word form stops below FFFE
    // because ReadString takes that word for the Unicode tag, so a length of 65534 already uses
    // the 32-bit form.
    if (length < 255) {
        ar << quint8(length);
    } else if (length < 0xFFFE) {
        ar << quint8(0xFF) << quint16(length);
    } else if (length < 0xFFFFFFFFull) {
        ar << quint8(0xFF) << quint16(0xFFFF) << quint32(length);
    } else {
        ar << quint8(0xFF) << quint16(0xFFFF) << quint32(0xFFFFFFFFu) << quint64(length);
    }
}

} // namespace

void CArchive::WriteString(const QString& text)
{
    // The Unicode tag: the byte FF and the word FFFE, then the length in UTF-16 units.
    *this << quint8(0xFF) << quint16(0xFFFE);
    // "AB" is stored as FF FE FF 02 41 00 42 00; an empty string ends after its length byte 00.
    writeStringLength(*this, quint64(text.size()));
    if (!text.isEmpty()) {
        QByteArray bytes(text.size() * 2, Qt::Uninitialized);
        qToLittleEndian<quint16>(text.utf16(), text.size(), bytes.data());
        Write(bytes.constData(), bytes.size());
    }
}

namespace {

// 8-bit strings are in the ANSI code page, Windows-1252: Latin-1 apart from 0x80-0x9F. Bytes the code page leaves
// undefined keep the control character of the same value.
QString fromAnsi(const QByteArray& bytes)
{
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
        0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
        0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    QString out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        // Subtracting 0x80 maps the range 0x80-0x9F onto entries 0 to 31, so byte 0x80 gives
        // U+20AC, while 0xE9 stays U+00E9.
        out[i] = (b >= 0x80 && b < 0xA0) ? QChar(high[b - 0x80]) : QChar(b);
    }
    return out;
}

} // namespace

// Stores the bytes unconverted and without the Unicode tag. ReadString will decode them through
// fromAnsi, so they must already be in that code page.
void CArchive::WriteAnsiString(const QByteArray& text)
{
    writeStringLength(*this, quint64(text.size()));
    Write(text.constData(), text.size());
}

QString CArchive::ReadString()
{
    bool unicode = false;
    quint64 length = 0;
    // Runs a second time only after the Unicode tag. For FF FE FF 02 the first pass reads FF and
    // the word FFFE and sets unicode; the second reads 02 as the length.
    for (;;) {
        const quint8 b = ReadValue<quint8>();
        if (b < 0xFF) {
            length = b;
            break;
        }
        const quint16 w = ReadValue<quint16>();
        if (w == 0xFFFE) {
            if (unicode) // a second tag is not part of the format
                Fail(CArchiveException::genericException);
            unicode = true;
            continue;
        }
        if (w < 0xFFFF) {
            length = w;
            break;
        }
        const quint32 d = ReadValue<quint32>();
        if (d < 0xFFFFFFFFu) {
            length = d;
            break;
        }
        length = ReadValue<quint64>();
        break;
    }
    const quint64 unit = unicode ? 2 : 1;
    // Keeps length * unit from wrapping, since the length counts UTF-16 units but ReadBlock takes
    // bytes.
    if (length > (std::numeric_limits<quint64>::max)() / 2)
        Fail(CArchiveException::endOfFile);
    if (length == 0)
        return QString();
    const QByteArray bytes = ReadBlock(length * unit);
    if (!unicode)
        return fromAnsi(bytes);
    QString out(qsizetype(length), Qt::Uninitialized);
    qFromLittleEndian<quint16>(bytes.constData(), qsizetype(length), out.data());
    return out;
}

void CArchive::AddToMap()
{
    // Classes and objects both count towards this limit. On loading, each call follows a push to
    // m_loadArray, which keeps the table size and m_mapCount equal.
    if (m_mapCount >= nMaxMapCount)
        Fail(CArchiveException::badIndex);
    ++m_mapCount;
}

void CArchive::WriteClass(const CRuntimeClass* cls)
{
    CheckStoring();
    // Schema 0xFFFF marks a class that may not be stored.
    if (!cls || cls->m_wSchema == 0xFFFF)
        Fail(CArchiveException::badClass);
    auto it = m_storedClasses.find(cls);
    if (it != m_storedClasses.end()) {
        const DWORD index = it->second;
        // Indexes from wBigObjectTag upwards would collide with that tag in 16 bits, so they
        // follow it as a 32-bit value.
        if (index < wBigObjectTag) {
            WriteValue<quint16>(quint16(wClassTag | index));
        } else {
            WriteValue<quint16>(wBigObjectTag);
            WriteValue<quint32>(dwBigClassTag | index);
        }
        return;
    }
    const QByteArray name(cls->m_lpszClassName);
    WriteValue<quint16>(wNewClassTag);
    WriteValue<quint16>(cls->m_wSchema);
    WriteValue<quint16>(quint16(name.size()));
    Write(name.constData(), name.size());
    // The class takes the current count as its index before AddToMap advances it. ReadClassTag
    // registers it at the same point, after the name.
    m_storedClasses.emplace(cls, m_mapCount);
    AddToMap();
}

void CArchive::WriteObject(const CObject* object)
{
    CheckStoring();
    if (!object) {
        WriteValue<quint16>(wNullTag);
        return;
    }
    // Objects are recognised by address, so they must stay alive while the archive is storing; a
    // new object at a reused address would be written as a reference to the old one. If the count
    // stands at 1, the first object's class gets 1 and the object 2; a second object of that class
    // gets 3, and storing the first again writes just 2.
    auto it = m_storedObjects.find(object);
    if (it != m_storedObjects.end()) {
        const DWORD index = it->second;
        if (index < wBigObjectTag) {
            WriteValue<quint16>(quint16(index));
        } else {
            WriteValue<quint16>(wBigObjectTag);
            WriteValue<quint32>(index);
        }
        return;
    }
    WriteClass(object->GetRuntimeClass());
    // Registered before its contents are stored, so a cycle leading back here writes a reference
    // instead of recursing forever.
    m_storedObjects.emplace(object, m_mapCount);
    AddToMap();
    // Serialize serves both directions and so is not const.
    const_cast<CObject*>(object)->Serialize(*this);
}

// Returns the class when a new object follows. Otherwise it returns null and puts the index of an
// earlier object, or 0 for the null pointer, in objectIndex. The expected class is checked here
// for new objects only; ResolveReference checks it for references.
const CRuntimeClass* CArchive::ReadClassTag(const CRuntimeClass* expected, DWORD* objectIndex)
{
    CheckLoading();
    const quint16 tag = ReadValue<quint16>();
    DWORD obTag;
    // Moves the class flag of a short tag up by 16 bits, so that both forms can be tested with
    // dwBigClassTag below.
    if (tag == wBigObjectTag)
        obTag = ReadValue<quint32>();
    else
        obTag = (DWORD(tag & wClassTag) << 16) | DWORD(tag & ~wClassTag);

    const CRuntimeClass* cls = nullptr;
    if (tag == wNewClassTag) {
        const quint16 schema = ReadValue<quint16>();
        const quint16 length = ReadValue<quint16>();
        // At most 63 characters are read into the zeroed buffer, which leaves the name terminated.
        if (length == 0 || length >= 64)
            Fail(CArchiveException::badClass);
        char name[64] = {};
        ReadExact(name, length);
        cls = CRuntimeClass::FromName(name);
        if (!cls || !cls->m_pfnCreateObject)
            Fail(CArchiveException::badClass);
        if (cls->m_wSchema != schema)
            Fail(CArchiveException::badSchema);
        // The position of the new entry becomes the index that later tags use, so the table and
        // the count must agree first.
        if (m_loadArray.size() != m_mapCount)
            Fail(CArchiveException::badIndex);
        m_loadArray.push_back({ cls, nullptr, m_depth });
        AddToMap();
    } else if ((obTag & dwBigClassTag) == 0) {
        *objectIndex = obTag;
        return nullptr;
    } else {
        const DWORD index = obTag & ~dwBigClassTag;
        // The index must name an entry already read that holds a class; index 0 and object entries
        // are rejected.
        if (index == 0 || index >= m_mapCount || !m_loadArray[index].cls || m_loadArray[index].object)
            Fail(CArchiveException::badIndex);
        cls = m_loadArray[index].cls;
    }
    if (expected && !cls->IsDerivedFrom(expected))
        Fail(CArchiveException::badClass);
    return cls;
}

const CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* expected)
{
    DWORD objectIndex = 0;
    const CRuntimeClass* cls = ReadClassTag(expected, &objectIndex);
    if (!cls)
        Fail(CArchiveException::badClass);
    return cls;
}

CObject* CArchive::CreateAndLoad(const CRuntimeClass* cls)
{
    // Serialize can read further objects and come back here, so the depth limit bounds the
    // recursion on the call stack.
    if (m_depth >= kMaxDepth)
        Fail(CArchiveException::genericException);
    std::unique_ptr<CObject> object(cls->CreateObject());
    if (!object)
        Fail(CArchiveException::badClass);
    // Registered before Serialize, as in WriteObject, so that the contents can refer back to their
    // own object and the indexes match. The entry keeps the outer depth, while objects read inside
    // get one more.
    m_loadArray.push_back({ nullptr, object.get(), m_depth });
    AddToMap();
    ++m_depth;
    try {
        object->Serialize(*this);
    } catch (...) {
        // The object dies here; no later back reference may reach it.
        m_failed = true;
        --m_depth;
        throw;
    }
    --m_depth;
    return object.release();
}

CObject* CArchive::ReadObject(const CRuntimeClass* expected)
{
    return ReadObject(expected, {});
}

CObject* CArchive::ReadObject(const CRuntimeClass* expected,
                              const std::function<void(const CRuntimeClass&)>& checkNew)
{
    DWORD index = 0;
    const CRuntimeClass* cls = ReadClassTag(expected, &index);
    if (!cls)
        return ResolveReference(index, expected);
    // Runs once the class is known but before an object exists, so the callback can refuse it by
    // throwing. Null and back references do not reach it.
    if (checkNew)
        checkNew(*cls);
    return CreateAndLoad(cls);
}

std::unique_ptr<CObject> CArchive::ReadOwnedObject(const CRuntimeClass* expected)
{
    DWORD index = 0;
    const CRuntimeClass* cls = ReadClassTag(expected, &index);
    if (!cls) {
        if (index == 0)
            return nullptr;
        // The object was handed out before: a second owner would delete it twice.
        Fail(CArchiveException::badIndex);
    }
    return std::unique_ptr<CObject>(CreateAndLoad(cls));
}

bool CArchive::CreatedSince(const CObject* object, DWORD mark, int depth) const
{
    // An object read directly by a list at depth 0 is recorded with depth 0 and matches; one read
    // inside that object's Serialize has depth 1 and does not, which keeps the list from deleting
    // it separately.
    for (size_t i = mark; i < m_loadArray.size(); ++i)
        if (m_loadArray[i].object == object)
            return m_loadArray[i].depth == depth;
    return false;
}

CObject* CArchive::ReadObjectReference(const CRuntimeClass* expected)
{
    DWORD index = 0;
    // A returned class means that a new object follows, which is not allowed where only a
    // reference or null may stand.
    if (ReadClassTag(expected, &index))
        Fail(CArchiveException::badIndex);
    return ResolveReference(index, expected);
}

CObject* CArchive::ResolveReference(DWORD index, const CRuntimeClass* expected)
{
    if (index == 0)
        return nullptr;
    // A class entry has no object, so an index that points to one fails like an index out of
    // range.
    if (index >= m_mapCount || !m_loadArray[index].object)
        Fail(CArchiveException::badIndex);
    CObject* object = m_loadArray[index].object;
    if (expected && !object->IsKindOf(expected))
        Fail(CArchiveException::badClass);
    return object;
}

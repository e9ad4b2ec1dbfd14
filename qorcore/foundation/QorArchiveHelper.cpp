/*
 * Chooses the stored width of 64-bit integers from two values: the memory width of the process and
 * the width set on the helper itself. Where memory is 64-bit and the archive 32-bit, writes are
 * range-checked and narrowed, and reads are widened again. Apart from that, a process-wide map
 * under a mutex records a width per archive, so that another helper on the same archive can look
 * it up. Reads and writes here do not consult that map; a caller passes the looked-up width to
 * SetArchiveDataType.
 */
#include "qorcore/foundation/QorArchiveHelper.h"

#include <atomic>
#include <limits>
#include <map>
#include <mutex>

namespace {

std::atomic<int> memoryDataType{ int(sizeof(void*) * 8) };

// Entries are keyed by the archive's address, not its content. One left behind after its archive
// is gone would apply to a later archive at the same address, so each registration needs a
// release.
struct ActiveArchiveMap
{
    std::mutex lock;
    std::map<const CArchive*, qint16> types;
};

ActiveArchiveMap& activeArchives()
{
    // Built on first use, so it is ready even for callers that run during static initialisation.
    static ActiveArchiveMap map;
    return map;
}

} // namespace

QorArchiveHelper::DataType QorArchiveHelper::GetMemoryDataType()
{
    return DataType(memoryDataType.load());
}

void QorArchiveHelper::SetMemoryDataTypeForTesting(DataType type)
{
    memoryDataType = int(type);
}

void QorArchiveHelper::SetActiveArchiveMapDataType(const DataType& type)
{
    ActiveArchiveMap& map = activeArchives();
    std::lock_guard<std::mutex> guard(map.lock);
    // Registering again replaces the earlier width; registrations do not nest.
    map.types[&m_archive] = qint16(type);
}

QorArchiveHelper::DataType QorArchiveHelper::GetDataTypeFromActiveArchiveMap() const
{
    ActiveArchiveMap& map = activeArchives();
    std::lock_guard<std::mutex> guard(map.lock);
    auto it = map.types.find(&m_archive);
    if (it == map.types.end() || it->second == NotSet)
        return GetMemoryDataType();
    return DataType(it->second);
}

bool QorArchiveHelper::ReleaseActiveArchiveMapping(CArchive& ar)
{
    ActiveArchiveMap& map = activeArchives();
    std::lock_guard<std::mutex> guard(map.lock);
    // A repeated release finds nothing and returns false, so releasing early and again in
    // QorArchiveTracker's destructor does no harm.
    return map.types.erase(&ar) > 0;
}

template <class V>
void QorArchiveHelper::Write64(V v)
{
    if (!m_archive.IsStoring())
        AfxThrowArchiveException(CArchiveException::readOnly, m_archive.GetFileName());
    const DataType memory = GetMemoryDataType();
    const DataType archive = m_dataType;
    if (memory == Bits64 && archive == Bits32) {
        // The limit follows the signedness: 3000000000 is refused as qint64 (limit 2147483647) but
        // fits as quint64 (limit 4294967295). The test comes before anything is written.
        const bool fits = std::is_signed_v<V>
            ? (v >= V(std::numeric_limits<qint32>::min()) && v <= V(std::numeric_limits<qint32>::max()))
            : (quint64(v) <= quint64(std::numeric_limits<quint32>::max()));
        if (!fits)
            AfxThrowArchiveException(CArchiveException::genericException, m_archive.GetFileName());
        if constexpr (std::is_signed_v<V>)
            m_archive << qint32(v);
        else
            m_archive << quint32(v);
        return;
    }
    if (archive != Bits32 && archive != Bits64 && archive != NotSet)
        return;
    m_archive << v;
}

template <class V>
void QorArchiveHelper::Read64(V& v)
{
    if (!m_archive.IsLoading())
        AfxThrowArchiveException(CArchiveException::writeOnly, m_archive.GetFileName());
    const DataType memory = GetMemoryDataType();
    const DataType archive = m_dataType;
    if (memory == Bits64 && archive == Bits32) {
        // Reading through a type of the same signedness restores the value: stored bits 0xFFFFFFFF
        // become -1 in a qint64 and 4294967295 in a quint64.
        if constexpr (std::is_signed_v<V>) {
            qint32 narrow = 0;
            m_archive >> narrow;
            v = narrow;
        } else {
            quint32 narrow = 0;
            m_archive >> narrow;
            v = narrow;
        }
        return;
    }
    if (archive != Bits32 && archive != Bits64 && archive != NotSet)
        return;
    m_archive >> v;
}

QorArchiveHelper& QorArchiveHelper::operator<<(qint64 v) { Write64(v); return *this; }
QorArchiveHelper& QorArchiveHelper::operator<<(quint64 v) { Write64(v); return *this; }
QorArchiveHelper& QorArchiveHelper::operator>>(qint64& v) { Read64(v); return *this; }
QorArchiveHelper& QorArchiveHelper::operator>>(quint64& v) { Read64(v); return *this; }

void QorArchiveHelper::CheckThirtyTwoBitRead()
{
    // A 32-bit build cannot take a pointer-sized value stored 8 bytes wide into a 32-bit integer.
    if (GetMemoryDataType() == Bits32 && m_dataType == Bits64)
        AfxThrowArchiveException(CArchiveException::genericException, m_archive.GetFileName());
}

QorArchiveHelper& QorArchiveHelper::operator>>(int& v)
{
    // Checked before reading, so a refused read takes nothing from the archive and leaves v
    // unchanged.
    CheckThirtyTwoBitRead();
    m_archive >> v;
    return *this;
}

QorArchiveHelper& QorArchiveHelper::operator>>(unsigned int& v)
{
    CheckThirtyTwoBitRead();
    m_archive >> v;
    return *this;
}

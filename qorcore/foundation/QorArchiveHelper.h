#pragma once
// Typed archive reads and writes with a width rule per archive, so that pointer-sized integers keep one stored
// width between 32-bit and 64-bit builds. A top-level writer that wants another width than the build's registers
// it for its archive (SetActiveArchiveMapDataType) and holds a QorArchiveTracker while writing.
#include "platform/CArchive.h"

class QorArchiveHelper : public CObject
{
public:
    enum DataType : int { NotSet = -1, Bits32 = 32, Bits64 = 64 };

    explicit QorArchiveHelper(CArchive& ar) : m_archive(ar) {}

    int IsLoading() const { return m_archive.IsLoading(); }
    int IsStoring() const { return m_archive.IsStoring(); }
    int IsBufferEmpty() const { return m_archive.IsBufferEmpty(); }
    int IsByteSwapping() const { return 0; }
    CArchive& GetArchive() { return m_archive; }

    // 64 in this build. Tests may pretend to be a 32-bit build to check the other rows of the width rules.
    static DataType GetMemoryDataType();
    static void SetMemoryDataTypeForTesting(DataType type);

    DataType GetArchiveDataType() const { return m_dataType; }
    void SetArchiveDataType(const DataType& type) { m_dataType = type; }
    void SetActiveArchiveMapDataType(const DataType& type);
    // The type registered for this archive; the memory data type when none is registered or it is NotSet.
    DataType GetDataTypeFromActiveArchiveMap() const;
    static bool ReleaseActiveArchiveMapping(CArchive& ar);

    QorArchiveHelper& operator<<(char v) { m_archive << v; return *this; }
    QorArchiveHelper& operator<<(unsigned char v) { m_archive << v; return *this; }
    QorArchiveHelper& operator<<(short v) { m_archive << v; return *this; }
    QorArchiveHelper& operator<<(unsigned short v) { m_archive << v; return *this; }
    QorArchiveHelper& operator<<(int v) { m_archive << v; return *this; }
    QorArchiveHelper& operator<<(unsigned int v) { m_archive << v; return *this; }
    QorArchiveHelper& operator<<(float v) { m_archive << v; return *this; }
    QorArchiveHelper& operator<<(double v) { m_archive << v; return *this; }
    QorArchiveHelper& operator<<(bool v) { m_archive << v; return *this; }
    QorArchiveHelper& operator<<(const QString& v) { m_archive << v; return *this; }
    QorArchiveHelper& operator<<(qint64 v);
    QorArchiveHelper& operator<<(quint64 v);
    QorArchiveHelper& operator<<(long) = delete;
    QorArchiveHelper& operator<<(unsigned long) = delete;

    QorArchiveHelper& operator>>(char& v) { m_archive >> v; return *this; }
    QorArchiveHelper& operator>>(unsigned char& v) { m_archive >> v; return *this; }
    QorArchiveHelper& operator>>(short& v) { m_archive >> v; return *this; }
    QorArchiveHelper& operator>>(unsigned short& v) { m_archive >> v; return *this; }
    QorArchiveHelper& operator>>(int& v);
    QorArchiveHelper& operator>>(unsigned int& v);
    QorArchiveHelper& operator>>(float& v) { m_archive >> v; return *this; }
    QorArchiveHelper& operator>>(double& v) { m_archive >> v; return *this; }
    QorArchiveHelper& operator>>(bool& v) { m_archive >> v; return *this; }
    QorArchiveHelper& operator>>(QString& v) { m_archive >> v; return *this; }
    QorArchiveHelper& operator>>(qint64& v);
    QorArchiveHelper& operator>>(quint64& v);
    QorArchiveHelper& operator>>(long&) = delete;
    QorArchiveHelper& operator>>(unsigned long&) = delete;

private:
    template <class V> void Write64(V v);
    template <class V> void Read64(V& v);
    void CheckThirtyTwoBitRead();

    DataType m_dataType = NotSet;
    CArchive& m_archive;
};

// Ends an archive's registered data type when it goes out of scope.
class QorArchiveTracker
{
public:
    explicit QorArchiveTracker(CArchive& ar) : m_archive(ar) {}
    ~QorArchiveTracker() { Release(); }
    QorArchiveTracker(const QorArchiveTracker&) = delete;
    QorArchiveTracker& operator=(const QorArchiveTracker&) = delete;
    bool Release() { return QorArchiveHelper::ReleaseActiveArchiveMapping(m_archive); }

private:
    CArchive& m_archive;
};

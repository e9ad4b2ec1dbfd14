#pragma once
// Small tools shared by the archive tests: bytes from hex text, archives over memory, and a stored test class.
#include "platform/Arrays.h"
#include "platform/CArchive.h"

#include <QBuffer>
#include <QByteArray>
#include <functional>

inline QByteArray hexBytes(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

inline QByteArray storeBytes(const std::function<void(CArchive&)>& write)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    write(ar);
    ar.Close();
    return bytes;
}

inline void loadBytes(QByteArray bytes, const std::function<void(CArchive&)>& read)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    read(ar);
}

// A stored class with one int and an optional object member held by pointer (owned).
class ArchiveProbe : public CObject
{
    DECLARE_SERIAL(ArchiveProbe)
public:
    ArchiveProbe() { ++alive; }
    explicit ArchiveProbe(int v) : value(v) { ++alive; }
    ~ArchiveProbe() override
    {
        delete child;
        --alive;
    }
    void Serialize(CArchive& ar) override;

    int value = 0;
    ArchiveProbe* child = nullptr;
    static int alive;
};

// A second class, unrelated to ArchiveProbe, for class-mismatch tests.
class OtherProbe : public CObject
{
    DECLARE_SERIAL(OtherProbe)
public:
    void Serialize(CArchive& ar) override { ar.IsStoring() ? (void)(ar << quint8(7)) : (void)(ar >> tag); }
    quint8 tag = 0;
};

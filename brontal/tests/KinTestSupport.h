#pragma once
// Helpers of the engine tests: little-endian byte images written by hand, and archive round trips in memory.
#include "platform/CArchive.h"
#include "qorcore/math/GenVec.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstring>
#include <initializer_list>

class Bytes
{
public:
    Bytes& u8(int v) { m_data.append(char(quint8(v))); return *this; }
    Bytes& u16(int v) { return raw(qToLittleEndian(quint16(v))); }
    Bytes& i32(qint32 v) { return raw(qToLittleEndian(v)); }
    Bytes& f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        return raw(qToLittleEndian(bits));
    }
    Bytes& f64s(std::initializer_list<double> values)
    {
        for (double v : values)
            f64(v);
        return *this;
    }
    // The Unicode string form: FF, FFFE, a length byte, UTF-16LE units.
    Bytes& str(const QString& s)
    {
        u8(0xFF).u16(0xFFFE).u8(int(s.size()));
        for (QChar c : s)
            u16(c.unicode());
        return *this;
    }
    // A class tag for the first object of a class.
    Bytes& newClass(const char* name)
    {
        u16(0xFFFF).u16(0).u16(int(std::strlen(name)));
        m_data.append(name);
        return *this;
    }
    Bytes& append(const QByteArray& more) { m_data.append(more); return *this; }
    const QByteArray& data() const { return m_data; }
    int size() const { return int(m_data.size()); }

private:
    template <class T> Bytes& raw(T v)
    {
        m_data.append(reinterpret_cast<const char*>(&v), sizeof(T));
        return *this;
    }
    QByteArray m_data;
};

// The bytes of an object's own Serialize.
template <class T>
QByteArray storeBytes(T& object)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    object.Serialize(ar);
    ar.Close();
    return bytes;
}

// Runs the object's Serialize on a loading archive over the bytes; throws what the archive throws.
template <class T>
void loadBytes(T& object, const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    object.Serialize(ar);
}

// A joint vector from a list of values.
inline GenVec joints(std::initializer_list<double> values)
{
    GenVec v(int(values.size()), 1);
    int i = 0;
    for (double x : values)
        v[i++] = x;
    return v;
}

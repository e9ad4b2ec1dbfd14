/*
 * Converts between host numbers and the record's little-endian bytes, four at a time; callers must
 * keep offsets within 0 to 96, since the assertions vanish in a release build.
 */
#include "tarvix/SAbbMessage.h"

#include <QtEndian>

#include <cstring>

qint32 SAbbMessage::Int(int offset) const
{
    Q_ASSERT(offset >= 0 && offset + 4 <= kSize);
    return qFromLittleEndian<qint32>(m_bytes.data() + offset);
}

void SAbbMessage::SetInt(int offset, qint32 value)
{
    Q_ASSERT(offset >= 0 && offset + 4 <= kSize);
    qToLittleEndian<qint32>(value, m_bytes.data() + offset);
}

float SAbbMessage::Float(int offset) const
{
    Q_ASSERT(offset >= 0 && offset + 4 <= kSize);
    // Byte order is settled on an integer first; memcpy then moves the bits without breaking the
    // aliasing rules.
    const quint32 bits = qFromLittleEndian<quint32>(m_bytes.data() + offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void SAbbMessage::SetFloat(int offset, float value)
{
    Q_ASSERT(offset >= 0 && offset + 4 <= kSize);
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian<quint32>(bits, m_bytes.data() + offset);
}

void SAbbMessage::CopyRange(const SAbbMessage& from, int offset, int size)
{
    // Offset 24 with size 24 copies kX through kC.
    Q_ASSERT(offset >= 0 && size >= 0 && offset + size <= kSize);
    std::memcpy(m_bytes.data() + offset, from.m_bytes.data() + offset, std::size_t(size));
}

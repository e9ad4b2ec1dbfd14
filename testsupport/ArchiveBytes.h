#pragma once
// Shared by the stored-form tests of every library: write into bytes through an archive, read bytes back, and
// spell fixtures in hex the way a hand-made fixture does.
#include "platform/CArchive.h"

#include <QBuffer>
#include <QByteArray>
#include <QIODevice>
#include <cstring>
#include <functional>
#include <utility>

namespace TestBytes {

// Hex text to bytes; blanks and other separators are skipped.
inline QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex));
}

inline QByteArray Store(const std::function<void(CArchive&)>& write)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        CArchive ar(&buffer, CArchive::store);
        write(ar);
        ar.Close();
    }
    return bytes;
}

inline QByteArray StoreObject(CObject& object)
{
    return Store([&](CArchive& ar) { object.Serialize(ar); });
}

// Reads with the given function; true when every byte was consumed. A reader that stops short of the end has
// misread the stored form, so every caller checks the result.
[[nodiscard]] inline bool Load(const QByteArray& bytes, const std::function<void(CArchive&)>& read)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    read(ar);
    return ar.IsBufferEmpty();
}

[[nodiscard]] inline bool LoadObject(const QByteArray& bytes, CObject& object)
{
    return Load(bytes, [&](CArchive& ar) { object.Serialize(ar); });
}

// Reads damaged bytes: the read is expected to stop early (as a rule with the archive exception), so whatever is
// left unread is deliberately not examined.
inline void LoadDamaged(const QByteArray& bytes, const std::function<void(CArchive&)>& read)
{
    static_cast<void>(Load(bytes, read));
}

inline void LoadDamaged(const QByteArray& bytes, CObject& object)
{
    LoadDamaged(bytes, [&](CArchive& ar) { object.Serialize(ar); });
}

// A read-only device that hands out its bytes in order and cannot tell how many remain, as a pipe or a socket
// does; after the last byte it reports the end of the stream.
class SequentialBytes : public QIODevice
{
public:
    explicit SequentialBytes(QByteArray bytes) : m_bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_read + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = qMin(maxSize, qint64(m_bytes.size()) - m_read);
        if (n <= 0)
            return -1;
        std::memcpy(data, m_bytes.constData() + m_read, size_t(n));
        m_read += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_read = 0;
};

// The stored form of a double (the test machines are little-endian, as the stored form is).
inline QByteArray Double(double v)
{
    QByteArray b(8, '\0');
    std::memcpy(b.data(), &v, 8);
    return b;
}

} // namespace TestBytes

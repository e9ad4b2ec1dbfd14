/*
 * Keeps content and one position in memory, and offers archives a QIODevice that forwards to the
 * same methods. Direct calls and calls through the device move the same position, so either
 * continues where the other stopped. Length added by Write or SetLength goes through Grow, where a
 * fixed buffer refuses.
 */
#include "platform/CMemFile.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CMemFile, CObject)

class CMemFile::Device : public QIODevice
{
public:
    // Unbuffered, because read-ahead in QIODevice would move the file's position past the bytes
    // its caller has taken.
    explicit Device(CMemFile& file) : m_file(file) { QIODevice::open(QIODevice::ReadWrite | QIODevice::Unbuffered); }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_file.GetLength(); }
    qint64 pos() const override { return m_file.GetPosition(); }
    bool seek(qint64 position) override
    {
        QIODevice::seek(position);
        m_file.Seek(position, CMemFile::begin);
        return true;
    }
    bool atEnd() const override { return m_file.GetPosition() >= m_file.GetLength(); }
    qint64 bytesAvailable() const override { return qMax<qint64>(0, m_file.GetLength() - m_file.GetPosition()); }

protected:
    qint64 readData(char* data, qint64 maxSize) override { return m_file.Read(data, maxSize); }
    qint64 writeData(const char* data, qint64 size) override
    {
        // A QIODevice reports a failed write as -1, so the exception of a fixed buffer is turned
        // into that here.
        try {
            m_file.Write(data, size);
        } catch (const CException&) {
            return -1;
        }
        return size;
    }

private:
    CMemFile& m_file;
};

// A step of 0 becomes 1024, so a file turns fixed only through Attach.
CMemFile::CMemFile(unsigned growBytes) : m_growBytes(growBytes == 0 ? 1024 : growBytes)
{
}

CMemFile::~CMemFile() = default;

QIODevice* CMemFile::device()
{
    if (!m_device)
        m_device = std::make_unique<Device>(*this);
    return m_device.get();
}

void CMemFile::Grow(qint64 newLength)
{
    if (newLength <= m_data.size())
        return;
    if (IsFixed())
        AfxThrowMemoryException();
    const qint64 step = m_growBytes;
    // Rounds up to whole steps: with a step of 1024, a length of 1025 reserves 2048 bytes.
    const qint64 capacity = ((newLength + step - 1) / step) * step;
    if (m_data.capacity() < capacity)
        m_data.reserve(capacity);
    m_data.resize(newLength, '\0');
}

void CMemFile::SetLength(qint64 length)
{
    if (length < 0)
        AfxThrowInvalidArgException();
    if (length > m_data.size())
        Grow(length);
    else
        m_data.truncate(length);
    if (m_position > length)
        m_position = length;
}

qint64 CMemFile::Seek(qint64 offset, SeekPosition from)
{
    qint64 base = 0;
    if (from == current)
        base = m_position;
    else if (from == end)
        base = m_data.size();
    const qint64 target = base + offset;
    if (target < 0)
        AfxThrowFileException(CFileException::badSeek);
    // The target may lie past the end: with 10 bytes, Seek(5, end) gives 15. Read then returns 0,
    // and writing 2 bytes grows the content to 17, with zeros at 10 to 14.
    m_position = target;
    return m_position;
}

qint64 CMemFile::Read(void* data, qint64 count)
{
    if (count <= 0 || m_position >= m_data.size())
        return 0;
    const qint64 n = qMin(count, m_data.size() - m_position);
    std::memcpy(data, m_data.constData() + m_position, size_t(n));
    m_position += n;
    return n;
}

void CMemFile::Write(const void* data, qint64 count)
{
    if (count <= 0)
        return;
    // Grow refuses before it changes anything, so a failed write on a fixed buffer leaves content
    // and position as they were.
    if (m_position + count > m_data.size())
        Grow(m_position + count);
    std::memcpy(m_data.data() + m_position, data, size_t(count));
    m_position += count;
}

QByteArray CMemFile::Detach()
{
    QByteArray out;
    out.swap(m_data);
    m_position = 0;
    return out;
}

void CMemFile::Attach(QByteArray buffer, unsigned growBytes)
{
    m_data = std::move(buffer);
    m_position = 0;
    m_growBytes = growBytes;
}

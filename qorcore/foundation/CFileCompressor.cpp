/*
 * Keeps a stream of deflate records on a borrowed device. A write compresses its whole input in
 * memory and hands header and payload to the device in one piece; a read serves bytes from the
 * last inflated record and fetches the next one when that runs dry. The reader's state is the
 * inflated remainder, the offset into it and what is left of the read limit. The device adapter
 * puts the same stream behind QIODevice and can gather small writes into larger records, so its
 * last gathered bytes reach the file only through a final Finish.
 */
#include "qorcore/foundation/CFileCompressor.h"

#include "platform/CArchive.h"
#include "platform/CMemFile.h"
#include "platform/Exceptions.h"

#include <QFileDevice>
#include <QIODevice>
#include <algorithm>
#include <cstring>
#include <zlib.h>

IMPLEMENT_DYNAMIC(CFileCompressor, CObject)

namespace {

constexpr int kHeaderBytes = 8;
// Bytes skipped before the deflate data when a payload starts with "PK"; ReadRecord applies it.
constexpr int kToolkitPrefixBytes = 46;
constexpr int kTransferBytes = 32768;

// Shifting byte by byte gives the same file on any host: 0x00000102 is stored as 02 01 00 00.
void PutLE32(unsigned char* out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(v >> (8 * i));
}

quint32 GetLE32(const unsigned char* in)
{
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return quint32(in[0]) | quint32(in[1]) << 8 | quint32(in[2]) << 16 | quint32(in[3]) << 24;
}

[[noreturn]] void Generic(const QIODevice& device)
{
    // Only file devices have a name to report; for a memory buffer the exception carries an empty
    // one.
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    AfxThrowFileException(CFileException::genericException, 0, file ? file->fileName() : QString());
}

} // namespace

CFileCompressor::CFileCompressor(QIODevice& wrapped) : m_wrapped(wrapped) {}

CFileCompressor::CFileCompressor(CMemFile& wrapped) : m_wrapped(*wrapped.device()) {}

CFileCompressor::~CFileCompressor() = default;

// A length of zero still makes a record, with a stated length of 0 and a short payload. Read
// passes over such a record without delivering anything.
void CFileCompressor::Write(const void* data, unsigned int length)
{
    z_stream stream{};
    // Negative window bits select raw deflate, without zlib header or checksum. ReadRecord must
    // ask for the same form, or inflate rejects the data.
    if (deflateInit2(&stream, m_compressionLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        Generic(m_wrapped);
    // Sized by deflate's own bound, so incompressible data always fits.
    const uLong bound = deflateBound(&stream, length);
    QByteArray record(qsizetype(kHeaderBytes + bound), Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(record.data());
    stream.next_in = const_cast<Bytef*>(static_cast<const Bytef*>(data));
    stream.avail_in = length;
    stream.next_out = out + kHeaderBytes;
    stream.avail_out = uInt(bound);
    // One call is enough because the output space is deflate's bound for this input; any result
    // but Z_STREAM_END means the payload is incomplete and must not be written.
    const int result = deflate(&stream, Z_FINISH);
    const uLong payload = stream.total_out;
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        Generic(m_wrapped);

    // The payload length is known only now, so the header goes into the 8 bytes left free at the
    // front.
    PutLE32(out, length);
    PutLE32(out + 4, quint32(payload));
    const qint64 total = kHeaderBytes + qint64(payload);
    if (m_wrapped.write(record.constData(), total) != total)
        AfxThrowFileException(CFileException::diskFull);
}

// Loads the next record into m_pending. False means that no full header could be read, which Read
// takes as the end of the data; later failures in the record raise the exception.
bool CFileCompressor::ReadRecord()
{
    unsigned char header[kHeaderBytes];
    if (m_wrapped.read(reinterpret_cast<char*>(header), kHeaderBytes) != kHeaderBytes)
        return false;
    const quint32 length = GetLE32(header);
    const quint32 payloadLength = GetLE32(header + 4);
    if (length > m_readLimit)
        Generic(m_wrapped);
    // The limit is a budget shared by successive records: with 100 left, a record of 60 leaves 40
    // and one of 41 is then refused. Testing first keeps the unsigned subtraction from wrapping.
    m_readLimit -= length;

    // The payload length comes from the file: it must be there before anything is allocated for it.
    const qint64 remaining = m_wrapped.isSequential() ? qint64(CArchive::kMaxUnboundedBytes)
                                                      : m_wrapped.size() - m_wrapped.pos();
    if (qint64(payloadLength) > remaining)
        Generic(m_wrapped);
    // On a sequential device that bound is no proof the bytes will come: the payload grows as they arrive, each
    // step at most doubling what was read.
    QByteArray payload;
    while (quint64(payload.size()) < payloadLength) {
        const quint64 done = quint64(payload.size());
        // With a read-ahead of R bytes, a long payload arrives in steps of R, R, 2R, 4R, and the
        // last step is cut to what is missing.
        const quint64 step = qMin<quint64>(payloadLength - done, qMax<quint64>(CArchive::kReadAheadBytes, done));
        payload.resize(qsizetype(done + step));
        if (m_wrapped.read(payload.data() + done, qint64(step)) != qint64(step))
            Generic(m_wrapped);
    }

    qsizetype skip = 0;
    if (payload.size() >= kToolkitPrefixBytes && payload.startsWith("PK"))
        skip = kToolkitPrefixBytes;

    // The output grows with what actually inflates (deflate expands at most about 1000-fold), so a false length
    // in the header cannot make the reader allocate more than the payload can fill.
    QByteArray output;
    // A stated length of 0 needs no inflating; the payload has been read all the same, so the
    // device stands at the next header.
    if (length > 0) {
        z_stream stream{};
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            Generic(m_wrapped);
        stream.next_in = reinterpret_cast<Bytef*>(payload.data() + skip);
        stream.avail_in = uInt(payload.size() - skip);
        unsigned char scratch[kTransferBytes];
        int result = Z_OK;
        while (result == Z_OK && quint64(output.size()) < length) {
            stream.next_out = scratch;
            stream.avail_out = kTransferBytes;
            result = inflate(&stream, Z_NO_FLUSH);
            const qsizetype produced = kTransferBytes - qsizetype(stream.avail_out);
            // Output beyond the stated length is not appended. The result then stays short, so the
            // length check after the loop raises the exception.
            if (quint64(output.size()) + quint64(produced) > length)
                result = Z_DATA_ERROR;
            else
                output.append(reinterpret_cast<const char*>(scratch), produced);
            // When the input runs out, inflate reports a buffer error with nothing produced; that
            // ends the loop instead of repeating it forever.
            if (result == Z_BUF_ERROR && produced > 0)
                result = Z_OK;
        }
        inflateEnd(&stream);
        if (quint64(output.size()) != length)
            Generic(m_wrapped);
    }
    m_pending = std::move(output);
    m_pendingOffset = 0;
    return true;
}

unsigned int CFileCompressor::Read(void* buffer, unsigned int count)
{
    auto* out = static_cast<char*>(buffer);
    unsigned int delivered = 0;
    // A request may span records: with records of 10 and 6 bytes, a read of 12 takes all of the
    // first and 2 of the second, leaving 4 pending. After loading a record the loop tests again,
    // since that record may be empty.
    while (delivered < count) {
        if (m_pendingOffset >= m_pending.size()) {
            m_pending.clear();
            m_pendingOffset = 0;
            if (!ReadRecord())
                break;
            continue;
        }
        const qsizetype take = std::min<qsizetype>(m_pending.size() - m_pendingOffset, count - delivered);
        std::memcpy(out + delivered, m_pending.constData() + m_pendingOffset, size_t(take));
        m_pendingOffset += take;
        delivered += unsigned(take);
    }
    if (m_pendingOffset >= m_pending.size()) {
        m_pending.clear();
        m_pendingOffset = 0;
    }
    return delivered;
}

QString CFileCompressor::GetFileName() const
{
    const auto* file = qobject_cast<const QFileDevice*>(&m_wrapped);
    return file ? file->fileName() : QString();
}

void CFileCompressor::SeekToBegin()
{
    m_wrapped.seek(0);
}

qint64 CFileCompressor::SeekToEnd()
{
    m_wrapped.seek(m_wrapped.size());
    return m_wrapped.pos();
}

void CFileCompressor::Flush()
{
    if (auto* file = qobject_cast<QFileDevice*>(&m_wrapped))
        file->flush();
}

unsigned int CFileCompressor::ReadHuge(void* buffer, unsigned int count)
{
    // These bytes bypass m_pending, and a failed read counts as 0 bytes.
    const qint64 got = m_wrapped.read(static_cast<char*>(buffer), count);
    return got < 0 ? 0u : unsigned(got);
}

void CFileCompressor::WriteHuge(const void* data, unsigned int count)
{
    if (m_wrapped.write(static_cast<const char*>(data), count) != qint64(count))
        AfxThrowFileException(CFileException::diskFull);
}

void CFileCompressor::Open() { Generic(m_wrapped); }
void CFileCompressor::Close() { Generic(m_wrapped); }
void CFileCompressor::Abort() { Generic(m_wrapped); }
void CFileCompressor::Duplicate() { Generic(m_wrapped); }
qint64 CFileCompressor::GetLength() const { Generic(m_wrapped); }
qint64 CFileCompressor::GetPosition() const { Generic(m_wrapped); }
qint64 CFileCompressor::Seek(qint64, int) { Generic(m_wrapped); }
void CFileCompressor::SetLength(qint64) { Generic(m_wrapped); }
void CFileCompressor::LockRange(quint64, quint64) { Generic(m_wrapped); }
void CFileCompressor::UnlockRange(quint64, quint64) { Generic(m_wrapped); }

CompressorDevice::CompressorDevice(CFileCompressor& compressor, qint64 bufferBytes)
    : m_compressor(compressor), m_bufferBytes(bufferBytes)
{
}

void CompressorDevice::Finish()
{
    if (!m_gathered.isEmpty())
        m_compressor.Write(m_gathered.constData(), unsigned(m_gathered.size()));
    m_gathered.clear();
}

qint64 CompressorDevice::readData(char* data, qint64 size)
{
    // The cap keeps a 64-bit request within the unsigned count that Read takes.
    return m_compressor.Read(data, unsigned(std::min<qint64>(size, 1 << 30)));
}

qint64 CompressorDevice::writeData(const char* data, qint64 size)
{
    if (m_bufferBytes <= 0) {
        m_compressor.Write(data, unsigned(size));
        return size;
    }
    qint64 done = 0;
    while (done < size) {
        // With a buffer of 100 and 70 bytes gathered, a write of 250 takes 30, 100 and 100, each
        // completing a record, and leaves 20 gathered.
        const qint64 take = std::min(size - done, m_bufferBytes - qint64(m_gathered.size()));
        m_gathered.append(data + done, take);
        done += take;
        if (m_gathered.size() >= m_bufferBytes)
            Finish();
    }
    return size;
}

#pragma once
// A file filter that compresses everything written through it into a wrapped file, one record per Write, and
// decompresses the records again on reading. Record: the length before compression and the payload length (both
// unsigned 32-bit, little-endian), then the payload, raw deflate at level 9. The caller opens and closes the
// wrapped file and reads in the same order it wrote, with reads of any size.
#include "platform/CObject.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <limits>

class CMemFile;

class CFileCompressor : public CObject
{
    DECLARE_DYNAMIC(CFileCompressor)

public:
    explicit CFileCompressor(QIODevice& wrapped);
    explicit CFileCompressor(CMemFile& wrapped);
    ~CFileCompressor() override;
    CFileCompressor(const CFileCompressor&) = delete;
    CFileCompressor& operator=(const CFileCompressor&) = delete;

    // Writes one record; a failure raises the file exception (nothing is written then).
    void Write(const void* data, unsigned int length);
    // Delivers decompressed bytes; fewer than asked only at the end of the wrapped file. A record that is cut short
    // or does not inflate to its stated length raises the file exception with the generic cause.
    unsigned int Read(void* buffer, unsigned int count);

    // Bounds what the records read from now on may inflate to, together: a record that would go beyond raises the
    // file exception before it is inflated. For contents from outside, whose few bytes may claim gigabytes.
    void SetReadLimit(quint64 bytes) { m_readLimit = bytes; }

    // Passed on to the wrapped file.
    QString GetFileName() const;
    void SeekToBegin();
    qint64 SeekToEnd();
    void Flush();
    // The wrapped file's raw bytes, without compression.
    unsigned int ReadHuge(void* buffer, unsigned int count);
    void WriteHuge(const void* data, unsigned int count);
    void* GetBufferPtr() const { return nullptr; }

    // Not supported on a compressed stream: each raises the file exception with the generic cause.
    [[noreturn]] void Open();
    [[noreturn]] void Close();
    [[noreturn]] void Abort();
    [[noreturn]] void Duplicate();
    [[noreturn]] qint64 GetLength() const;
    [[noreturn]] qint64 GetPosition() const;
    [[noreturn]] qint64 Seek(qint64, int);
    [[noreturn]] void SetLength(qint64);
    [[noreturn]] void LockRange(quint64, quint64);
    [[noreturn]] void UnlockRange(quint64, quint64);

    static constexpr int kCompressionLevel = 9;

private:
    bool ReadRecord();

    int m_compressionLevel = kCompressionLevel;
    QIODevice& m_wrapped;
    QByteArray m_pending;
    qsizetype m_pendingOffset = 0;
    quint64 m_readLimit = std::numeric_limits<quint64>::max();
};

// An archive writes to and reads from a device; the compressor is a file filter, so this lays the one over the
// other. Without a buffer each write of the archive becomes one record; with one, writes are gathered into records
// of that many bytes, and Finish writes what is left.
class CompressorDevice : public QIODevice
{
public:
    explicit CompressorDevice(CFileCompressor& compressor, qint64 bufferBytes = 0);
    bool isSequential() const override { return true; }
    // Writes the gathered bytes as a last record (file exception on failure).
    void Finish();

protected:
    qint64 readData(char* data, qint64 size) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    CFileCompressor& m_compressor;
    qint64 m_bufferBytes;
    QByteArray m_gathered;
};

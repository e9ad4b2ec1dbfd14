#pragma once
// A file filter that compresses everything written through it into a wrapped file, one record per Write, and
// decompresses the records again on reading. Record: the length before compression and the payload length (both
// unsigned 32-bit, little-endian), then the payload, raw deflate at level 9. The caller opens and closes the
// wrapped file and reads in the same order it wrote, with reads of any size.
#include "platform/CObject.h"

#include <QByteArray>
#include <QString>

class CMemFile;
class QIODevice;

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
};

#pragma once
// Files whose data is guarded by an MD5 digest per block. A program writes and reads its own serialisation through
// a FilterFile (a QIODevice, so an archive can run over it); damage is found block by block while reading, or
// without loading by VerifyFile. Files without the checked layout read through unchanged, so older plain files
// stay readable. MD5 finds accidental damage; it is no defence against somebody who rewrites a file on purpose.
//
// Layout, little-endian: a 34-byte header (FF CF CF FF, two zero bytes, the total file length as 64 bits, the block
// size as 32 bits, the MD5 digest of those 18 bytes), then blocks of a 20-byte block header (FF CF CF FF and the
// MD5 digest of the block's data) and up to block-size bytes of data; only the last block is shorter.
#include "platform/Exceptions.h"
#include "qorcore/foundation/CStopWatch.h"
#include "qorcore/foundation/QorHashMD5.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <cstdint>
#include <memory>

class CheckedFileWrapper
{
public:
    static constexpr int kHeaderSize = 34;
    static constexpr int kBlockHeaderSize = 20;
    static constexpr std::uint32_t kBlockSize = 8192;

    enum ErrorCode {
        HeaderStored = 100,
        NothingWritten = 101,
        HeaderDigestSize = 102,
        CannotOpenToStore = 103,
        CannotReadSizeAfterStore = 104,
        SizeDiffersFromWritten = 105,

        Verified = 300,
        VerifyNoFileSize = 301,
        VerifyCannotOpen = 302,
        VerifyShorterThanHeader = 303,
        VerifyNotChecked = 304,
        VerifyHeaderDigestSize = 305,
        VerifyHeaderDigestMismatch = 306,
        VerifyLengthMismatch = 307,
        VerifyBlockHeaderShort = 308,
        VerifyBlockSignature = 309,
        VerifyBlockDigestSize = 310,
        VerifyBlockDigestMismatch = 311,
    };

    // Faults found while reading, handed to Callback::OnReadError and carried by ReadFileException.
    enum ReadFault {
        FaultHeaderDigestSize = 201,
        FaultHeaderDigestMismatch = 202,
        FaultLengthMismatch = 203,
        FaultBlockHeaderShort = 204,
        FaultBlockSignature = 205,
        FaultBlockDigestSize = 206,
        FaultBlockDigestMismatch = 207,
    };

    // Answers of Callback::OnReadError.
    static constexpr int kThrow = 0;
    static constexpr int kIgnoreAll = 2;

    class Callback
    {
    public:
        virtual ~Callback() = default;
        // Asked at each fault while reading: kThrow throws, kIgnoreAll ignores this and every later fault of the
        // file, any other value ignores this one.
        virtual int OnReadError(int code) = 0;
        // Progress, at most about once a second: bytes taken from or put into the file, headers included.
        virtual void OnReadProgress(std::uint64_t bytesRead, std::uint64_t fileSize) = 0;
        virtual void OnWriteProgress(std::uint64_t bytesWritten) = 0;
        virtual void OnVerifyProgress(std::uint64_t bytesChecked, std::uint64_t fileSize) = 0;
    };

    class ReadFileException : public CFileException
    {
    public:
        explicit ReadFileException(int code) : CFileException(CFileException::none, {}, -1), m_code(code) {}
        int code() const { return m_code; }
        // The translated damage text with the fault code in parentheses.
        bool GetErrorMessage(QString& text) const override;
        // The same into a caller's buffer of size characters, cut to size - 1 and zero-terminated.
        bool GetErrorMessage(wchar_t* buffer, unsigned size) const;

    private:
        int m_code;
    };

    class FilterFile : public QIODevice
    {
    public:
        // Open flags are the class library's (CStdioFileEx::OpenFlags).
        FilterFile(int check, std::uint64_t& byteCount, Callback& callback);
        ~FilterFile() override;
        FilterFile(const FilterFile&) = delete;
        FilterFile& operator=(const FilterFile&) = delete;

        // Writing modes reset the byte count; reading takes the file's size as the byte count and fails when
        // the file's status cannot be read.
        bool Open(const QString& path, unsigned flags, CFileException* error = nullptr);
        // Up to count bytes of the program's data; fewer only at the end. A fault the callback does not
        // excuse throws ReadFileException before any of the damaged block is handed out.
        qint64 Read(void* buffer, qint64 count);
        void Write(const void* data, qint64 count);
        // Puts completed blocks on disk. The partly filled block stays buffered until Close: a short block
        // marks the end of the data, so writing one in the middle would cut the file short for its readers.
        void Flush();
        // Writes the last block when writing, then closes.
        void Close();

        bool isSequential() const override { return true; }
        void close() override { Close(); }

    protected:
        qint64 readData(char* data, qint64 maxSize) override;
        qint64 writeData(const char* data, qint64 maxSize) override;

    private:
        void ReadHeader();
        bool FillBuffer();
        void Fault(int code);
        void WriteBlock();
        void WriteRaw(const char* data, qint64 count);
        QByteArray ReadRaw(qint64 count);
        void ReportProgress();

        int m_checking;
        std::uint64_t* m_byteCount;
        Callback& m_callback;
        bool m_first = true;
        QorHashMD5 m_md5;
        bool m_ignoreAll = false;
        QByteArray m_buffer;
        qint64 m_position = 0;
        std::uint32_t m_blockSize = kBlockSize;
        bool m_endOfData = false;
        std::uint64_t m_bytesRead = 0;
        CStopWatch m_stopWatch;
        bool m_writing = false;
        std::unique_ptr<QFile> m_file;
    };

    explicit CheckedFileWrapper(Callback& callback) : m_callback(&callback) {}
    virtual ~CheckedFileWrapper() = default;
    CheckedFileWrapper(const CheckedFileWrapper&) = default;
    CheckedFileWrapper& operator=(const CheckedFileWrapper&) = default;

    // A new filter file on this wrapper's byte count, opened; null when opening failed. The caller owns it.
    std::unique_ptr<FilterFile> GetFilterFile(int check, const QString& path, unsigned flags,
                                              CFileException* error = nullptr);
    // Writes the header over the placeholder of a file saved through this wrapper's filter file and closed.
    ErrorCode StoreCheckDataToFileAfterSave(int check, const QString& path);
    // Checks a stored file without handing its data to anybody.
    ErrorCode VerifyFile(const QString& path);

    std::uint64_t ByteCount() const { return m_byteCount; }

private:
    Callback* m_callback;
    std::uint64_t m_byteCount = 0;
};

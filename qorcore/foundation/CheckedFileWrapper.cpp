/*
 * Reads and writes files guarded by MD5 digests: a 34-byte header, then blocks made of a
 * signature, a digest and data. A save goes through the FilterFile from GetFilterFile, which
 * reserves the header as zeros and puts a digest before each block; once it is closed,
 * StoreCheckDataToFileAfterSave writes the real header from the shared byte count. On reading,
 * FilterFile checks a block before handing out its data and passes faults to the callback.
 * VerifyFile walks a file on its own and returns the first fault.
 */
#include "qorcore/foundation/CheckedFileWrapper.h"

#include "qorcore/foundation/CStdioFileEx.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"

#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Opens the file header and every block header alike, which lets IsCheckedHeader recognise a file
// by its first block.
constexpr char kSignature[4] = {'\xFF', '\xCF', '\xCF', '\xFF'};
constexpr int kDigestSize = 16;
// The part of the header its digest covers: signature, two zero bytes, total length, block size.
constexpr int kHeaderFields = 18;

bool HasSignature(const QByteArray& bytes)
{
    return bytes.size() >= 4 && std::memcmp(bytes.constData(), kSignature, 4) == 0;
}

// A header whose own signature is gone but which is followed by a block header is a checked file whose header
// was damaged or never stored (a save cut short): read as plain, its block headers would go to the program as
// data and the damage would pass unnoticed. The header digest then fails, which reports it.
bool IsCheckedHeader(const QByteArray& header, QFile& file)
{
    if (header.size() < CheckedFileWrapper::kHeaderSize)
        return false;
    // The file must stand just behind the header here; peek leaves the position alone, so the
    // block header can still be read afterwards.
    return HasSignature(header) || HasSignature(file.peek(4));
}

QByteArray Md5(const char* data, qint64 size)
{
    QorHashMD5 hash;
    hash.Begin();
    hash.Update(data, std::uint64_t(size));
    hash.End();
    return hash.digest;
}

// Up to count bytes from the file's position, never more than the file still holds, so a length from a damaged
// or forged header cannot size a buffer beyond the bytes that exist.
QByteArray ReadBounded(QFile& file, qint64 count)
{
    const qint64 left = std::max<qint64>(file.size() - file.pos(), 0);
    QByteArray bytes(std::min(count, left), Qt::Uninitialized);
    qint64 done = 0;
    while (done < bytes.size()) {
        // Cleared so that a failure reports its own cause and not a code left by an earlier call.
        errno = 0;
        const qint64 n = file.read(bytes.data() + done, bytes.size() - done);
        if (n < 0)
            AfxThrowFileException(CFileException::hardIO, errno, file.fileName());
        if (n == 0)
            break;
        done += n;
    }
    // When the file ends sooner than its size promised, the unfilled tail, which was never
    // initialised, is cut off.
    bytes.truncate(done);
    return bytes;
}

// What a 34-byte header with the signature says about itself, in the order the checks are reported.
struct HeaderCheck
{
    bool digestSized = false;
    bool digestMatches = false;
    bool lengthMatches = false;
    std::uint32_t blockSize = 0;
};

HeaderCheck CheckHeader(const QByteArray& header, std::uint64_t fileSize)
{
    HeaderCheck check;
    const QByteArray digest = Md5(header.constData(), kHeaderFields);
    check.digestSized = digest.size() == kDigestSize;
    check.digestMatches = check.digestSized && digest == header.mid(kHeaderFields, kDigestSize);
    // The length follows 4 signature bytes and 2 zero bytes, hence offset 6; it takes 8 bytes,
    // which puts the block size at 14 and the digest at 18.
    check.lengthMatches = qFromLittleEndian<quint64>(header.constData() + 6) == fileSize;
    // Only the written block size can be trusted when the header is damaged.
    check.blockSize = check.digestMatches ? qFromLittleEndian<quint32>(header.constData() + 14)
                                          : CheckedFileWrapper::kBlockSize;
    return check;
}

enum class BlockDigest { matches, badSize, differs };

// Looks only at the digest, bytes 4 to 19 of the block header; the signature is the caller's to
// check. A block header cut short yields a shorter digest and so counts as differing.
BlockDigest CheckBlock(const QByteArray& blockHeader, const QByteArray& data)
{
    const QByteArray digest = Md5(data.constData(), data.size());
    if (digest.size() != kDigestSize)
        return BlockDigest::badSize;
    return digest == blockHeader.mid(4, kDigestSize) ? BlockDigest::matches : BlockDigest::differs;
}

// Progress goes out at most once a second.
bool ProgressDue(CStopWatch& watch)
{
    if (watch.getElapsedTimeAndKeepRunning() <= 1.0)
        return false;
    // Restarting here, and only when progress is due, makes the next interval count from this
    // report.
    watch.startTimer();
    return true;
}

} // namespace

bool CheckedFileWrapper::ReadFileException::GetErrorMessage(QString& text) const
{
    text = QorFormat(QStringLiteral("%s (%d)"),
                     QorLang[QStringLiteral(
                         "Error Reading File.  File data does not match the checksum that was saved.")],
                     m_code);
    return true;
}

bool CheckedFileWrapper::ReadFileException::GetErrorMessage(wchar_t* buffer, unsigned size) const
{
    if (!buffer || size == 0)
        return true;
    std::fill(buffer, buffer + size, L'\0');
    QString text;
    GetErrorMessage(text);
    const std::wstring wide = text.toStdWString();
    // At most size - 1 characters are copied, so the zero fill above leaves a terminator: a buffer
    // of 5 gets 4 characters of the message.
    std::copy_n(wide.begin(), std::min<size_t>(wide.size(), size - 1), buffer);
    return true;
}

CheckedFileWrapper::FilterFile::FilterFile(int check, std::uint64_t& byteCount, Callback& callback)
    : m_checking(check), m_byteCount(&byteCount), m_callback(callback)
{
    m_stopWatch.startTimer();
}

CheckedFileWrapper::FilterFile::~FilterFile()
{
    // A destructor must not throw: a write failing here has already lost the file, and the caller who needs to
    // know calls Close itself.
    try {
        Close();
    } catch (const CException&) {
    }
}

bool CheckedFileWrapper::FilterFile::Open(const QString& path, unsigned flags, CFileException* error)
{
    // Finishes a file still open first, because its last block adds to the byte count that is
    // reset below.
    Close();
    // The two lowest bits hold the access mode; read-write (2) counts as writing, just like write
    // (1).
    const unsigned access = flags & 0x3;
    m_writing = access != CStdioFileEx::modeRead;
    if (m_writing) {
        *m_byteCount = 0;
    } else {
        const QFileInfo status(path);
        if (!status.exists())
            return false;
        *m_byteCount = std::uint64_t(status.size());
    }
    m_file = CStdioFileEx::OpenFile(path, flags, error);
    if (!m_file)
        return false;
    m_first = true;
    m_ignoreAll = false;
    m_buffer.clear();
    m_position = 0;
    m_endOfData = false;
    m_bytesRead = 0;
    const OpenMode mode = access == CStdioFileEx::modeRead    ? ReadOnly
                          : access == CStdioFileEx::modeWrite ? WriteOnly
                                                              : ReadWrite;
    // Without Qt's own buffer, calls through QIODevice and direct calls to Read or Write share one
    // position and cannot skip or reorder bytes.
    QIODevice::open(mode | Unbuffered);
    return true;
}

// Writes the last, partly filled block, so it must run before StoreCheckDataToFileAfterSave takes
// the byte count. Write failures come out as exceptions; a second call after a successful one does
// nothing.
void CheckedFileWrapper::FilterFile::Close()
{
    if (!m_file)
        return;
    if (m_writing)
        WriteBlock();
    m_file->flush();
    m_file->close();
    m_file.reset();
    QIODevice::close();
}

// Leaves a partly filled block in memory: a block shorter than the block size marks the end of the
// data for the reader, so only Close may write one.
void CheckedFileWrapper::FilterFile::Flush()
{
    if (m_file)
        m_file->flush();
}

void CheckedFileWrapper::FilterFile::WriteRaw(const char* data, qint64 count)
{
    if (count <= 0)
        return;
    errno = 0;
    if (m_file->write(data, count) != count) {
        const int code = errno;
        AfxThrowFileException(code == ENOSPC ? CFileException::diskFull : CFileException::hardIO, code,
                              m_file->fileName());
    }
}

void CheckedFileWrapper::FilterFile::WriteBlock()
{
    // With data ending exactly on a block boundary nothing is pending, and Close adds no empty
    // block.
    if (!m_checking || m_position == 0)
        return;
    // The digest covers only the filled part; bytes of the previous block may still lie behind
    // m_position.
    const QByteArray digest = Md5(m_buffer.constData(), m_position);
    WriteRaw(kSignature, 4);
    WriteRaw(digest.constData(), digest.size());
    WriteRaw(m_buffer.constData(), m_position);
    *m_byteCount += std::uint64_t(4 + digest.size() + m_position);
    m_position = 0;
}

void CheckedFileWrapper::FilterFile::Write(const void* data, qint64 count)
{
    if (!m_file)
        AfxThrowFileException(CFileException::invalidFile);
    const char* from = static_cast<const char*>(data);
    if (!m_checking) {
        WriteRaw(from, count);
        *m_byteCount += std::uint64_t(std::max<qint64>(count, 0));
    } else {
        // The header needs the total length, which is not known yet, so 34 zero bytes keep its
        // place. They are counted, as the stored length is that of the whole file: 10 data bytes
        // give 34 + 4 + 16 + 10 = 64.
        if (m_first) {
            m_first = false;
            const char placeholder[kHeaderSize] = {};
            WriteRaw(placeholder, kHeaderSize);
            *m_byteCount += kHeaderSize;
            m_buffer = QByteArray(kBlockSize, '\0');
            m_position = 0;
        }
        // Fills the block and writes it as soon as it is full. With 100 bytes of room and 250 to
        // store, 100 complete this block and 150 go on to the next.
        while (count > 0) {
            const qint64 n = std::min(count, m_buffer.size() - m_position);
            std::memcpy(m_buffer.data() + m_position, from, size_t(n));
            m_position += n;
            from += n;
            count -= n;
            if (m_position == m_buffer.size())
                WriteBlock();
        }
    }
    ReportProgress();
}

QByteArray CheckedFileWrapper::FilterFile::ReadRaw(qint64 count)
{
    QByteArray bytes = ReadBounded(*m_file, count);
    m_bytesRead += std::uint64_t(bytes.size());
    return bytes;
}

// The callback decides what a fault means: kThrow raises ReadFileException, kIgnoreAll silences
// later faults until the file is opened again, and other answers let reading go on with the data
// as found.
void CheckedFileWrapper::FilterFile::Fault(int code)
{
    if (m_ignoreAll)
        return;
    const int answer = m_callback.OnReadError(code);
    if (answer == kThrow)
        throw ReadFileException(code);
    if (answer == kIgnoreAll)
        m_ignoreAll = true;
}

void CheckedFileWrapper::FilterFile::ReadHeader()
{
    QByteArray header = ReadRaw(kHeaderSize);
    if (!IsCheckedHeader(header, *m_file)) {
        // Not a checked file: its first bytes are data like the rest.
        m_checking = 0;
        // The bytes already taken from the file are kept in the buffer, from which Read serves
        // them before it reads on.
        m_buffer = std::move(header);
        m_position = 0;
        return;
    }
    // On opening for reading, the shared byte count was set to the size of the file, so this
    // compares the stored length with the real one.
    const HeaderCheck check = CheckHeader(header, *m_byteCount);
    if (!check.digestSized)
        Fault(FaultHeaderDigestSize);
    else if (!check.digestMatches)
        Fault(FaultHeaderDigestMismatch);
    // Tested apart from the digest, so a damaged header may report two faults.
    if (!check.lengthMatches)
        Fault(FaultLengthMismatch);
    m_blockSize = check.blockSize;
    m_buffer.clear();
    m_position = 0;
}

// Loads the next block and checks it before any of its bytes are given out. Returns false only
// when no block header follows; after a fault that the callback lets pass, the data is delivered
// all the same.
bool CheckedFileWrapper::FilterFile::FillBuffer()
{
    m_buffer.clear();
    m_position = 0;
    const QByteArray blockHeader = ReadRaw(kBlockHeaderSize);
    if (blockHeader.isEmpty()) {
        m_endOfData = true;
        return false;
    }
    if (blockHeader.size() < kBlockHeaderSize)
        Fault(FaultBlockHeaderShort);
    else if (!HasSignature(blockHeader))
        Fault(FaultBlockSignature);
    QByteArray data = ReadRaw(m_blockSize);
    // Only the last block may be short, so no further block header is looked for. If the last
    // block is full, the next call finds an empty header and ends there.
    if (data.size() < qint64(m_blockSize))
        m_endOfData = true;
    switch (CheckBlock(blockHeader, data)) {
    case BlockDigest::badSize: Fault(FaultBlockDigestSize); break;
    case BlockDigest::differs: Fault(FaultBlockDigestMismatch); break;
    case BlockDigest::matches: break;
    }
    m_buffer = std::move(data);
    return true;
}

qint64 CheckedFileWrapper::FilterFile::Read(void* buffer, qint64 count)
{
    if (!m_file)
        AfxThrowFileException(CFileException::invalidFile);
    char* to = static_cast<char*>(buffer);
    // The header is read on the first call only. ReadHeader may switch m_checking off, which the
    // loop below then follows.
    if (m_checking && m_first)
        ReadHeader();
    m_first = false;
    qint64 given = 0;
    while (given < count) {
        // Buffered bytes go first, which also keeps a plain file in order: a first request for 100
        // bytes takes 34 from the buffer and 66 straight from the file.
        if (m_position < m_buffer.size()) {
            const qint64 n = std::min(count - given, m_buffer.size() - m_position);
            std::memcpy(to + given, m_buffer.constData() + m_position, size_t(n));
            m_position += n;
            given += n;
        } else if (!m_checking) {
            // One raw read is enough, since it comes back short only at the end of the file.
            const QByteArray rest = ReadRaw(count - given);
            std::memcpy(to + given, rest.constData(), size_t(rest.size()));
            given += rest.size();
            break;
        } else if (m_endOfData || !FillBuffer()) {
            break;
        }
    }
    ReportProgress();
    return given;
}

void CheckedFileWrapper::FilterFile::ReportProgress()
{
    if (!ProgressDue(m_stopWatch))
        return;
    if (m_writing)
        m_callback.OnWriteProgress(*m_byteCount);
    else
        m_callback.OnReadProgress(m_bytesRead, *m_byteCount);
}

qint64 CheckedFileWrapper::FilterFile::readData(char* data, qint64 maxSize)
{
    return Read(data, maxSize);
}

qint64 CheckedFileWrapper::FilterFile::writeData(const char* data, qint64 maxSize)
{
    Write(data, maxSize);
    // A failed write leaves Write by an exception, so reaching this point means that all bytes
    // were taken.
    return maxSize;
}

std::unique_ptr<CheckedFileWrapper::FilterFile> CheckedFileWrapper::GetFilterFile(int check, const QString& path,
                                                                                  unsigned flags,
                                                                                  CFileException* error)
{
    // The filter file keeps a pointer to m_byteCount, so this wrapper must outlive it; the count
    // stays here for StoreCheckDataToFileAfterSave.
    auto file = std::make_unique<FilterFile>(check, m_byteCount, *m_callback);
    if (!file->Open(path, flags, error))
        return nullptr;
    return file;
}

// Replaces the zero placeholder with the real header, after the filter file has been closed. A
// save without checking needs no header and counts as stored.
CheckedFileWrapper::ErrorCode CheckedFileWrapper::StoreCheckDataToFileAfterSave(int check, const QString& path)
{
    if (!check)
        return HeaderStored;
    // A count of 34 or less means that no block was written, so there is nothing for a header to
    // describe.
    if (m_byteCount <= std::uint64_t(kHeaderSize))
        return NothingWritten;
    QByteArray header(kSignature, 4);
    header.append(2, '\0');
    char fields[12];
    qToLittleEndian<quint64>(m_byteCount, fields);
    qToLittleEndian<quint32>(kBlockSize, fields + 8);
    header.append(fields, sizeof fields);
    // Taken over the 18 bytes built so far, the same range CheckHeader digests; the digest itself
    // is appended afterwards.
    const QByteArray digest = Md5(header.constData(), header.size());
    if (digest.size() != kDigestSize)
        return HeaderDigestSize;
    header.append(digest);

    // Only the first 34 bytes are to be replaced, so the file is opened without modeCreate and its
    // blocks stay.
    auto file = CStdioFileEx::OpenFile(
        path, CStdioFileEx::modeReadWrite | CStdioFileEx::modeNoTruncate | CStdioFileEx::shareDenyWrite);
    if (!file)
        return CannotOpenToStore;
    errno = 0;
    if (!file->seek(0) || file->write(header) != header.size() || !file->flush())
        AfxThrowFileException(CFileException::hardIO, errno, path);
    file->close();

    const QFileInfo status(path);
    if (!status.exists())
        return CannotReadSizeAfterStore;
    // The header took the place of a placeholder of equal size, so the file must still measure
    // exactly what was counted; a difference shows that the blocks did not reach it as written.
    return std::uint64_t(status.size()) == m_byteCount ? HeaderStored : SizeDiffersFromWritten;
}

// Applies the same checks as FilterFile but never asks the callback about a fault: the first one
// ends the walk with its own code. A failing read still raises the file exception.
CheckedFileWrapper::ErrorCode CheckedFileWrapper::VerifyFile(const QString& path)
{
    CStopWatch watch;
    watch.startTimer();
    const QFileInfo status(path);
    if (!status.exists())
        return VerifyNoFileSize;
    const std::uint64_t fileSize = std::uint64_t(status.size());
    auto file = CStdioFileEx::OpenFile(path, CStdioFileEx::modeRead | CStdioFileEx::shareDenyWrite);
    if (!file)
        return VerifyCannotOpen;

    const QByteArray header = ReadBounded(*file, kHeaderSize);
    if (header.size() < kHeaderSize)
        return VerifyShorterThanHeader;
    if (!IsCheckedHeader(header, *file))
        return VerifyNotChecked;
    const HeaderCheck check = CheckHeader(header, fileSize);
    if (!check.digestSized)
        return VerifyHeaderDigestSize;
    if (!check.digestMatches)
        return VerifyHeaderDigestMismatch;
    if (!check.lengthMatches)
        return VerifyLengthMismatch;

    // Starts with the header, so that progress is measured against the whole file size.
    std::uint64_t checked = kHeaderSize;
    for (;;) {
        const QByteArray blockHeader = ReadBounded(*file, kBlockHeaderSize);
        // A clean end after a full block. Whole blocks missing from the end cannot pass as this,
        // because the length check above has already compared the sizes.
        if (blockHeader.isEmpty())
            return Verified;
        if (blockHeader.size() < kBlockHeaderSize)
            return VerifyBlockHeaderShort;
        if (!HasSignature(blockHeader))
            return VerifyBlockSignature;
        const QByteArray data = ReadBounded(*file, check.blockSize);
        switch (CheckBlock(blockHeader, data)) {
        case BlockDigest::badSize: return VerifyBlockDigestSize;
        case BlockDigest::differs: return VerifyBlockDigestMismatch;
        case BlockDigest::matches: break;
        }
        checked += std::uint64_t(blockHeader.size() + data.size());
        if (ProgressDue(watch))
            m_callback->OnVerifyProgress(checked, fileSize);
        // A short block reaches the end of the file, so nothing is left to check.
        if (data.size() < qint64(check.blockSize))
            return Verified;
    }
}

/*
 * Reads and writes text files as UTF-16LE or in a code page, and converts between byte strings and
 * wide strings. The conversions meet in DecodeBytes and EncodeText, which leave UTF-8 to Qt and
 * most other code pages to iconv; the wchar_t helpers add measuring, bounds and terminators around
 * them. Open settles the encoding, from the first two bytes of an existing readable file or else
 * from the flags. ReadString and WriteString then deal with the byte order mark at position 0
 * before passing the text to the routine for that encoding. Without an open file, reads and
 * queries answer false or zero, while seeking and writing throw.
 */
#include "qorcore/foundation/CStdioFileEx.h"

#include "platform/Exceptions.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <iconv.h>
#include <string>
#include <vector>

namespace {

// Both 0 and all ones stand for the default code page. Resolving them first lets the later
// comparisons work on a real number.
unsigned Resolve(unsigned codePage)
{
    return codePage == 0xFFFFFFFFu || codePage == 0 ? CStdioFileEx::kAnsiCodePage : codePage;
}

// Pages without a case of their own get the CP prefix, so 1252 becomes "CP1252". The UTF-16 names
// state their byte order, so iconv neither expects nor adds a byte order mark.
QByteArray IconvName(unsigned codePage)
{
    switch (codePage) {
    case 28591: return "ISO-8859-1";
    case 20127: return "ASCII";
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    default: return "CP" + QByteArray::number(codePage);
    }
}

// Owns one conversion descriptor for the length of a call. It cannot be copied, because two owners
// would close the same descriptor twice.
class Iconv
{
public:
    Iconv(const char* to, const char* from) : m_handle(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (ok())
            iconv_close(m_handle);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    // iconv_open reports failure as -1 cast to the handle type, not as null.
    bool ok() const { return m_handle != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_handle; }

private:
    iconv_t m_handle;
};

// Bytes that Windows-1252 leaves undefined map to the control character of the same value, as the system does.
bool UndefinedIn1252(unsigned char b)
{
    return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

QString FromWide(const wchar_t* src)
{
    return QString::fromWCharArray(src, qsizetype(std::wcslen(src)));
}

} // namespace

// Has no failure result: a code page that iconv does not know is read as Latin-1, and bytes that
// cannot be converted leave a mark in the text.
QString CStdioFileEx::DecodeBytes(const QByteArray& bytes, unsigned codePage)
{
    codePage = Resolve(codePage);
    if (bytes.isEmpty())
        return QString();
    if (codePage == kUtf8CodePage) {
        // Stateless treats the array as a complete text, so a sequence cut off at its end is not
        // held back for a later call.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        return decoder(bytes);
    }
    if (codePage == 28591)
        return QString::fromLatin1(bytes);
    Iconv cd("UTF-16LE", IconvName(codePage).constData());
    if (!cd.ok())
        return QString::fromLatin1(bytes);
    QString out;
    out.reserve(bytes.size());
    const char* in = bytes.constData();
    size_t inLeft = size_t(bytes.size());
    std::vector<char> buffer(4096);
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        size_t outLeft = buffer.size();
        char* inPtr = const_cast<char*>(in);
        // iconv moves the input pointer and count past what it converted even when it stops early.
        // On an invalid sequence the pointer therefore stands at the first byte of that sequence.
        const size_t r = iconv(cd.get(), &inPtr, &inLeft, &outPtr, &outLeft);
        // The used part of the buffer is in bytes and a QChar takes two: with 4090 of 4096 bytes
        // left, 3 characters are appended.
        out.append(reinterpret_cast<const QChar*>(buffer.data()), qsizetype((buffer.size() - outLeft) / 2));
        in = inPtr;
        if (r == static_cast<size_t>(-1)) {
            // A full output buffer is no error in the text; the next pass goes on from the same
            // place with the buffer empty.
            if (errno == E2BIG)
                continue;
            // An invalid or cut-off byte sequence: keep a mark of it and go on with the next byte.
            const auto b = static_cast<unsigned char>(*in);
            out.append(codePage == 1252 && UndefinedIn1252(b) ? QChar(b) : QChar(QChar::ReplacementCharacter));
            ++in;
            --inLeft;
            // Puts the descriptor back into its initial state, so the broken sequence does not
            // affect the bytes after it.
            iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

// The reverse of DecodeBytes, with the same loop. The filler is used only where iconv refuses a
// character; the UTF-8 path and the Latin-1 fallback ignore it.
QByteArray CStdioFileEx::EncodeText(const QString& text, unsigned codePage, char filler)
{
    codePage = Resolve(codePage);
    if (text.isEmpty())
        return QByteArray();
    if (codePage == kUtf8CodePage)
        return text.toUtf8();
    Iconv cd(IconvName(codePage).constData(), "UTF-16LE");
    if (!cd.ok())
        return text.toLatin1();
    QByteArray out;
    out.reserve(text.size());
    const char* in = reinterpret_cast<const char*>(text.constData());
    size_t inLeft = size_t(text.size()) * 2;
    std::vector<char> buffer(4096);
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        size_t outLeft = buffer.size();
        char* inPtr = const_cast<char*>(in);
        const size_t r = iconv(cd.get(), &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer.data(), qsizetype(buffer.size() - outLeft));
        in = inPtr;
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            // A character the code page lacks (or a broken surrogate): the filler stands in for it.
            out.append(filler);
            const auto unit =
                QChar(char16_t(static_cast<unsigned char>(in[0]) | (static_cast<unsigned char>(in[1]) << 8)));
            // A surrogate pair is one character in four bytes and gets one filler: U+1F600 in page
            // 1252 with '#' gives a single '#', not two. Other units are skipped two bytes at a
            // time.
            size_t skip = 2;
            if (unit.isHighSurrogate() && inLeft >= 4)
                skip = 4;
            in += std::min(skip, inLeft);
            inLeft -= std::min(skip, inLeft);
            iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

// Returns the characters written without the terminator: "abc" needs room for 4 and returns 3.
// Null arguments, a destination that is too small and an empty text all give 0, and a small
// destination is left zeroed, never partly filled.
int CStdioFileEx::GetUnicodeStringFromMultiByteString(const char* src, wchar_t* dst, size_t dstChars, unsigned codePage)
{
    if (!src || !dst || dstChars == 0)
        return 0;
    // Clearing the whole destination also supplies the terminator, which the copy below does not
    // write.
    std::memset(dst, 0, dstChars * sizeof(wchar_t));
    const QString text = DecodeBytes(QByteArray(src), codePage);
    const std::wstring wide = text.toStdWString();
    if (wide.size() + 1 > dstChars)
        return 0;
    std::memcpy(dst, wide.data(), wide.size() * sizeof(wchar_t));
    return int(wide.size());
}

// Counts wchar_t units after conversion plus the terminator, so an empty string needs 1 while a
// null pointer gives 0. Where wchar_t has 32 bits, a surrogate pair counts once.
int CStdioFileEx::GetRequiredUnicodeLengthFromMultiByteString(const char* src, unsigned codePage)
{
    if (!src)
        return 0;
    return int(DecodeBytes(QByteArray(src), codePage).toStdWString().size() + 1);
}

int CStdioFileEx::GetMultiByteStringFromUnicodeString(const wchar_t* src, char* dst, int dstBytes, unsigned codePage,
                                                      char filler)
{
    // The size is signed, so it is tested before the cast to size_t, which would turn a negative
    // value into a huge one.
    if (dstBytes < 1 || !src || !dst)
        return 0;
    std::memset(dst, 0, size_t(dstBytes));
    const QByteArray bytes = EncodeText(FromWide(src), codePage, filler);
    if (bytes.size() + 1 > dstBytes)
        return 0;
    std::memcpy(dst, bytes.constData(), size_t(bytes.size()));
    return int(bytes.size());
}

int CStdioFileEx::GetRequiredMultiByteLengthForUnicodeString(const wchar_t* src, unsigned codePage)
{
    if (!src)
        return 0;
    // Any filler is a single byte, so measuring with '#' gives the right length for every other
    // filler too.
    return int(EncodeText(FromWide(src), codePage, '#').size() + 1);
}

// Keeps the caller's buffer when it is large enough and replaces it otherwise: with 6 characters
// needed, a buffer of 4 is reallocated to 6 and one of 10 is reused. The conversion clears all
// bufferChars characters of a reused buffer, so that number must not exceed its real size. A new
// size is not reported back.
int CStdioFileEx::GetNewUnicodeStringFromMultiByteString(const char* src, CTemplateSmartPtrArray<wchar_t>& buffer,
                                                         int bufferChars, unsigned codePage)
{
    if (!src)
        return 0;
    const int needed = GetRequiredUnicodeLengthFromMultiByteString(src, codePage);
    int size = bufferChars;
    if (!buffer.Get() || bufferChars < needed) {
        buffer.Allocate(size_t(needed));
        size = needed;
    }
    return GetUnicodeStringFromMultiByteString(src, buffer.Get(), size_t(size), codePage);
}

int CStdioFileEx::GetNewMultiByteStringFromUnicodeString(const wchar_t* src, CTemplateSmartPtrArray<char>& buffer,
                                                         int bufferBytes, unsigned codePage, char filler)
{
    if (!src)
        return 0;
    // Measured with the same text, page and filler as the conversion below, so a newly allocated
    // buffer fits exactly.
    const int needed = int(EncodeText(FromWide(src), codePage, filler).size() + 1);
    int size = bufferBytes;
    if (!buffer.Get() || bufferBytes < needed) {
        buffer.Allocate(size_t(needed));
        size = needed;
    }
    return GetMultiByteStringFromUnicodeString(src, buffer.Get(), size, codePage, filler);
}

CStdioFileEx::CStdioFileEx() = default;

// Turns a failed Open into a thrown exception; OpenFile fills in the cause on each of its failure
// paths.
CStdioFileEx::CStdioFileEx(const QString& path, unsigned flags)
{
    CFileException error(CFileException::none);
    if (!Open(path, flags, &error))
        throw error;
}

CStdioFileEx::~CStdioFileEx() = default;

// Changes the caller's flags too, so Open goes on with binary mode and line endings pass through
// as given. The unicode setting made here is provisional: Open may replace it after looking at the
// file.
unsigned CStdioFileEx::ProcessFlags(unsigned& flags)
{
    m_unicode = (flags & modeWriteUnicode) != 0;
    flags &= ~unsigned(typeText);
    flags |= typeBinary;
    m_openFlags = flags;
    return flags;
}

std::unique_ptr<QFile> CStdioFileEx::OpenFile(const QString& path, unsigned flags, CFileException* error)
{
    const bool create = flags & modeCreate;
    // The low two bits hold the access mode; a value that is neither write nor read-write is
    // treated as read.
    const unsigned access = flags & 0x3;
    QIODevice::OpenMode mode = access == modeWrite       ? QIODevice::WriteOnly
                               : access == modeReadWrite ? QIODevice::ReadWrite
                                                         : QIODevice::ReadOnly;
    if (create && !(flags & modeNoTruncate))
        mode |= QIODevice::Truncate;
    const bool exists = QFileInfo::exists(path);
    // QFile creates a missing file when it opens one for writing, so absence has to be caught
    // beforehand when creation was not asked for.
    if (!create && !exists) {
        if (error)
            *error = CFileException(CFileException::fileNotFound, path, ENOENT);
        return nullptr;
    }
    if (create && access == modeRead) {
        // Creating needs write access underneath, even for a file the caller only reads.
        mode = QIODevice::ReadWrite;
        if (!(flags & modeNoTruncate))
            mode |= QIODevice::Truncate;
    }
    auto file = std::make_unique<QFile>(path);
    // Cleared so that a failed open which sets no errno is reported as generic and not under an
    // older code.
    errno = 0;
    if (!file->open(mode)) {
        const int code = errno;
        if (error) {
            const CFileException::Cause cause = code == EACCES || code == EPERM ? CFileException::accessDenied
                                                : code == ENOENT                ? CFileException::fileNotFound
                                                : code == EISDIR                ? CFileException::accessDenied
                                                                                : CFileException::genericException;
            *error = CFileException(cause, path, code);
        }
        return nullptr;
    }
    return file;
}

bool CStdioFileEx::Open(const QString& path, unsigned flags, CFileException* error)
{
    // The previous file goes first, so after a failed Open the object holds no file at all.
    Close();
    ProcessFlags(flags);
    const bool create = flags & modeCreate;
    const unsigned access = flags & 0x3;
    auto file = OpenFile(path, flags, error);
    if (!file)
        return false;
    m_file = std::move(file);
    // An existing file opened for reading tells its own encoding: FF FE means UTF-16LE, and
    // anything else, a file shorter than two bytes included, turns unicode reading off whatever
    // the flags said. The position then returns to 0, because ReadString skips the mark itself.
    if (!create && access != modeWrite) {
        char mark[2] = { 0, 0 };
        const qint64 n = m_file->read(mark, 2);
        m_unicode =
            n == 2 && static_cast<unsigned char>(mark[0]) == 0xFF && static_cast<unsigned char>(mark[1]) == 0xFE;
        m_file->seek(0);
        m_atStart = true;
    }
    m_atStart = true;
    return true;
}

void CStdioFileEx::Close()
{
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
}

bool CStdioFileEx::IsOpen() const
{
    return m_file && m_file->isOpen();
}

qint64 CStdioFileEx::Seek(qint64 offset, int origin)
{
    // Makes ReadString look for the mark again if the seek leads back to position 0; otherwise the
    // mark would show up as text in the first line.
    m_atStart = true;
    if (!m_file)
        AfxThrowFileException(CFileException::invalidFile);
    // Offsets are bytes in the file, mark included: -10 from the end of a 100-byte file leads to
    // 90.
    qint64 target = offset;
    if (origin == current)
        target = m_file->pos() + offset;
    else if (origin == end)
        target = m_file->size() + offset;
    if (target < 0 || !m_file->seek(target))
        AfxThrowFileException(CFileException::badSeek, 0, m_file->fileName());
    return target;
}

qint64 CStdioFileEx::GetPosition() const
{
    return m_file ? m_file->pos() : 0;
}

qint64 CStdioFileEx::GetLength() const
{
    return m_file ? m_file->size() : 0;
}

qint64 CStdioFileEx::GetCharCount() const
{
    if (!m_file)
        return 0;
    const qint64 length = m_file->size();
    // In unicode mode the two mark bytes are left out and the rest counted in 16-bit units, so 12
    // bytes give 5. In a code page the result is the byte count.
    return m_unicode ? (length - 2) / 2 : length;
}

bool CStdioFileEx::IsFileUnicode(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray mark = file.read(2);
    return mark.size() == 2 && static_cast<unsigned char>(mark[0]) == 0xFF
           && static_cast<unsigned char>(mark[1]) == 0xFE;
}

unsigned CStdioFileEx::GetCurrentLocaleCodePage()
{
    return kAnsiCodePage;
}

// Returns the next line without its ending; false with an empty line means the end of the file or
// no open file.
bool CStdioFileEx::ReadString(QString& line)
{
    if (!m_file)
        return false;
    if (m_atStart && m_file->pos() == 0) {
        if (m_unicode) {
            m_file->seek(2);
        } else if (Resolve(m_codePage) == kUtf8CodePage) {
            // The mark can only be recognised by reading it. When the three bytes are something
            // else, or fewer, they are part of the text and the position goes back.
            const QByteArray mark = m_file->read(3);
            if (mark != QByteArray("\xEF\xBB\xBF", 3))
                m_file->seek(0);
        }
    }
    const bool got = m_unicode ? ReadUnicodeLine(line) : ReadMultiByteLine(line);
    if (!got) {
        line.clear();
        return false;
    }
    // The line readers split at the line feed alone, so the carriage return of a CR LF pair is
    // removed here: "ab\r\n" gives "ab".
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    m_atStart = false;
    return true;
}

bool CStdioFileEx::ReadUnicodeLine(QString& line)
{
    line.clear();
    // Tells an empty line from the end of the file: a lone line feed returns true with no text,
    // while reading nothing returns false. A last line without a line feed is still delivered.
    bool any = false;
    char unit[2];
    while (m_file->read(unit, 2) == 2) {
        any = true;
        const QChar c(char16_t(static_cast<unsigned char>(unit[0]) | (static_cast<unsigned char>(unit[1]) << 8)));
        if (c == u'\n')
            return true;
        line.append(c);
    }
    return any;
}

bool CStdioFileEx::ReadMultiByteLine(QString& line)
{
    line.clear();
    // The bytes are gathered up to the line feed and decoded together, so a multi-byte character
    // is never split between two decodings.
    QByteArray bytes;
    bool any = false;
    char c = 0;
    while (m_file->getChar(&c)) {
        any = true;
        if (c == '\n')
            break;
        bytes.append(c);
    }
    if (!any)
        return false;
    line = DecodeBytes(bytes, m_codePage);
    return true;
}

// Writes the text as it is and adds no line ending; the caller includes one where it is wanted.
void CStdioFileEx::WriteString(const QString& text)
{
    if (!m_file)
        AfxThrowFileException(CFileException::invalidFile);
    // Testing the position keeps the mark to the very start of the file. An empty text written
    // there still leaves the mark behind.
    if (m_writeBOM && m_file->pos() == 0) {
        // The flags given to Open decide how text is written, not m_unicode, which may have been
        // reset from the file's first bytes.
        if (m_openFlags & modeWriteUnicode)
            WriteRaw(QByteArray("\xFF\xFE", 2));
        else if (Resolve(m_codePage) == kUtf8CodePage)
            WriteRaw(QByteArray("\xEF\xBB\xBF", 3));
    }
    if (m_openFlags & modeWriteUnicode)
        WriteUnicodeLine(text);
    else
        WriteMultiByteLine(text);
}

void CStdioFileEx::WriteUnicodeLine(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (QChar c : text) {
        // Low byte first, whatever the host: U+20AC becomes AC 20. Surrogates are written as the
        // two units they are.
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    WriteRaw(bytes);
}

void CStdioFileEx::WriteMultiByteLine(const QString& text)
{
    WriteRaw(EncodeText(text, m_codePage, m_filler));
}

void CStdioFileEx::WriteRaw(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    if (m_file->write(bytes) != bytes.size()) {
        // errno is taken at once, before another call can change it, and separates a full disk
        // from other write failures.
        const int code = errno;
        AfxThrowFileException(code == ENOSPC ? CFileException::diskFull : CFileException::hardIO, code,
                              m_file->fileName());
    }
}

void CStdioFileEx::Flush()
{
    if (m_file)
        m_file->flush();
}

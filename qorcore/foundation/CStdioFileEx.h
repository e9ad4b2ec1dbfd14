#pragma once
// A text file read and written line by line, either as UTF-16 little-endian text (with the mark FF FE) or as
// 8-bit text in a code page (Windows-1252 by default; UTF-8, 65001, with the mark EF BB BF when asked). Lines may
// be of any length. The caller writes its own line ends ("\r\n"); reading removes LF and one CR before it.
#include "qorcore/foundation/CTemplateSmartPtrArray.h"

#include <QFile>
#include <QString>

#include <cstddef>
#include <memory>

class CFileException;

class CStdioFileEx
{
public:
    // Open flags, with the class library's values.
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    // The extra open flag meaning UTF-16 text.
    static constexpr unsigned modeWriteUnicode = 0x200000;
    // The code page of 8-bit text when none is set: the ANSI code page, fixed to Windows-1252 here.
    static constexpr unsigned kAnsiCodePage = 1252;
    static constexpr unsigned kUtf8CodePage = 65001;

    CStdioFileEx();
    CStdioFileEx(const QString& path, unsigned flags);
    virtual ~CStdioFileEx();
    CStdioFileEx(const CStdioFileEx&) = delete;
    CStdioFileEx& operator=(const CStdioFileEx&) = delete;

    void SetCodePage(unsigned codePage) { m_codePage = codePage; }
    void SetFillerChar(char filler) { m_filler = filler; }
    void SetWriteBOM(bool write) { m_writeBOM = write; }
    bool IsFileUnicodeText() const { return m_unicode; }
    unsigned ProcessFlags(unsigned& flags);

    // Opens the file; on failure returns false and fills the exception record when one is given.
    virtual bool Open(const QString& path, unsigned flags, CFileException* error = nullptr);
    // Opens a binary file with the class library's open flags (share modes have no effect here); null on
    // failure, with the cause in the exception record when one is given.
    static std::unique_ptr<QFile> OpenFile(const QString& path, unsigned flags, CFileException* error = nullptr);
    virtual void Close();
    bool IsOpen() const;
    virtual qint64 Seek(qint64 offset, int origin);
    qint64 GetPosition() const;
    qint64 GetLength() const;
    // Reads one line without its line end; false at the end of the file.
    virtual bool ReadString(QString& line);
    // Writes the text as it is (no line end is added). A write error raises the file exception.
    virtual void WriteString(const QString& text);
    void Flush();
    qint64 GetCharCount() const;

    // The file interface's own names; with Qt's free begin() and end() in sight clang would call them shadowed.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wshadow"
#endif
    enum SeekOrigin { begin = 0, current = 1, end = 2 };
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

    static bool IsFileUnicode(const QString& path);
    static unsigned GetCurrentLocaleCodePage();

    // Conversions between 8-bit text in a code page and UTF-16. Bytes that are invalid in the code page become
    // U+FFFD (nothing is dropped silently); characters the code page lacks become the filler (not for UTF-8).
    // A code page of -1 (0xFFFFFFFF) means the ANSI code page.
    static QString DecodeBytes(const QByteArray& bytes, unsigned codePage);
    static QByteArray EncodeText(const QString& text, unsigned codePage, char filler = '#');

    // The C-style forms: destination cleared first; results in characters or bytes without the terminator.
    static int GetUnicodeStringFromMultiByteString(const char* src, wchar_t* dst, size_t dstChars, unsigned codePage);
    static int GetRequiredUnicodeLengthFromMultiByteString(const char* src, unsigned codePage);
    static int GetMultiByteStringFromUnicodeString(const wchar_t* src, char* dst, int dstBytes, unsigned codePage,
                                                   char filler);
    static int GetRequiredMultiByteLengthForUnicodeString(const wchar_t* src, unsigned codePage);
    // As above, into the buffer when it holds bufferChars (bufferBytes) and is large enough, else into a new
    // owned buffer of the needed size.
    static int GetNewUnicodeStringFromMultiByteString(const char* src, CTemplateSmartPtrArray<wchar_t>& buffer,
                                                      int bufferChars, unsigned codePage);
    static int GetNewMultiByteStringFromUnicodeString(const wchar_t* src, CTemplateSmartPtrArray<char>& buffer,
                                                      int bufferBytes, unsigned codePage, char filler);

    bool ReadUnicodeLine(QString& line);
    bool ReadMultiByteLine(QString& line);
    void WriteUnicodeLine(const QString& text);
    void WriteMultiByteLine(const QString& text);

private:
    void WriteRaw(const QByteArray& bytes);

    std::unique_ptr<QFile> m_file;
    bool m_unicode = false;
    unsigned m_openFlags = 0;
    unsigned m_codePage = 0xFFFFFFFFu;
    char m_filler = '#';
    bool m_writeBOM = true;
    bool m_atStart = true;
};

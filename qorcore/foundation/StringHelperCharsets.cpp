// Character sets: wide and multi-byte text in the C locale, the 8-bit form and UTF-8.
#include "qorcore/foundation/StringHelper.h"

#include "qorcore/foundation/CStdioFileEx.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>

// Converts text between wide, multi-byte, 8-bit and UTF-8 forms. The two C-locale functions
// measure the converted text, convert it whole into a temporary and then copy what fits into the
// caller's buffer. The two UTF functions clear their output first and fill it only when the whole
// text converted without error, so a caller gets a complete result or an empty one.
void string_convert_TCHAR_to_ANSI(const wchar_t* src, char* dst, size_t size)
{
    if (!dst || size == 0)
        return;
    // Clearing first supplies the terminator: with size 4 and the text abcdef, 3 bytes are copied
    // and the fourth stays zero. It also leaves an empty text when src is null or cannot be
    // converted.
    std::memset(dst, 0, size);
    if (!src)
        return;
    std::mbstate_t state{};
    const wchar_t* p = src;
    const size_t needed = std::wcsrtombs(nullptr, &p, 0, &state);
    if (needed == static_cast<size_t>(-1))
        return;
    std::string buffer(needed + 1, '\0');
    // The second pass must start from the same state and position as the measuring pass, or the
    // measured length would not hold.
    state = std::mbstate_t{};
    p = src;
    std::wcsrtombs(buffer.data(), &p, needed + 1, &state);
    std::memcpy(dst, buffer.data(), std::min(needed, size - 1));
}

void string_convert_ANSI_to_TCHAR(const char* src, wchar_t* dst, size_t count)
{
    if (!dst || count == 0)
        return;
    std::wmemset(dst, 0, count);
    if (!src)
        return;
    std::mbstate_t state{};
    const char* p = src;
    const size_t needed = std::mbsrtowcs(nullptr, &p, 0, &state);
    if (needed == static_cast<size_t>(-1))
        return;
    std::wstring buffer(needed + 1, L'\0');
    state = std::mbstate_t{};
    p = src;
    std::mbsrtowcs(buffer.data(), &p, needed + 1, &state);
    std::wmemcpy(dst, buffer.data(), std::min(needed, count - 1));
}

QByteArray StringHelper::ConvertToANSI(const QString& text)
{
    return CStdioFileEx::EncodeText(text, CStdioFileEx::kAnsiCodePage, '?');
}

int StringHelper::StringConvertUCS2toUTF8(const QString& text, QByteArray& out)
{
    out.clear();
    if (text.isNull())
        return 0;
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder(text);
    // The error flag is meaningful only after the line above, since the encoder does its work when
    // its result becomes a QByteArray.
    if (encoder.hasError())
        return 0;
    out = bytes;
    return 1;
}

// The input must end in a zero byte. Null gives 0, while an empty text gives 1 and an empty
// result.
int StringHelper::StringConvertUTF8toUCS2(const char* text, QString& out)
{
    out.clear();
    if (!text)
        return 0;
    // Stateless makes a sequence cut off at the end an error instead of something held back for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString result = decoder(QByteArrayView(text, qsizetype(std::strlen(text))));
    if (decoder.hasError())
        return 0;
    out = result;
    return 1;
}

QString StringHelper::MakeStringFromChar(QChar c)
{
    return QString(c);
}

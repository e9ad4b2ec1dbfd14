/*
 * Encodes text in the system code page, then copies the bytes out or decodes them again.
 */
#include "orlith/MarshalString.h"

#include "qorcore/foundation/CStdioFileEx.h"

#include <QByteArray>

#include <cstring>

namespace {

QByteArray ToCodePage(const QString& text)
{
    return CStdioFileEx::EncodeText(text, CStdioFileEx::kAnsiCodePage, '?');
}

} // namespace

void MarshalString(const QString& inStr, char* outStr, int maxSize)
{
    if (!outStr || maxSize <= 0)
        return;
    // One byte is kept for the zero: maxSize 4 turns "abcdefgh" into "abc".
    const QByteArray bytes = ToCodePage(inStr).left(maxSize - 1);
    std::memcpy(outStr, bytes.constData(), std::size_t(bytes.size()));
    outStr[bytes.size()] = '\0';
}

void MarshalString(const QString& inStr, QString& outStr)
{
    outStr = CStdioFileEx::DecodeBytes(ToCodePage(inStr), CStdioFileEx::kAnsiCodePage);
    // Callers get empty text, never null.
    if (outStr.isNull())
        outStr = QLatin1String("");
}

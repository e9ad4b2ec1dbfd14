// Feeds arbitrary bytes to the text readers: the line reader of text files (UTF-16 with its mark, or 8-bit text
// in a code page, UTF-8 with or without its mark) and the byte-order-mark reader. The first byte chooses the code
// page; the rest is the file. Every read must take at least one byte, so a file of n bytes gives at most n + 1
// lines or characters: more means a reader that stopped advancing.
#include "FuzzSupport.h"

#include "qorcore/foundation/BOMHandler.h"
#include "qorcore/foundation/CStdioFileEx.h"

#include <QBuffer>
#include <QDir>
#include <QStringEncoder>

namespace {

void readLines(const QString& path, unsigned codePage, qsizetype size)
{
    CStdioFileEx::IsFileUnicode(path);
    CStdioFileEx file;
    file.SetCodePage(codePage);
    if (!file.Open(path, CStdioFileEx::modeRead | CStdioFileEx::typeText))
        fuzz::Fail("the scratch file could not be opened");
    file.GetCharCount();
    QString line;
    qsizetype lines = 0;
    while (file.ReadString(line))
        if (++lines > size + 1)
            fuzz::Fail("the line reader stopped advancing");
}

void readMarked(const QByteArray& bytes)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    BOMHandler reader(buffer);
    reader.DetectAndSkipBOMIfPresent();
    BOMHandler::ToString(reader.GetEncoding());
    QString line;
    qsizetype count = 0;
    while (reader.ReadLine(line))
        if (++count > bytes.size() + 1)
            fuzz::Fail("the marked-text line reader stopped advancing");

    buffer.seek(0);
    reader.DetectAndSkipBOMIfPresent();
    char32_t c = 0;
    count = 0;
    while (reader.ReadChar(c))
        if (++count > bytes.size() + 1)
            fuzz::Fail("the marked-text character reader stopped advancing");
}

QByteArray written(unsigned codePage, unsigned extraFlags, const QStringList& lines)
{
    const QString path = QDir(fuzz::ScratchFolder()).filePath(QStringLiteral("seed.txt"));
    {
        CStdioFileEx file;
        file.SetCodePage(codePage);
        if (!file.Open(path, CStdioFileEx::modeCreate | CStdioFileEx::modeWrite | extraFlags))
            fuzz::Fail("the seed text file could not be written");
        for (const QString& line : lines)
            file.WriteString(line);
    }
    return fuzz::ReadFileBytes(path);
}

} // namespace

void WriteSeeds(const fuzz::SeedFolder& seeds)
{
    const QStringList lines = { QStringLiteral("Pose 1,\u00e9t\u00e9,12.5\r\n"), QStringLiteral("\r\n"),
                                QStringLiteral("\u20ac \U0001F916 last line without an end") };
    // The first byte: even for the ANSI code page, odd for UTF-8.
    seeds.Add(QStringLiteral("utf16.txt"),
              QByteArray(1, '\0') + written(CStdioFileEx::kAnsiCodePage, CStdioFileEx::modeWriteUnicode, lines));
    seeds.Add(QStringLiteral("utf8.txt"), QByteArray(1, '\1') + written(CStdioFileEx::kUtf8CodePage, 0, lines));
    seeds.Add(QStringLiteral("ansi.txt"), QByteArray(1, '\0') + written(CStdioFileEx::kAnsiCodePage, 0, lines));

    // The marks the project does not write but reads, on Qt's encoders.
    const QString text = lines.join(QString());
    for (auto [name, encoding] : { std::pair{ "utf16be.txt", QStringConverter::Utf16BE },
                                   std::pair{ "utf32le.txt", QStringConverter::Utf32LE },
                                   std::pair{ "utf32be.txt", QStringConverter::Utf32BE } }) {
        QStringEncoder encode(encoding, QStringConverter::Flag::WriteBom);
        seeds.Add(QString::fromLatin1(name), QByteArray(1, '\0') + QByteArray(encode(text)));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray file = fuzz::Bytes(data + 1, size - 1);
    const unsigned codePage = (data[0] & 1) ? CStdioFileEx::kUtf8CodePage : CStdioFileEx::kAnsiCodePage;
    readLines(fuzz::ScratchFile(QStringLiteral("input.txt"), file), codePage, file.size());
    readMarked(file);
    return 0;
}

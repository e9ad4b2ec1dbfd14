// Feeds arbitrary bytes to the language file reader (".lan"). The first byte chooses what the rest is:
// - even: a whole file, so the version byte, the older clear forms and the enciphered body's framing are reached;
// - odd: the content of a current (version 4) file, which this target enciphers and closes with its checksum
//   the way the writer does, so that the table reader behind the checksum is reached as well.
// A file that reads must save and read back to the same table (nothing of a translation is lost).
#include "FuzzSupport.h"

#include "platform/CArchive.h"
#include "qorcore/foundation/CMemFileSer.h"
#include "qorcore/foundation/QorArchiver.h"
#include "qorcore/foundation/QorCheckSum.h"
#include "qorcore/foundation/QorLanguageSupport.h"

#include <QBuffer>
#include <QDir>

namespace {

QString scratchPath(const QString& name)
{
    return QDir(fuzz::ScratchFolder()).filePath(name);
}

// A version-4 file around the content: enciphered, ending in the content's checksum.
QByteArray currentFile(const QByteArray& content)
{
    CMemFileSer body(1024);
    body.Write(content.constData(), content.size());
    const DWORD crc = QorCheckSum::Crc32(content.constData(), content.size());
    const unsigned char tail[4] = { BYTE(crc), BYTE(crc >> 8), BYTE(crc >> 16), BYTE(crc >> 24) };
    body.Write(tail, 4);
    QorArchiver().ConvertMemFile(body, 1);

    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    ar << QorLanguageSupport::kFileVersion << body;
    ar.Close();
    return file;
}

// The content of a version-4 file (the inverse of currentFile).
QByteArray contentOf(const QByteArray& file)
{
    QByteArray bytes = file;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    BYTE version = 0;
    CMemFileSer body(1024);
    ar >> version >> body;
    QorArchiver().ConvertMemFile(body, 0);
    return body.Data().chopped(4);
}

// The table as its export (every pair, in order).
QByteArray exported(const QorLanguageSupport& language)
{
    const QString path = scratchPath(QStringLiteral("export.csv"));
    if (!language.ExportLanguageData(path))
        fuzz::Fail("a language table could not be exported");
    return fuzz::ReadFileBytes(path);
}

} // namespace

void WriteSeeds(const fuzz::SeedFolder& seeds)
{
    QorLanguageSupport language;
    language.AddMap(QStringLiteral("Cancel"), QStringLiteral("Abbrechen"));
    language.AddMap(QStringLiteral("Line\r\nbreak"), QStringLiteral("Zeilen\\umbruch"));
    language.AddMissingMap(QStringLiteral("Not yet translated"));
    const QString path = scratchPath(QStringLiteral("seed.lan"));
    if (!language.SaveLanguage(path))
        fuzz::Fail("the seed language file could not be saved");
    const QByteArray file = fuzz::ReadFileBytes(path);
    seeds.Add(QStringLiteral("file.lan"), QByteArray(1, '\0') + file);
    seeds.Add(QStringLiteral("content.lan"), QByteArray(1, '\1') + contentOf(file));

    // The clear form of version 3: name, a long, the pairs and the missing phrases.
    QByteArray older;
    QBuffer buffer(&older);
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    ar << BYTE(3) << QStringLiteral("Deutsch") << qint32(1);
    ar.WriteCount(1);
    ar << QStringLiteral("Yes") << QStringLiteral("Ja");
    ar.WriteCount(1);
    ar << QStringLiteral("No");
    ar.Close();
    seeds.Add(QStringLiteral("version3.lan"), QByteArray(1, '\0') + older);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest = fuzz::Bytes(data + 1, size - 1);
    const QByteArray file = (data[0] & 1) ? currentFile(rest) : rest;

    QorLanguageSupport language;
    if (!language.LoadLanguage(fuzz::ScratchFile(QStringLiteral("input.lan"), file), 1))
        return 0;
    const QString saved = scratchPath(QStringLiteral("saved.lan"));
    if (!language.SaveLanguage(saved))
        fuzz::Fail("a language file that was read could not be saved");
    QorLanguageSupport again;
    if (!again.LoadLanguage(saved, 1))
        fuzz::Fail("a saved language file does not read");
    if (exported(again) != exported(language))
        fuzz::Fail("a language file read, saved and read again changed its table");
    return 0;
}

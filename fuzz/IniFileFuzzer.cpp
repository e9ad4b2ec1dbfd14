// Feeds arbitrary bytes to the INI file reader as a file, then asks for a few keys through every conversion.
// Each input gets a modification time of its own so that the cache reloads it.
#include "FuzzSupport.h"

#include "qorcore/foundation/INIFile.h"

#include <QDateTime>
#include <QFile>

namespace {

void Stamp(const QString& path)
{
    static qint64 seconds = 1000000000;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) ||
        !file.setFileTime(QDateTime::fromSecsSinceEpoch(++seconds), QFileDevice::FileModificationTime))
        fuzz::Fail("the scratch file could not be stamped");
}

} // namespace

void WriteSeeds(const fuzz::SeedFolder& seeds)
{
    seeds.Add(QStringLiteral("plain.ini"),
              "; settings\r\n[Main]\r\nUnits=mm\r\nRetries = 3\r\nFlag\r\n[main]\r\nspeed==1.5\r\n");
    QByteArray wide("\xFF\xFE", 2);
    const QString text = QStringLiteral("[Größe]\r\nName=Zürich\r\n");
    wide.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    seeds.Add(QStringLiteral("utf16.ini"), wide);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::ScratchFile(QStringLiteral("input.ini"), fuzz::Bytes(data, size));
    Stamp(path);
    INIFile ini(path);
    for (const char* section : {"Main", "main", "Größe", ""}) {
        const QString name = QString::fromUtf8(section);
        ini.GetINIString(name, QStringLiteral("Units"));
        ini.GetINIBool(name, QStringLiteral("Flag"));
        ini.GetINILong(name, QStringLiteral("Retries"));
        ini.GetINIFloat(name, QStringLiteral("speed"));
    }
    return 0;
}

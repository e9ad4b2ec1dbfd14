// Feeds arbitrary bytes to zip extraction. The first byte chooses whether a password is given; the rest is the
// archive. Whatever the archive holds, nothing may land outside the destination folder: the destination lies a
// few folders deep inside a watched folder, and after each extraction everything in the watched folder must be
// inside the destination, with no symbolic link anywhere.
#include "FuzzSupport.h"

#include "qorcore/foundation/ZipFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kPassword = QStringLiteral("fuzz");

QString watched()
{
    return QDir(fuzz::ScratchFolder()).filePath(QStringLiteral("watched"));
}

QString destination()
{
    return watched() + QStringLiteral("/a/b/out");
}

void checkNothingOutside()
{
    const QString inside = destination() + QLatin1Char('/');
    const QStringList allowed = { watched() + QStringLiteral("/a"), watched() + QStringLiteral("/a/b"), destination() };
    QDirIterator it(watched(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileInfo().isSymLink())
            fuzz::Fail("extraction made a symbolic link");
        if (!path.startsWith(inside) && !allowed.contains(path))
            fuzz::Fail("extraction wrote outside the destination folder");
    }
}

} // namespace

void WriteSeeds(const fuzz::SeedFolder& seeds)
{
    // Archives made by the project's writer, plain and with a password.
    QDir scratch(fuzz::ScratchFolder());
    const QString one = scratch.filePath(QStringLiteral("notes.txt"));
    const QString two = scratch.filePath(QStringLiteral("data.bin"));
    {
        QFile file(one);
        file.open(QIODevice::WriteOnly);
        file.write("calibration notes\r\n");
        QFile other(two);
        other.open(QIODevice::WriteOnly);
        other.write(QByteArray(5000, '\x5a'));
    }
    for (bool password : { false, true }) {
        const QString path = scratch.filePath(password ? QStringLiteral("secret.zip") : QStringLiteral("plain.zip"));
        if (!ZipFile(path).AddFiles(QStringList{ one, two }, 0, password ? kPassword : QString()))
            fuzz::Fail("the seed archive could not be written");
        seeds.Add(QFileInfo(path).fileName(), QByteArray(1, password ? '\1' : '\0') + fuzz::ReadFileBytes(path));
    }

    // Names that try to leave the folder, and folders inside it.
    seeds.Add(QStringLiteral("climbing.zip"), QByteArray(1, '\0')
                                                  + fuzz::NamedZip({ { QStringLiteral("../up.txt"), "up" },
                                                                     { QStringLiteral("a/../../up2.txt"), "up" },
                                                                     { QStringLiteral("..\\..\\win.txt"), "win" } }));
    seeds.Add(QStringLiteral("absolute.zip"),
              QByteArray(1, '\0') + fuzz::NamedZip({ { QStringLiteral("/abs.txt"), "x" } }));
    seeds.Add(QStringLiteral("folders.zip"),
              QByteArray(1, '\0')
                  + fuzz::NamedZip({ { QStringLiteral("dir/"), QByteArray() },
                                     { QStringLiteral("dir/inner.txt"), "inner" },
                                     { QStringLiteral("dir/sub/../again.txt"), "again" } }));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QString archive = fuzz::ScratchFile(QStringLiteral("input.zip"), fuzz::Bytes(data + 1, size - 1));
    QDir().mkpath(destination());
    ZipFile(archive).ExtractFiles(destination(), 0, (data[0] & 1) ? kPassword : QString());
    checkNothingOutside();
    QDir(watched()).removeRecursively();
    return 0;
}

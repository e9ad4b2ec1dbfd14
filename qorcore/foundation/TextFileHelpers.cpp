/*
 * Loads text files through TextFileContainer, replaces a file's content in one step, and finds a
 * file name nothing occupies. The string loader builds on the array loader, and both append to the
 * caller's argument without clearing it. A failed load leaves that argument as it was.
 */
#include "qorcore/foundation/TextFileHelpers.h"

#include "qorcore/foundation/TextFileContainer.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

void LoadTextFileToStringArray(const QString& path, CStringArray& lines)
{
    if (path.isNull())
        return;
    TextFileContainer text;
    text.DisableSafeMode();
    if (!text.LoadFromFile(path))
        return;
    CStringArray loaded;
    text.Get(loaded);
    lines.Append(loaded);
}

void LoadTextFileToString(const QString& path, QString& text)
{
    CStringArray lines;
    LoadTextFileToStringArray(path, lines);
    // The last line gets a line feed too: lines "a" and "b" append "a\nb\n".
    for (const QString& line : lines.values())
        text += line + QLatin1Char('\n');
}

bool WriteFileWhole(const QString& path, const QByteArray& bytes, QString& error)
{
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("the folder %1 cannot be created").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    QSaveFile file(path);
    // commit() is reached only after a full write; otherwise the QSaveFile is destroyed
    // uncommitted, which discards its temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

QString UniqueFilename(const QString& name)
{
    // The counter goes before the extension of the file name itself, never into a folder's name.
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const bool hasExtension = dot > slash;
    QString candidate = name;
    // exists() follows links, so a dangling link needs the second test to count as taken.
    // Candidates derive from name each time: "log.txt", "log_00.txt", "log_01.txt".
    for (int counter = 0; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++counter) {
        if (hasExtension)
            candidate = QorFormat(QStringLiteral("%s_%02d%s"), name.left(dot), counter, name.mid(dot));
        else
            candidate = QorFormat(QStringLiteral("%s_%02d"), name, counter);
    }
    return candidate;
}

// Paths and file names, '/' separating folders.
#include "qorcore/foundation/StringHelper.h"

#include <QDir>
#include <QFileInfo>

// A path without '/' is itself the file name, and a path ending in '/' has an empty one: "a/b.txt"
// gives "b.txt", "a/" gives "".
QString StringHelper::ExtractFilenameFromPathname(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

int StringHelper::ExtractDirectoryAndFilenameFromPath(const QString& path, QString& directory, QString& file)
{
    file = ExtractFilenameFromPathname(path);
    // The file name is the tail of the path, so a shorter name means a '/' was found. The
    // directory keeps that slash: "a/b.txt" gives "a/" and "b.txt". Without a slash the result is
    // 0 and directory keeps its old value.
    if (path.size() > file.size()) {
        directory = path.left(path.size() - file.size());
        return 1;
    }
    return 0;
}

bool StringHelper::ExtractExtensionFromPathname(const QString& path, QString& extension)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    extension = path.mid(dot + 1);
    return true;
}

QString StringHelper::ExtractBasenameFromPath(const QString& path)
{
    // Taking the file name first keeps dots in folder names out of the search. The last dot cuts:
    // "x.y/a.tar.gz" gives "a.tar".
    const QString file = ExtractFilenameFromPathname(path);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? file : file.left(dot);
}

void StringHelper::EnsureTrailingBS(QString& path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
}

void StringHelper::EnsureNoTrailingBS(QString& path)
{
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
}

QString StringHelper::EnsureLongPath(const QString& path)
{
    if (path.isNull())
        return QString();
    // canonicalFilePath resolves links and is empty for a path that does not exist; such a path
    // comes back as given.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

int StringHelper::ComparePaths(const QString& a, const QString& b)
{
    if (a.isNull() || b.isNull())
        return 0;
    // File names on this system are case-sensitive, so two paths differing in case name different files.
    return QString::compare(QDir::cleanPath(EnsureLongPath(a)), QDir::cleanPath(EnsureLongPath(b)), Qt::CaseSensitive);
}

QString StringHelper::GetLocalPathAsUNCPath(const QString& path)
{
    // Network shares are mounted into the one file tree here: a path is already its universal name.
    return path;
}

bool StringHelper::PurifyPathname(QString& path)
{
    return RemoveCharacters(QStringLiteral(":*?\"<>|"), path) > 0;
}

bool StringHelper::PurifyFilename(QString& name)
{
    // Both removals must run, so their results are stored first. Called inside the ||, the second
    // would be skipped whenever the first had removed something.
    const bool first = PurifyPathname(name);
    const bool second = RemoveCharacters(QStringLiteral("\\/"), name) > 0;
    return first || second;
}

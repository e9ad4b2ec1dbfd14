#include "qorcore/foundation/LibraryEntry.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <csignal>
#include <mutex>

namespace {

std::mutex toolkitLock;
QString toolkitPath;

} // namespace

int SetupQorcore()
{
    // A peer that closes its end must give a socket error, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    return 1;
}

QStringList QorLibrary::ToolkitCandidateFolders(const QString& startingFolder)
{
    const QString base = startingFolder.endsWith(QLatin1Char('/')) ? startingFolder : startingFolder + QLatin1Char('/');
    return { base, base + QStringLiteral("Compression/PKWare/Lib/x64"),
             base + QStringLiteral("../Qorcore/Compression/PKWare/Lib/x64"),
             base + QStringLiteral("Qorcore/Compression/PKWare/Lib/x64") };
}

bool QorLibrary::PreloadToolkit()
{
    // The search works on absolute paths instead of changing the process's current folder, so no other thread
    // ever sees a candidate folder as its current one.
    const QString start = QDir::currentPath();
    QString found;
    for (const QString& folder : ToolkitCandidateFolders(start)) {
        const QFileInfo candidate(QDir(folder), QString::fromLatin1(kToolkitFileName));
        if (candidate.isFile()) {
            found = candidate.absoluteFilePath();
            break;
        }
    }
    std::lock_guard<std::mutex> guard(toolkitLock);
    toolkitPath = found;
    return !found.isEmpty();
}

QString QorLibrary::ToolkitPath()
{
    std::lock_guard<std::mutex> guard(toolkitLock);
    return toolkitPath;
}

namespace {

// The library's entry: runs while the shared library is loaded, after its static objects were built.
struct LibraryEntry
{
    LibraryEntry()
    {
        SetupQorcore();
        QorLibrary::PreloadToolkit();
    }
};

const LibraryEntry libraryEntry;

} // namespace

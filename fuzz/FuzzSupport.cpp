#include "FuzzSupport.h"

#include "platform/Prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace fuzz {

namespace {

// Every box a reader shows is answered with its default button and forgotten: a fuzzing run shows millions.
class SilentPrompts : public QorPrompts
{
public:
    int MessageBox(const QString&, const QString&, unsigned type) override { return Prompt::DefaultAnswer(type); }
    bool ChooseFile(const FileChoice&, QStringList&) override { return false; }
};

QTemporaryDir* g_scratch = nullptr;

} // namespace

void SeedFolder::Add(const QString& name, const QByteArray& bytes) const
{
    QFile file(QDir(m_folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write the seed %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

QString ScratchFolder()
{
    return g_scratch->path();
}

QString ScratchFile(const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(ScratchFolder()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        Fail("cannot write the scratch file");
    return path;
}

QByteArray ReadFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    std::abort();
}

QByteArray NamedZip(const QList<QPair<QString, QByteArray>>& entries)
{
    const QString path = QDir(ScratchFolder()).filePath(QStringLiteral("named.zip"));
    QFile::remove(path);
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        Fail("cannot create a seed archive");
    for (const auto& [name, content] : entries) {
        // libzip copies the bytes when the archive is closed; they live until then in the entries list.
        zip_source_t* source = zip_source_buffer(archive, content.constData(), zip_uint64_t(content.size()), 0);
        if (!source || zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0)
            Fail("cannot add a seed entry");
    }
    if (zip_close(archive) != 0)
        Fail("cannot write a seed archive");
    return ReadFileBytes(path);
}

} // namespace fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The readers log, translate and ask through process-wide services: run them in a Qt application whose
    // settings go to Qt's test location rather than the user's, with the log and the prompts silenced.
    QStandardPaths::setTestModeEnabled(true);
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    static QCoreApplication app(*argc, *argv);
    QorPrompts::Install(std::make_unique<fuzz::SilentPrompts>());
    // The readers that take a path get a file per input: in memory where the system has a memory file system,
    // which makes those targets several times faster than on a disk.
    const QString memory = QStringLiteral("/dev/shm");
    static QTemporaryDir scratch(QFileInfo(memory).isDir() && QFileInfo(memory).isWritable()
                                     ? memory + QStringLiteral("/qor-fuzz-XXXXXX")
                                     : QDir::tempPath() + QStringLiteral("/qor-fuzz-XXXXXX"));
    if (!scratch.isValid()) {
        std::fprintf(stderr, "no scratch folder\n");
        std::exit(1);
    }
    fuzz::g_scratch = &scratch;

    static const char kSeeds[] = "--write-seeds=";
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp((*argv)[i], kSeeds, sizeof kSeeds - 1) != 0)
            continue;
        const QString folder = QString::fromLocal8Bit((*argv)[i] + sizeof kSeeds - 1);
        if (!QDir().mkpath(folder)) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
            std::exit(1);
        }
        WriteSeeds(fuzz::SeedFolder(folder));
        std::exit(0);
    }
    return 0;
}

#include "qorcore/foundation/ZipFile.h"

#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/foundation/QorPkwarePwdListener.h"

#include "platform/CArchive.h"
#include "platform/Prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <set>
#include <vector>
#include <zip.h>

IMPLEMENT_SERIAL(ZipFile, CObject, 0)

namespace {

void ShowError(int code)
{
    const QString text = code == ZIP_ER_NOENT
                             ? QorLang[QStringLiteral("File not found!")]
                             : QorFormat(QorLang[QStringLiteral("An exception occurred: Error code %d")], code);
    QorPrompts::Instance().MessageBox(text, QString(), Prompt::MB_OK);
}

void ShowUnknownError()
{
    QorPrompts::Instance().MessageBox(QStringLiteral("An unknown exception occurred"), QString(), Prompt::MB_OK);
}

int ArchiveError(zip_t* archive)
{
    return zip_error_code_zip(zip_get_error(archive));
}

// Holds one reference of a listener for the length of a call.
struct ListenerRef
{
    ListenerRef() : listener(QorPkwarePwdListener::Create()) {}
    ~ListenerRef() { listener->Release(); }
    ListenerRef(const ListenerRef&) = delete;
    ListenerRef& operator=(const ListenerRef&) = delete;
    QorPkwarePwdListener* listener;
};

// The password the listener gives for a first request, or empty.
QByteArray PasswordFor(const QorPkwarePwdListener& listener)
{
    QByteArray reply;
    if (listener.OnPasswordRequest(nullptr, 0, 1u, 0u, 0u, reply) != QorPkwarePwdListener::kAnswered)
        return QByteArray();
    return reply;
}

// The files an entry names: every file matching its pattern when it holds a wildcard, else the entry itself.
QStringList Expand(const QString& entry)
{
    if (!entry.contains(QLatin1Char('*')) && !entry.contains(QLatin1Char('?')))
        return { entry };
    const QFileInfo info(entry);
    const QDir folder = info.dir();
    QStringList files;
    for (const QString& name : folder.entryList({ info.fileName() }, QDir::Files, QDir::Name))
        files.append(folder.filePath(name));
    return files;
}

// Where an entry goes inside the folder, or empty when its name would leave the folder.
QString SafeTarget(const QString& folder, QString name)
{
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || (name.size() > 1 && name[1] == QLatin1Char(':')))
        return QString();
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    const QString target = QDir::cleanPath(root + QLatin1Char('/') + name);
    if (!target.startsWith(root + QLatin1Char('/')))
        return QString();
    return target;
}

// One entry of an archive being extracted: its path inside the destination, and whether it names a folder.
struct Entry
{
    QString relative;
    bool folder;
};

bool IsFolder(const QString& path)
{
    return QFileInfo(path).isDir();
}

bool ExistsAsNonFolder(const QString& path)
{
    const QFileInfo info(path);
    return (info.exists() || info.isSymLink()) && !info.isDir();
}

// Whether the entries can take their places in the destination: no file would have to replace a folder, and no
// folder (named, or holding an entry) stands where a file is. Checked before anything is written, so that the
// moves at the end cannot fail on what is already there.
bool FitsInto(const QString& root, const std::vector<Entry>& entries)
{
    if (ExistsAsNonFolder(root))
        return false;
    for (const Entry& entry : entries) {
        const QString target = root + QLatin1Char('/') + entry.relative;
        if (entry.folder ? ExistsAsNonFolder(target) : IsFolder(target))
            return false;
        for (QString folder = QFileInfo(target).path(); folder.size() > root.size(); folder = QFileInfo(folder).path())
            if (ExistsAsNonFolder(folder))
                return false;
    }
    return true;
}

// Reads one entry whole into the staging folder; 0, or the zip error code that ends the extraction.
int ExtractEntry(zip_t* archive, zip_uint64_t index, const Entry& entry, const QString& staging)
{
    const QString target = staging + QLatin1Char('/') + entry.relative;
    if (entry.folder)
        return QDir().mkpath(target) ? 0 : ZIP_ER_WRITE;
    if (!QDir().mkpath(QFileInfo(target).path()))
        return ZIP_ER_WRITE;
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file)
        return ArchiveError(archive);
    QFile out(target);
    bool ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    char block[32768];
    zip_int64_t got = 0;
    while (ok && (got = zip_fread(file, block, sizeof block)) > 0)
        ok = out.write(block, got) == got;
    const int readError = got < 0 ? zip_error_code_zip(zip_file_get_error(file)) : 0;
    zip_fclose(file);
    ok = ok && out.flush();
    out.close();
    if (readError != 0)
        return readError;
    return ok && out.error() == QFileDevice::NoError ? 0 : ZIP_ER_WRITE;
}

// Moves the staged entries to their places, replacing files of the same name; folders already there are kept.
bool MoveIntoPlace(const QString& staging, const QString& root, const std::vector<Entry>& entries)
{
    std::set<QString> moved;
    for (const Entry& entry : entries) {
        const QString target = root + QLatin1Char('/') + entry.relative;
        if (entry.folder) {
            if (!QDir().mkpath(target))
                return false;
            continue;
        }
        if (!moved.insert(entry.relative).second)
            continue;   // a name the archive holds twice: its last copy was moved already
        if (!QDir().mkpath(QFileInfo(target).path()))
            return false;
        const QByteArray from = QFile::encodeName(staging + QLatin1Char('/') + entry.relative);
        if (::rename(from.constData(), QFile::encodeName(target).constData()) != 0)
            return false;
    }
    return true;
}

} // namespace

void ZipFile::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << BYTE(0);
    } else {
        BYTE version = 0;
        ar >> version;
    }
}

int ZipFile::AddFiles(const CStringArray& files, int flag, const QString& password)
{
    QStringList list;
    for (const QString& f : files.values())
        list.append(f);
    return AddFiles(list, flag, password);
}

int ZipFile::AddFiles(const QStringList& files, int /*flag*/, const QString& password)
{
    ListenerRef ref;
    if (!password.isEmpty())
        ref.listener->SetPassword(password.toUtf8());
    const QByteArray secret = PasswordFor(*ref.listener);
    const zip_uint16_t method =
        zip_encryption_method_supported(ZIP_EM_AES_256, 1) ? ZIP_EM_AES_256 : ZIP_EM_TRAD_PKWARE;

    try {
        int error = 0;
        zip_t* archive = zip_open(QFile::encodeName(m_path).constData(), ZIP_CREATE, &error);
        if (!archive) {
            ShowError(error);
            return 0;
        }
        for (const QString& entry : files) {
            for (const QString& file : Expand(entry)) {
                const QFileInfo info(file);
                if (!info.isFile()) {
                    zip_discard(archive);
                    ShowError(ZIP_ER_NOENT);
                    return 0;
                }
                zip_source_t* source = zip_source_file(archive, QFile::encodeName(file).constData(), 0, -1);
                const zip_int64_t index =
                    source ? zip_file_add(archive, info.fileName().toUtf8().constData(), source,
                                          ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8)
                           : -1;
                if (index < 0) {
                    if (source)
                        zip_source_free(source);
                    const int code = ArchiveError(archive);
                    zip_discard(archive);
                    ShowError(code);
                    return 0;
                }
                zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 9);
                if (!secret.isEmpty() &&
                    zip_file_set_encryption(archive, zip_uint64_t(index), method, secret.constData()) != 0) {
                    const int code = ArchiveError(archive);
                    zip_discard(archive);
                    ShowError(code);
                    return 0;
                }
            }
        }
        if (zip_close(archive) != 0) {
            const int code = ArchiveError(archive);
            zip_discard(archive);
            ShowError(code);
            return 0;
        }
    } catch (...) {
        ShowUnknownError();
        return 0;
    }
    return 1;
}

int ZipFile::ExtractFiles(const QString& destinationFolder, int /*flag*/, const QString& password)
{
    ListenerRef ref;
    if (!password.isEmpty())
        ref.listener->SetPassword(password.toUtf8());
    const QByteArray secret = PasswordFor(*ref.listener);

    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(m_path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return 0;   // not an archive: no message
    std::unique_ptr<zip_t, void (*)(zip_t*)> guard(archive, [](zip_t* a) { zip_discard(a); });
    if (!secret.isEmpty())
        zip_set_default_password(archive, secret.constData());

    try {
        // Every name is checked before anything is written, so a hostile archive leaves nothing behind.
        const QString root = QDir::cleanPath(QDir(destinationFolder).absolutePath());
        const zip_int64_t count = zip_get_num_entries(archive, 0);
        std::vector<Entry> entries;
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* raw = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
            const QString name = raw ? QString::fromUtf8(raw) : QString();
            const QString target = SafeTarget(root, name);
            if (target.isEmpty()) {
                QorPrompts::Instance().MessageBox(
                    QorFormat(QorLang[QStringLiteral("The archive entry \"%s\" lies outside the destination folder.")],
                              name),
                    QString(), Prompt::MB_OK);
                return 0;
            }
            entries.push_back(Entry{ target.mid(root.size() + 1), name.endsWith(QLatin1Char('/')) });
        }
        if (!FitsInto(root, entries)) {
            ShowError(ZIP_ER_EXISTS);
            return 0;
        }

        // The entries are written into a private folder beside the destination (beside the first of its folders
        // that exists) and moved into place only once every one of them was read whole: a damaged entry, a wrong
        // password or a full disk leaves the destination as it was, and makes none of its folders. The staging
        // folder is on the destination's file system, so each move is a rename.
        QString besides = QFileInfo(root).path();
        while (!QFileInfo(besides).isDir() && besides != QFileInfo(besides).path())
            besides = QFileInfo(besides).path();
        QTemporaryDir staging(besides + QStringLiteral("/.") + QFileInfo(root).fileName() +
                              QStringLiteral("-extract-XXXXXX"));
        if (!staging.isValid()) {
            ShowError(ZIP_ER_WRITE);
            return 0;
        }
        for (zip_int64_t i = 0; i < count; ++i) {
            const int code = ExtractEntry(archive, zip_uint64_t(i), entries[size_t(i)], staging.path());
            if (code != 0) {
                ShowError(code);
                return 0;
            }
        }
        if (!MoveIntoPlace(staging.path(), root, entries)) {
            ShowError(ZIP_ER_WRITE);
            return 0;
        }
    } catch (...) {
        ShowUnknownError();
        return 0;
    }
    return 1;
}

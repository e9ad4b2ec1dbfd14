#include "qorcore/foundation/ZipFile.h"

#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/foundation/QorPkwarePwdListener.h"

#include "platform/CArchive.h"
#include "platform/Prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <memory>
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
        const zip_int64_t count = zip_get_num_entries(archive, 0);
        std::vector<QString> targets;
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* raw = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
            const QString name = raw ? QString::fromUtf8(raw) : QString();
            const QString target = SafeTarget(destinationFolder, name);
            if (target.isEmpty()) {
                QorPrompts::Instance().MessageBox(
                    QorFormat(QorLang[QStringLiteral("The archive entry \"%s\" lies outside the destination folder.")],
                              name),
                    QString(), Prompt::MB_OK);
                return 0;
            }
            targets.push_back(name.endsWith(QLatin1Char('/')) ? target + QLatin1Char('/') : target);
        }

        for (zip_int64_t i = 0; i < count; ++i) {
            const QString& target = targets[size_t(i)];
            if (target.endsWith(QLatin1Char('/'))) {
                QDir().mkpath(target);
                continue;
            }
            QDir().mkpath(QFileInfo(target).absolutePath());
            zip_file_t* entry = zip_fopen_index(archive, zip_uint64_t(i), 0);
            if (!entry) {
                ShowError(ArchiveError(archive));
                return 0;
            }
            QSaveFile out(target);
            bool ok = out.open(QIODevice::WriteOnly);
            char block[32768];
            zip_int64_t got = 0;
            while (ok && (got = zip_fread(entry, block, sizeof block)) > 0)
                ok = out.write(block, got) == got;
            const int entryError = got < 0 ? zip_error_code_zip(zip_file_get_error(entry)) : 0;
            zip_fclose(entry);
            if (!ok || entryError != 0) {
                out.cancelWriting();
                ShowError(entryError != 0 ? entryError : ZIP_ER_WRITE);
                return 0;
            }
            if (!out.commit()) {
                ShowError(ZIP_ER_WRITE);
                return 0;
            }
        }
    } catch (...) {
        ShowUnknownError();
        return 0;
    }
    return 1;
}

/*
 * Reads the state of a Linux machine from /proc, uname and the package database, and starts
 * programs, registers file types and keeps the default printer. The launcher carries most of the
 * outside work: the version control calls run their tools through it and wait for them to end.
 * Registering a file type writes registry keys first and then tells the desktop the same facts.
 * The tool names and the printer options path are shared by the whole process; each group has its
 * own mutex, held just long enough to copy or set the values.
 */
#include "qorcore/foundation/SystemInfo.h"

#include "qorcore/foundation/DesktopFileTypes.h"
#include "qorcore/foundation/FreeHelpers.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/SystemHelpers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <mutex>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>

// ---- sizes and the snapshot ----

QString FormatNumBytes(std::uint64_t bytes)
{
    // Units are powers of 1024. The kB and MB forms add half a unit before the integer division
    // and so round to nearest: 1536 bytes give (1536 + 512) / 1024 = 2, "2 kB". Just below a limit
    // this shows the full count, so 1048575 bytes are "1024 kB".
    constexpr std::uint64_t kKilo = 1024, kMega = kKilo * 1024, kGiga = kMega * 1024;
    if (bytes < kKilo)
        return QorFormat(QStringLiteral("%d bytes"), qint64(bytes));
    if (bytes < kMega)
        return QorFormat(QStringLiteral("%d kB"), qint64((bytes + kKilo / 2) / kKilo));
    if (bytes >= kGiga)
        return QorFormat(QStringLiteral("%.1f GB"), double(bytes) / double(kGiga));
    return QorFormat(QStringLiteral("%d MB"), qint64((bytes + kMega / 2) / kMega));
}

QString ArchitectureName(const QString& machine)
{
    if (machine == QLatin1String("x86_64") || machine == QLatin1String("amd64"))
        return QStringLiteral("x64 (AMD or Intel)");
    // The anchors make the whole name match: i386 to i686 count, longer names do not.
    if (QRegularExpression(QStringLiteral("^i[3-6]86$")).match(machine).hasMatch())
        return QStringLiteral("x86");
    if (machine == QLatin1String("ia64"))
        return QStringLiteral("Intel Itanium-based");
    // An empty machine name is told apart from one that is present but matches none of the above.
    if (machine.isEmpty())
        return QStringLiteral("Unknown architecture");
    return QStringLiteral("UNKNOWN");
}

namespace {

// "Name: value kB" lines of /proc/meminfo and /proc/self/status, in bytes; false when the field is missing.
bool ReadKilobytes(const QByteArray& table, const char* field, std::uint64_t& bytes)
{
    // The colon belongs to the prefix, so a field is not confused with a longer one that begins
    // the same way.
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : table.split('\n')) {
        if (!line.startsWith(prefix))
            continue;
        bool ok = false;
        // "MemTotal:   16384 kB" leaves "16384 kB" after simplified(), and the first word times
        // 1024 gives 16777216 bytes. Text that is not a number makes ok false, and the caller sees
        // the field as missing.
        const qulonglong kilo = line.mid(prefix.size()).simplified().split(' ').value(0).toULongLong(&ok);
        bytes = kilo * 1024;
        return ok;
    }
    return false;
}

bool ReadFile(const QString& path, QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Kernel tables report no size; read what they give, with a bound of our own.
    content = file.read(1 << 20);
    // An empty file counts as a failure, so callers can parse the content without a check of their
    // own.
    return !content.isEmpty();
}

int CountEntries(const QString& folder, bool numericOnly)
{
    int count = 0;
    // QDir::System is needed for /proc/self/fd: descriptors of pipes and sockets are links without
    // a real target, which the listing would otherwise leave out.
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        // Starts as true so that every entry counts when numericOnly is off. With it on, just the
        // names that are whole numbers count, which in /proc are the process folders.
        bool numeric = true;
        if (numericOnly)
            name.toUInt(&numeric);
        count += numeric ? 1 : 0;
    }
    return count;
}

QString OperatingSystemName()
{
    QByteArray release;
    QString name;
    // The value may stand in quotes, which are removed: PRETTY_NAME="Some Linux 12" gives Some
    // Linux 12. A missing file or field ends as "UNKNOWN".
    if (ReadFile(QStringLiteral("/etc/os-release"), release))
        for (const QByteArray& line : release.split('\n'))
            if (line.startsWith("PRETTY_NAME="))
                name = QString::fromUtf8(line.mid(12)).remove(QLatin1Char('"')).trimmed();
    if (name.isEmpty())
        name = QStringLiteral("UNKNOWN");
    // The width comes from the pointer size of this program.
    return name + (sizeof(void*) == 8 ? QStringLiteral(", 64-bit") : QStringLiteral(", 32-bit"));
}

} // namespace

bool ReadSystemSnapshot(SystemSnapshot& snapshot)
{
    QByteArray meminfo, status, loadavg, fileNr;
    utsname names{};
    if (!ReadFile(QStringLiteral("/proc/meminfo"), meminfo) || !ReadFile(QStringLiteral("/proc/self/status"), status)
        || !ReadFile(QStringLiteral("/proc/loadavg"), loadavg)
        || !ReadFile(QStringLiteral("/proc/sys/fs/file-nr"), fileNr) || uname(&names) != 0)
        return false;
    // Everything is gathered in a local copy and handed over at the end, so a failed read leaves
    // the caller's snapshot as it was.
    SystemSnapshot s;
    if (!ReadKilobytes(meminfo, "MemTotal", s.physicalTotal)
        || !ReadKilobytes(meminfo, "MemAvailable", s.physicalAvailable) || !ReadKilobytes(status, "VmRSS", s.workingSet)
        || s.physicalTotal == 0)
        return false;
    // The values are unsigned; without the comparison, an available amount above the total would
    // wrap to a huge number.
    s.physicalUsed = s.physicalTotal > s.physicalAvailable ? s.physicalTotal - s.physicalAvailable : 0;
    // Half the total is added to round to the nearest percent: 5 used of 8 gives (500 + 4) / 8 =
    // 63. The zero check on physicalTotal above must stay ahead of both divisions.
    s.memoryLoad = int((s.physicalUsed * 100 + s.physicalTotal / 2) / s.physicalTotal);
    s.appMemoryPercent = int((s.workingSet * 100 + s.physicalTotal / 2) / s.physicalTotal);
    // The fourth field of the load line is "running/total" scheduling entities: the system's threads.
    s.threads = loadavg.split(' ').value(3).split('/').value(1).toInt();
    // The first number in file-nr is the count of file handles allocated in the whole system;
    // appHandles below counts those of this process.
    s.handles = fileNr.simplified().split(' ').value(0).toInt();
    s.processes = CountEntries(QStringLiteral("/proc"), true);
    s.appHandles = CountEntries(QStringLiteral("/proc/self/fd"), false);

    s.operatingSystem = OperatingSystemName();
    int major = 0, minor = 0, build = 0;
    // "6.1.0-13-amd64" splits into 6, 1, 0, 13 and amd64, and the first three give "6.1 (build
    // 0)". A part that is missing or not a number becomes 0.
    const QStringList parts = QString::fromLatin1(names.release).split(QRegularExpression(QStringLiteral("[.-]")));
    major = parts.value(0).toInt();
    minor = parts.value(1).toInt();
    build = parts.value(2).toInt();
    s.osVersion =
        QorFormat(QStringLiteral("%d.%d (build %d) %s"), major, minor, build, QString::fromLatin1(names.version));
    // sysconf returns -1 when it cannot tell, so at least one processor is reported.
    s.processor = QorFormat(QStringLiteral("%s, %d processors"), ArchitectureName(QString::fromLatin1(names.machine)),
                            int(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN))));
    snapshot = s;
    return true;
}

// ---- installed software ----

InstalledSoftware::InstalledSoftware(const QString& statusFile) : m_statusFile(statusFile)
{
    // The result is not kept here: with an unreadable status file the object simply starts with
    // empty lists.
    BuildList();
}

bool InstalledSoftware::BuildList()
{
    // Both lists are emptied before the file is opened. ParseStatus appends, so a second call
    // would otherwise double the entries, and a failed one would keep old ones.
    m_names.RemoveAll();
    m_folders.RemoveAll();
    QFile file(m_statusFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    ParseStatus(file.readAll(), m_names, m_folders);
    return true;
}

void InstalledSoftware::ParseStatus(const QByteArray& text, CStringArray& names, CStringArray& folders)
{
    // Stanzas of "Field: value" lines separated by blank lines; continuation lines start with a blank. Only packages
    // whose status ends in "installed" count; the package database records no install folder.
    QByteArray package;
    bool installed = false;
    // Closes one stanza and resets the state for the next. Each name gets an empty folder beside
    // it, so both arrays keep the same length and index. Several blank lines in a row do no harm,
    // as package is empty by then.
    auto finish = [&] {
        if (!package.isEmpty() && installed) {
            names.Add(QString::fromUtf8(package));
            folders.Add(QString());
        }
        package.clear();
        installed = false;
    };
    qsizetype start = 0;
    // The <= gives the end of the text one last round, which also handles empty text. A last line
    // without '\n' ends at text.size(), and start then moves past it and stops the loop.
    while (start <= text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QByteArray line = text.mid(start, end - start);
        start = end + 1;
        if (line.trimmed().isEmpty()) {
            finish();
            continue;
        }
        if (line.startsWith(' ') || line.startsWith('\t'))
            continue;
        // A status has three words, as in "install ok installed", and the third decides.
        // "deinstall ok config-files" therefore leaves the package out.
        if (line.startsWith("Package:"))
            package = line.mid(8).trimmed();
        else if (line.startsWith("Status:"))
            installed = line.mid(7).simplified().split(' ').value(2) == "installed";
    }
    // The last stanza need not be followed by a blank line, so it is closed here.
    finish();
}

// ---- launching ----

namespace {

// $NAME and ${NAME} from the environment; an unknown name expands to nothing, as a shell would, but nothing else of
// a shell's syntax is read.
QString ExpandVariables(const QString& text)
{
    // Group 1 holds a name in braces, group 2 a bare one. A name cannot start with a digit, so
    // "$5" stays as it is.
    static const QRegularExpression variable(
        QStringLiteral("\\$(?:\\{([A-Za-z_][A-Za-z0-9_]*)\\}|([A-Za-z_][A-Za-z0-9_]*))"));
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString result;
    qsizetype last = 0;
    auto it = variable.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        // Copies the plain text between the previous variable and this one; the tail after the
        // last variable is added on return. With A=x, "$A/b${A}c" becomes "x/bxc".
        result += text.mid(last, match.capturedStart() - last);
        const QString name = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
        result += environment.value(name);
        last = match.capturedEnd();
    }
    return result + text.mid(last);
}

// Returned by GetExitCode while the program runs. Exit codes here go no higher than 255, so a
// finished program cannot be mistaken for a running one.
constexpr unsigned long kStillActive = 259;

} // namespace

CAppLauncher::CAppLauncher(int killOnDestruction) : m_killOnDestruction(killOnDestruction) {}

// A copy shares the same QProcess through the shared pointer and takes over the kill setting too.
// Destroying either one with that setting on ends the program for both.
CAppLauncher::CAppLauncher(const CAppLauncher& other) = default;
CAppLauncher& CAppLauncher::operator=(const CAppLauncher& other) = default;

CAppLauncher::~CAppLauncher()
{
    // This can reach just a program still held in m_process; detached ones are never stored there
    // and live on.
    if (m_killOnDestruction)
        Kill(0);
}

int CAppLauncher::Launch(const QString& file, const QStringList& arguments, const QString& folder,
                         unsigned short showCommand, AppLaunchMode mode, int pumpMessages)
{
    Q_UNUSED(showCommand);
    if (file.isEmpty())
        return 0;
    // Lets go of an earlier program. If this was the last pointer to it, the QProcess destructor
    // kills it; a Launch still waiting further up the stack holds a pointer of its own.
    m_process.reset();
    const QString path = ExpandVariables(file);
    const QFileInfo info(path);
    QString program = path;
    QStringList programArguments = arguments;
    // Three cases follow: a missing path is tried as a bare program name, a file that is not
    // executable or a folder goes to the desktop's opener, and an executable is run directly.
    if (!info.exists()) {
        // A bare program name is looked up on the search path, as the desktop's launcher would.
        if (path.contains(QLatin1Char('/')))
            return 0;
        program = QStandardPaths::findExecutable(path);
        if (program.isEmpty())
            return 0;
    } else if (!info.isExecutable() || info.isDir()) {
        // A document: its associated program opens it.
        program = SystemProgramPath(SystemProgram::DesktopOpener);
        if (program.isEmpty())
            return 0;
        // The caller's arguments are replaced by the document. Its path is made absolute because
        // the opener may start in another folder, where a relative path would point elsewhere.
        programArguments = QStringList{ info.absoluteFilePath() };
    }

    // Without waiting, the program is detached and m_process stays empty, so IsRunning,
    // GetExitCode and Kill do not see it.
    if (mode != WaitForExit)
        return QProcess::startDetached(program, programArguments, folder) ? 1 : 0;

    auto process = std::make_shared<QProcess>();
    process->setProgram(program);
    process->setArguments(programArguments);
    if (!folder.isEmpty())
        process->setWorkingDirectory(folder);
    // A program that reads its input gets end of file at once instead of leaving the wait without
    // end.
    process->setStandardInputFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted(-1))
        return 0;
    // Stored after a successful start and before the wait, so that code run from the message loop
    // can query or kill the program.
    m_process = process;
    if (!pumpMessages) {
        process->waitForFinished(-1);
    } else {
        // The user interface stays alive meanwhile; it may kill the program, which forgets it here.
        while (m_process == process && !process->waitForFinished(100)) {
            // waitForFinished also returns false when the process has already ended. Without this
            // test the loop would then keep turning for ever.
            if (process->state() == QProcess::NotRunning)
                break;
            ProcessWaitingMessages();
        }
    }
    // Code run from the message loop may have killed the program or launched another through this
    // object; a newer process must not be dropped here.
    if (m_process == process)
        m_process.reset();
    // 1 means that the program was started and waited for, whatever its exit code.
    return 1;
}

int CAppLauncher::IsRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning ? 1 : 0;
}

int CAppLauncher::GetExitCode(unsigned long& code) const
{
    // code is set in every case: 0 together with a result of 0 when no process is held, otherwise
    // the still-active value or the real exit code.
    code = 0;
    if (!m_process)
        return 0;
    code =
        m_process->state() != QProcess::NotRunning ? kStillActive : static_cast<unsigned long>(m_process->exitCode());
    return 1;
}

void CAppLauncher::Kill(unsigned exitCode)
{
    // A killed program has no exit code of its own choosing; the caller's is not passed on.
    Q_UNUSED(exitCode);
    if (!m_process)
        return;
    // The member is emptied before the kill. A pumped Launch then sees that m_process is no longer
    // its own and ends its loop, and a second Kill returns at once. The local pointer keeps the
    // object alive until the wait is over.
    std::shared_ptr<QProcess> process = std::move(m_process);
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(-1);
    }
}

// ---- version control ----

namespace {

std::mutex g_toolsLock;
QString g_checkOut;
QString g_checkIn;

QString Tool(const QString& set, const char* name)
{
    // The default is a bare name, which Launch looks up on the search path unless a file of that
    // name exists in the current folder.
    return set.isEmpty() ? QString::fromLatin1(name) : set;
}

bool CanWrite(const QString& path)
{
    QFile file(path);
    // Opening for writing without truncating, and without creating a file that is not there.
    return file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly);
}

} // namespace

void VersionControl::SetPrograms(const QString& checkOut, const QString& checkIn)
{
    // One lock covers both names, so a reader never meets half of a change. An empty name brings
    // back the default tool.
    std::lock_guard<std::mutex> guard(g_toolsLock);
    g_checkOut = checkOut;
    g_checkIn = checkIn;
}

int VersionControl::CheckOut(const QString& path)
{
    QString program;
    {
        // The name is copied and the lock released before the tool runs, so a slow check-out does
        // not block SetPrograms.
        std::lock_guard<std::mutex> guard(g_toolsLock);
        program = Tool(g_checkOut, "checkout");
    }
    // The ten seconds are tested between rounds. A tool that has started is waited for without
    // limit, so the call can take longer.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        // A file that is already writable needs no tool, and success is reported at once.
        if (CanWrite(path))
            return 1;
        CAppLauncher launcher;
        // The result is not used: whether the file can be written afterwards decides.
        launcher.Launch(program, { path }, {}, 0, CAppLauncher::WaitForExit, 0);
        if (CanWrite(path))
            return 1;
        QThread::msleep(500);
    }
    return 0;
}

int VersionControl::CheckIn(const QString& path, const QString& comment)
{
    QString program;
    {
        std::lock_guard<std::mutex> guard(g_toolsLock);
        program = Tool(g_checkIn, "checkin");
    }
    CAppLauncher launcher;
    // The comment travels with its "-c:" as one argument, so blanks and quotes in it cannot split
    // it. The result is that of Launch: 1 when the tool was started and waited for.
    return launcher.Launch(program, { QStringLiteral("-c:") + comment, path }, {}, 0, CAppLauncher::WaitForExit, 0);
}

// ---- file types ----

IMPLEMENT_DYNCREATE(CGCFileTypeAccess, CObject)

void CGCFileTypeAccess::ClearAllData()
{
    *this = CGCFileTypeAccess();
}

int CGCFileTypeAccess::SetRegistryValue(HKEY root, const QString& subKey, const QString& valueName,
                                        const QString& value)
{
    // An empty key would mean the root itself, so it is refused, with errno telling the reason.
    if (subKey.isEmpty()) {
        errno = EINVAL;
        return 0;
    }
    return SystemRegistry::Write(root, subKey, valueName, value) == SystemRegistry::kSuccess ? 1 : 0;
}

int CGCFileTypeAccess::RegSetAllInfo()
{
    // Every step runs even when an earlier one failed, so as much as possible is registered.
    int ok = RegSetExtension();
    // &= evaluates its right side each time and keeps a 0 once it is there; && would skip the
    // later steps.
    ok &= RegSetDocumentType();
    ok &= RegSetCLSID();
    ok &= RegSetShellInfo();
    return ok;
}

int CGCFileTypeAccess::RegSetExtension()
{
    // Nothing to register counts as success, so an unset extension does not spoil the result of
    // RegSetAllInfo.
    if (m_extension.isEmpty())
        return 1;
    // The extension is kept without its dot: "abc" gives the key ".abc". The key's default value
    // names the document class, which RegSetDocumentType describes under a key of its own.
    const QString key = QLatin1Char('.') + m_extension;
    int ok = SetRegistryValue(HKEY_CLASSES_ROOT, key, QString(), m_documentClassName);
    if (!m_shellOpenCommand.isEmpty())
        ok &= SetRegistryValue(HKEY_CLASSES_ROOT, key + QStringLiteral("\\shell\\open\\command"), QString(),
                               m_shellOpenCommand);
    // The desktop learns the type from its file name pattern; what goes wrong there is logged, not returned.
    DesktopFileTypes().RegisterType(DesktopFileTypes::MimeTypeFor(m_contentType, m_extension), m_extension,
                                    m_documentDescription);
    return ok;
}

int CGCFileTypeAccess::RegSetDocumentType()
{
    if (m_documentClassName.isEmpty())
        return 1;
    int ok = SetRegistryValue(HKEY_CLASSES_ROOT, m_documentClassName, QString(), m_documentDescription);
    if (!m_documentDefaultIcon.isEmpty())
        ok &= SetRegistryValue(HKEY_CLASSES_ROOT, m_documentClassName + QStringLiteral("\\DefaultIcon"), QString(),
                               m_documentDefaultIcon);
    if (!m_documentShellOpenCommand.isEmpty())
        ok &= SetRegistryValue(HKEY_CLASSES_ROOT, m_documentClassName + QStringLiteral("\\shell\\open\\command"),
                               QString(), m_documentShellOpenCommand);
    // The desktop's opener of the type, when the type and a command are known; problems are logged, not returned.
    const QString mimeType = DesktopFileTypes::MimeTypeFor(m_contentType, m_extension);
    // The command set for the extension wins over the one set for the document class.
    const QString command = m_shellOpenCommand.isEmpty() ? m_documentShellOpenCommand : m_shellOpenCommand;
    if (!mimeType.isEmpty() && !command.isEmpty())
        DesktopFileTypes().RegisterOpener(mimeType, command, m_documentDefaultIcon);
    return ok;
}

int CGCFileTypeAccess::RegSetCLSID()
{
    return 1;
}

int CGCFileTypeAccess::RegSetShellInfo()
{
    return 1;
}

int CGCFileTypeAccess::AddFileTypeAssociation(const QString& extension, const QString& className)
{
    const QString program = QCoreApplication::applicationFilePath();
    // Both paths are quoted because they may hold blanks. "%1" is the placeholder for the
    // document, and GotoURL cuts a registered command at that point.
    const QString command = QLatin1Char('"') + program + QStringLiteral("\" \"%1\"");
    CGCFileTypeAccess access;
    access.SetExtension(extension);
    access.SetShellOpenCommand(command);
    access.SetDocumentShellOpenCommand(command);
    access.SetDocumentClassName(className);
    access.SetDocumentDefaultIcon(program + QStringLiteral(",0"));
    return access.RegSetAllInfo();
}

// ---- printers ----

namespace {

std::mutex g_printerLock;
QString g_printerOptions;

QString PrinterOptionsFile()
{
    std::lock_guard<std::mutex> guard(g_printerLock);
    // An empty setting stands for the file in the user's home folder. The text is returned by
    // value, so it stays valid after the lock is released.
    return g_printerOptions.isEmpty() ? QDir::homePath() + QStringLiteral("/.cups/lpoptions") : g_printerOptions;
}

// The printer named by a "Default <name> [options]" line; the name ends at the first blank or '/' (an instance).
QString DefaultFromOptions(const QByteArray& options)
{
    for (const QByteArray& line : options.split('\n')) {
        const QByteArray simple = line.simplified();
        if (!simple.startsWith("Default "))
            continue;
        // The first "Default" line decides: "Default office/draft sides=one" gives "office/draft"
        // and then "office".
        QByteArray name = simple.mid(8).split(' ').value(0);
        return QString::fromUtf8(name.split('/').value(0));
    }
    return {};
}

} // namespace

void SetPrinterOptionsFile(const QString& path)
{
    std::lock_guard<std::mutex> guard(g_printerLock);
    g_printerOptions = path;
}

int DPGetDefaultPrinter(QString& name, unsigned long* size)
{
    if (!size)
        return 0;
    // The PRINTER variable takes precedence, and the options file is read just when it is unset or
    // empty.
    QString found = qEnvironmentVariable("PRINTER");
    if (found.isEmpty()) {
        QFile file(PrinterOptionsFile());
        if (file.open(QIODevice::ReadOnly))
            found = DefaultFromOptions(file.read(1 << 20));
    }
    if (found.isEmpty()) {
        *size = 0;
        return 0;
    }
    // size counts characters including the terminating zero, so "office" needs 7. With *size at 5
    // the result is 0, *size becomes 7 and name is untouched; the caller can then ask again with
    // enough room.
    const unsigned long needed = static_cast<unsigned long>(found.size()) + 1;
    // The comparison must come before *size is overwritten with the needed length.
    const bool fits = needed <= *size;
    *size = needed;
    if (!fits)
        return 0;
    name = found;
    return 1;
}

int DPSetDefaultPrinter(const QString& name)
{
    // A printer name with blanks or line breaks would corrupt the options file.
    if (name.isEmpty() || name.contains(QRegularExpression(QStringLiteral("[\\s/#]"))))
        return 0;
    const QString path = PrinterOptionsFile();
    QByteArray kept;
    {
        // The inner block closes the file before WriteFileWhole writes to the same path. A file
        // that cannot be opened counts as empty.
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            kept = file.read(1 << 20);
    }
    // The options of the old default stay with it as a plain destination entry; the new default takes its own.
    const QByteArray printer = name.toUtf8();
    // Used as it stands when the printer has no entry yet; the loop replaces it with one that
    // carries the printer's options.
    QByteArray entry = "Default " + printer;
    QByteArray updated;
    for (const QByteArray& line : kept.split('\n')) {
        const QByteArray simple = line.simplified();
        if (simple.isEmpty())
            continue;
        const bool isDefault = simple.startsWith("Default ");
        const QByteArray rest = simple.mid(simple.indexOf(' ') + 1);
        // With "Default a x=1" and "Dest b y=2", choosing b turns the first line into "Dest a x=1"
        // and takes the second as the entry, giving "Default b y=2" followed by "Dest a x=1". The
        // matching line is skipped so that the printer is not listed twice.
        if ((isDefault || simple.startsWith("Dest ")) && rest.split(' ').value(0) == printer) {
            entry = "Default " + rest;
            continue;
        }
        updated += isDefault ? "Dest " + rest + '\n' : line + '\n';
    }
    updated = entry + '\n' + updated;
    QString error;
    return WriteFileWhole(path, updated, error) ? 1 : 0;
}

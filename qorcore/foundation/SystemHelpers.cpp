#include "qorcore/foundation/SystemHelpers.h"

#include "platform/Prompts.h"
#include "qorcore/foundation/FreeHelpers.h"
#include "qorcore/foundation/QorFormat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <mutex>
#include <unistd.h>

namespace {

// What the callers of the key reads make room for, in characters, the terminating zero not counted.
constexpr int kRegistryStringChars = 260 / 2 - 1;
constexpr int kRegKeyChars = 129;
constexpr int kMaxProcesses = 4096;
constexpr int kMaxBaseName = 259;

std::mutex g_programsLock;
QString g_programs[3];

QString DefaultProgram(SystemProgram which)
{
    switch (which) {
    case SystemProgram::DesktopOpener: return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    case SystemProgram::Ping: {
        // ping often lives in a folder that is only on the administrator's search path.
        const QString found = QStandardPaths::findExecutable(QStringLiteral("ping"));
        return found.isEmpty() ? QStandardPaths::findExecutable(
                   QStringLiteral("ping"), { QStringLiteral("/usr/bin"), QStringLiteral("/bin"),
                                             QStringLiteral("/usr/sbin"), QStringLiteral("/sbin") })
                               : found;
    }
    case SystemProgram::RuntimeHost: return QStandardPaths::findExecutable(QStringLiteral("dotnet"));
    }
    return {};
}

// Host names and numeric addresses (IPv4, IPv6 with a zone) only: nothing that a program could read as an option.
bool IsPlainHost(const QString& host)
{
    if (host.isEmpty() || host.size() > 253 || host.startsWith(QLatin1Char('-')))
        return false;
    for (const QChar c : host) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'.'
                        || u == u'-' || u == u':' || u == u'_' || u == u'%';
        if (!ok)
            return false;
    }
    return true;
}

// A version of four parts keeps its first three.
QString CutBeforeThirdPoint(const QString& version)
{
    qsizetype at = -1;
    for (int i = 0; i < 3; ++i) {
        at = version.indexOf(QLatin1Char('.'), at + 1);
        if (at < 0)
            return version;
    }
    return version.left(at);
}

} // namespace

void SetSystemProgram(SystemProgram which, const QString& path)
{
    std::lock_guard<std::mutex> guard(g_programsLock);
    g_programs[static_cast<int>(which)] = path;
}

QString SystemProgramPath(SystemProgram which)
{
    {
        std::lock_guard<std::mutex> guard(g_programsLock);
        const QString& set = g_programs[static_cast<int>(which)];
        if (!set.isEmpty())
            return set;
    }
    return DefaultProgram(which);
}

// ---- key reads ----

bool GetRegistryString(const QString& subKey, const QString& valueName, QString& value)
{
    QString read;
    if (SystemRegistry::Read(HKEY_CURRENT_USER, subKey, valueName, read) != SystemRegistry::kSuccess
        || read.size() > kRegistryStringChars)
        return false;
    value = read;
    return true;
}

long GetRegKey(HKEY root, const QString& subKey, QString& text)
{
    text.clear();
    if (!SystemRegistry::KeyExists(root, subKey))
        return SystemRegistry::kNotFound;
    QString read;
    if (SystemRegistry::Read(root, subKey, QString(), read) == SystemRegistry::kSuccess && read.size() <= kRegKeyChars)
        text = read;
    return SystemRegistry::kSuccess;
}

// ---- documents and versions ----

int GotoURL(const QString& file, int showCommand)
{
    Q_UNUSED(showCommand);
    QFile probe(file);
    if (file.isEmpty() || !probe.open(QIODevice::ReadOnly)) {
        QorPrompts::Instance().MessageBox(QorFormat(QStringLiteral("Could not find file:\n%s"), file), QString(),
                                          Prompt::MB_OK);
        return 0;
    }
    probe.close();
    const QString opener = SystemProgramPath(SystemProgram::DesktopOpener);
    if (!opener.isEmpty() && QProcess::startDetached(opener, { file }))
        return 1;

    // The program registered for web pages. Its command line is cut at the file's placeholder; the file then goes
    // in as one argument of its own, so blanks in its path cannot split it.
    QString documentClass;
    if (GetRegKey(HKEY_CLASSES_ROOT, QStringLiteral(".htm"), documentClass) != 0 || documentClass.isEmpty())
        return 0;
    QString command;
    if (GetRegKey(HKEY_CLASSES_ROOT, documentClass + QStringLiteral("\\shell\\open\\command"), command) != 0)
        return 0;
    qsizetype cut = command.indexOf(QStringLiteral("\"%1\""));
    if (cut < 0)
        cut = command.indexOf(QStringLiteral("%1"));
    if (cut >= 0)
        command.truncate(cut);
    QStringList arguments = QProcess::splitCommand(command);
    if (arguments.isEmpty())
        return 0;
    const QString program = arguments.takeFirst();
    arguments << file;
    return QProcess::startDetached(program, arguments) ? 1 : 0;
}

QString GetExeVersionString(const QString& path)
{
    Q_UNUSED(path);
    return QStringLiteral("UNKNOWN");
}

// ---- processes ----

void GetRunningProcessNames(CStringArray& names)
{
    names.RemoveAll();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    int looked = 0;
    for (const QString& entry : entries) {
        bool numeric = false;
        entry.toUInt(&numeric);
        if (!numeric)
            continue;
        if (++looked > kMaxProcesses)
            break;
        // The executable link can only be read for processes we may inspect; the others are passed over, not
        // reported.
        QString target = QFile::symLinkTarget(QStringLiteral("/proc/") + entry + QStringLiteral("/exe"));
        if (target.isEmpty())
            continue;
        if (target.endsWith(QStringLiteral(" (deleted)")))
            target.chop(10);
        names.Add(QFileInfo(target).fileName().left(kMaxBaseName));
    }
}

int IsProcessRunning(const QString& name)
{
    if (name.isEmpty())
        return 0;
    CStringArray names;
    GetRunningProcessNames(names);
    for (int i = 0; i < names.GetSize(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return 1;
    return 0;
}

int DoPingCommand(const QString& host, unsigned long count, unsigned long timeoutMs)
{
    // A count of 0 would ping for ever.
    if (!IsPlainHost(host) || count == 0)
        return 0;
    const QString ping = SystemProgramPath(SystemProgram::Ping);
    if (ping.isEmpty())
        return 0;
    // ping waits whole seconds; a shorter time-out still gets one.
    const unsigned long seconds = std::max(1UL, (timeoutMs + 999) / 1000);
    unsigned long exitCode = 0;
    CStringArray output;
    const QStringList command{
        ping, QStringLiteral("-c"), QString::number(count), QStringLiteral("-W"), QString::number(seconds), host
    };
    return RunConsoleAppSilently(command, exitCode, output) && exitCode == 0 ? 1 : 0;
}

// ---- runtimes ----

void GetInstalledDotNetVersions(CStringArray& versions)
{
    versions.RemoveAll();
    const QString host = SystemProgramPath(SystemProgram::RuntimeHost);
    if (host.isEmpty())
        return;
    unsigned long exitCode = 0;
    CStringArray output;
    if (!RunConsoleAppSilently({ host, QStringLiteral("--list-runtimes") }, exitCode, output) || exitCode != 0)
        return;
    // Lines read "Microsoft.NETCore.App 8.0.1 [/usr/share/dotnet/shared/Microsoft.NETCore.App]"; the base runtime
    // is the one every managed program needs.
    for (int i = 0; i < output.GetSize(); ++i) {
        const QStringList fields = output[i].simplified().split(QLatin1Char(' '));
        if (fields.size() >= 2 && fields[0] == QLatin1String("Microsoft.NETCore.App"))
            versions.Add(CutBeforeThirdPoint(fields[1]));
    }
}

int IsDotNet2Installed()
{
    CStringArray versions;
    GetInstalledDotNetVersions(versions);
    for (int i = 0; i < versions.GetSize(); ++i)
        if (versions[i].startsWith(QStringLiteral("2.")))
            return 1;
    return 0;
}

// ---- the machine ----

QString GetMyHostname()
{
    char name[256] = {};
    if (gethostname(name, sizeof(name) - 1) != 0)
        return {};
    return QString::fromLocal8Bit(name);
}

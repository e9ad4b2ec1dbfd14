/*
 * Produces one dump per WriteDump call and keeps a text log of how it went. WriteDump opens the
 * process, settles on the folder, lets MiniDumpWriter fill a working file and links that under its
 * final name. The folder, name and path it stores are what AppendContactBlock and DeleteDump work
 * on, so it has to run first. Releasing the failed process is a separate step, left to the caller.
 * The mutex covers the log text, not the stored names or the written flag.
 */
#include "ostrel/OstrelReport.h"

#include "ostrel/MiniDumpWriter.h"
#include "ostrel/TargetProcess.h"
#include "qorcore/foundation/CrashEvent.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

OstrelReport::OstrelReport(const CmdLineInfo& info)
    : m_info(info)
{
}

QString OstrelReport::DiagnosticFolder()
{
    // An unset TMPDIR reads as an empty string, which fails the leading-slash test and falls back
    // to /tmp, just as a relative path or a plain file does.
    QString temp = QString::fromLocal8Bit(qgetenv("TMPDIR"));
    struct stat info {};
    if (!temp.startsWith(QLatin1Char('/')) || stat(QFile::encodeName(temp).constData(), &info) != 0
        || !S_ISDIR(info.st_mode))
        temp = QStringLiteral("/tmp");
    while (temp.size() > 1 && temp.endsWith(QLatin1Char('/')))
        temp.chop(1);
    const QString folder = QStringLiteral("%1/Quorvane-%2").arg(temp).arg(geteuid());
    const QByteArray path = QFile::encodeName(folder);
    // An existing folder is no error here; the checks below decide whether it may be used.
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    // lstat does not follow a symbolic link, so a link fails the directory test even when it leads
    // to a directory.
    if (lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid())
        return {};
    // The mask 077 picks the rights of group and others: a folder found with mode 0755 is narrowed
    // to 0700.
    if ((info.st_mode & 077) != 0 && chmod(path.constData(), 0700) != 0)
        return {};
    return folder;
}

QString OstrelReport::DumpFileName(const QString& executable, unsigned number)
{
    // Just the last extension goes: "tool.v2.bin" gives "tool.v2", and a name without a dot stays
    // whole.
    const qsizetype dot = executable.lastIndexOf(QLatin1Char('.'));
    const QString base = dot >= 0 ? executable.left(dot) : executable;
    // Pads to four upper-case digits, so 47 becomes "002F".
    const QString hex = QString::number(number & 0xFFFF, 16).toUpper().rightJustified(4, QLatin1Char('0'));
    return base + QLatin1Char('-') + hex + QStringLiteral(".dmp");
}

QByteArray OstrelReport::ContactBlock(const QString& name, const QString& email, const QString& info)
{
    const QString text = QStringLiteral("\n****\n") + QStringLiteral("ContactName: ") + name + QStringLiteral("\n")
        + QStringLiteral("ContactEmail: ") + email + QStringLiteral("\n") + QStringLiteral("AdditionalInfo: ") + info
        + QStringLiteral("\n") + QStringLiteral("\n****\n");
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    // Low byte first: "C" (U+0043) becomes the bytes 43 00. A character beyond 16 bits is already
    // two surrogates in the QString and passes through as such.
    for (QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

bool OstrelReport::WriteDump()
{
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // Cleared first, so that the early returns below leave DumpWritten() false.
    m_dumpWritten = false;

    TargetProcess process(m_info.processId);
    if (!process.Open()) {
        AppendLog(QStringLiteral("\r\nERROR: Unable to access the faulting application.\r\n"));
        return false;
    }
    const QString executable = process.ExecutableBaseName();
    if (executable.isEmpty()) {
        AppendLog(QStringLiteral("\r\nERROR: Unable to determine executable file for the faulting application.\r\n"));
        return false;
    }
    AppendLog(QStringLiteral("Application: %1\r\n").arg(executable));

    m_folder = DiagnosticFolder();
    if (m_folder.isEmpty()) {
        AppendLog(QStringLiteral("\r\nERROR: Unable to open the diagnostic file for writing\r\n"));
        return false;
    }
    // The dump is written under a working name and appears under its own name only once complete, so nobody
    // ever finds half a dump, and a write that fails (the process vanished) leaves nothing behind.
    const QString working = m_folder + QStringLiteral("/.dump-%1.part").arg(::getpid());
    // A file left under this name by an earlier process with the same id is removed first, because
    // O_EXCL refuses to open an existing one.
    const QByteArray workingPath = QFile::encodeName(working);
    ::unlink(workingPath.constData());
    const int file = ::open(workingPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0) {
        AppendLog(QStringLiteral("\r\nERROR: Unable to open the diagnostic file for writing\r\n"));
        return false;
    }
    MiniDumpWriter writer(process, m_info.threadId, m_info.exceptionPointers,
                          m_info.dumpSize == CmdLineInfo::FullMemory);
    bool written = writer.Write(file);
    // A delayed write error may show up only at close, so the dump gets its final name after close
    // has succeeded.
    if (::close(file) != 0)
        written = false;
    if (written) {
        // The C library's generator gives at most 15 bits on the system the file name was made for: four hex
        // digits. A name already taken by an earlier dump is not overwritten (link refuses it): another is drawn.
        written = false;
        for (int attempt = 0; attempt < 64 && !written; ++attempt) {
            m_fileName = DumpFileName(executable, static_cast<unsigned>(std::rand()) & 0x7FFF);
            m_filePath = m_folder + QLatin1Char('/') + m_fileName;
            if (::link(workingPath.constData(), QFile::encodeName(m_filePath).constData()) == 0)
                written = true;
            else if (errno != EEXIST)
                break;
        }
    }
    ::unlink(workingPath.constData());
    m_dumpWritten = written;
    if (!m_dumpWritten) {
        // After a failed link the path may name another report's dump; emptying it keeps
        // DeleteDump from removing that file.
        m_filePath.clear();
        AppendLog(QStringLiteral("\r\nERROR: Unable to write the diagnostic file\r\n"));
    }
    return m_dumpWritten;
}

void OstrelReport::ReleaseFailedProcess()
{
    CrashEvent::Set(m_info.processId, m_info.threadId);
}

bool OstrelReport::AppendContactBlock(const QString& name, const QString& email, const QString& info)
{
    AppendLog(QStringLiteral("\r\n"));
    AppendLog(QStringLiteral("Diagnostic Dir: %1\r\n").arg(m_folder));
    AppendLog(QStringLiteral("Diagnostic File: %1\r\n").arg(m_fileName));
    AppendLog(QStringLiteral("\r\nNOTE: Compress the diagnostic file (.zip for example) before sending to save "
                             "upload time"));
    QFile file(m_filePath);
    // Append is needed beside WriteOnly, which alone would truncate the dump.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray block = ContactBlock(name, email, info);
    const bool written = file.write(block) == block.size() && file.flush();
    file.close();
    return written;
}

bool OstrelReport::DeleteDump()
{
    return !m_filePath.isEmpty() && QFile::remove(m_filePath);
}

QString OstrelReport::Log() const
{
    std::lock_guard<std::mutex> lock(m_logLock);
    return m_log;
}

void OstrelReport::AppendLog(const QString& text)
{
    std::lock_guard<std::mutex> lock(m_logLock);
    m_log += text;
}

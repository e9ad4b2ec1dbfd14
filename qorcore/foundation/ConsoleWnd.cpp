/*
 * Sends each line of a text to standard error and, when a path is set, to a log file. The settings
 * are process-wide variables read and changed under ConsoleLock, so the lines of one Write are not
 * mixed with those of another thread's. The console is taken into use lazily by Write, and the
 * handle then stays for the life of the process.
 */
#include "qorcore/foundation/ConsoleWnd.h"

#include "platform/CTime.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

IMPLEMENT_DYNAMIC(ConsoleWnd, CObject)

CriticalSectionWrapper ConsoleWnd::ConsoleLock;

namespace {

int g_showWindow = 1;
int g_allocatedConsole = 0;
int g_consoleHandle = -1;
int g_addTimeStamp = 0;
QString g_logFile;
bool g_hasLogFile = false;

void WriteToConsole(const QByteArray& bytes)
{
    if (g_consoleHandle < 0)
        return;
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    // write may take only part of the bytes or be interrupted by a signal; any other failure drops
    // the rest silently.
    while (left > 0) {
        const ssize_t n = ::write(g_consoleHandle, p, size_t(left));
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return;
        }
        p += n;
        left -= n;
    }
}

}  // namespace

ConsoleWnd::ConsoleWnd()
{
    CriticalSectionLock lock(ConsoleLock);
}

int ConsoleWnd::InitConsole()
{
    // The caller must hold ConsoleLock. A hidden window counts as success, so that Write goes on
    // to the log file.
    if (!g_showWindow || g_allocatedConsole)
        return 1;
    // The process's console is its standard error; without one there is nothing to write to.
    if (::fcntl(STDERR_FILENO, F_GETFD) == -1)
        return 0;
    g_consoleHandle = STDERR_FILENO;
    g_allocatedConsole = 1;
    return 1;
}

void ConsoleWnd::Write(const QString& text)
{
    if (text.isNull())
        return;
    CriticalSectionLock lock(ConsoleLock);
    if (!InitConsole())
        return;
    // Made once per call, so all lines of a text carry the same time.
    const QString prefix =
        g_addTimeStamp ? CTime::GetCurrentTime().Format(QStringLiteral("%Y.%m.%d @ %H:%M:%S - ")) : QString();
    // "a\n\nb" gives two lines, and a text of line ends alone writes nothing.
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QString out = QorFormat(QStringLiteral("%s%s\n"), prefix, line);
        if (g_showWindow)
            WriteToConsole(out.toLocal8Bit());
        if (g_hasLogFile) {
            QFile file(g_logFile);
            // Opened and closed again for every line. The log gets UTF-8 with CR LF ends, the
            // console the local encoding with plain LF.
            if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
                QByteArray bytes = out.toUtf8();
                bytes.replace("\n", "\r\n");
                file.write(bytes);
                file.flush();
            } else {
                const QString error = QorFormat(QStringLiteral("ERROR: unable to write to log file, %s, %s\n"),
                                                g_logFile, file.errorString().left(260));
                WriteToConsole(error.toLocal8Bit());
            }
        }
    }
}

void ConsoleWnd::SetLogFile(const QString& path)
{
    CriticalSectionLock lock(ConsoleLock);
    g_logFile = path;
    // A null path turns logging off; an empty but non-null one leaves it on.
    g_hasLogFile = !path.isNull();
}

void ConsoleWnd::SetShowWindow(int show)
{
    CriticalSectionLock lock(ConsoleLock);
    g_showWindow = show;
}

void ConsoleWnd::SetAddTimeStamp(int add)
{
    CriticalSectionLock lock(ConsoleLock);
    g_addTimeStamp = add;
}

int ConsoleWnd::HasAllocatedConsole()
{
    CriticalSectionLock lock(ConsoleLock);
    return g_allocatedConsole;
}

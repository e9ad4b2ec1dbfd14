/*
 * Collects the names after "-DEV:" into an upper-case set, filled from the process's own command
 * line at the first query or replaced by SetDevFlagCommandLine. One mutex covers the set and the
 * flag telling whether it was read.
 */
#include "qorcore/foundation/DevFlags.h"

#include <QByteArray>
#include <QFile>

#include <mutex>
#include <set>

namespace {

std::mutex g_devFlagsLock;
std::set<QString> g_devFlags;
bool g_devFlagsRead = false;

// Callers hold the lock. A name ends at the next blank, so "-dev:trace x" adds "TRACE"; a marker
// with nothing behind it adds nothing.
void ParseDevFlags(const QString& commandLine)
{
    const QString upper = commandLine.toUpper();
    const QString marker = QStringLiteral("-DEV:");
    qsizetype at = upper.indexOf(marker);
    while (at >= 0) {
        const qsizetype start = at + marker.size();
        qsizetype end = upper.indexOf(QLatin1Char(' '), start);
        if (end < 0)
            end = upper.size();
        const QString name = upper.mid(start, end - start).trimmed();
        if (!name.isEmpty())
            g_devFlags.insert(name);
        at = upper.indexOf(marker, start);
    }
}

QString ProcessCommandLine()
{
    QFile file(QStringLiteral("/proc/self/cmdline"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = file.readAll();
    // The kernel separates the arguments with null bytes; blanks give the parser the form it
    // expects.
    bytes.replace('\0', ' ');
    return QString::fromLocal8Bit(bytes);
}

} // namespace

void SetDevFlagCommandLine(const QStringList& arguments)
{
    std::lock_guard<std::mutex> guard(g_devFlagsLock);
    g_devFlags.clear();
    ParseDevFlags(arguments.join(QLatin1Char(' ')));
    g_devFlagsRead = true;
}

int IsDevFlagSet(const QString& name)
{
    if (name.isNull())
        return 0;
    std::lock_guard<std::mutex> guard(g_devFlagsLock);
    if (!g_devFlagsRead) {
        const QString commandLine = ProcessCommandLine();
        // An empty result leaves the flag unset, so the next query reads again.
        if (!commandLine.isEmpty()) {
            ParseDevFlags(commandLine);
            g_devFlagsRead = true;
        }
    }
    return g_devFlags.count(name.trimmed().toUpper()) ? 1 : 0;
}

/*
 * Turns the reporter's arguments, mostly key=value pairs, into the fields of CmdLineInfo.
 * ParseCommandLine strips a leading "-" or "/" and hands each argument to ParseParam, which
 * matches names regardless of case and ignores what it does not know. A later argument overrides
 * an earlier one with the same key.
 */
#include "ostrel/CmdLineInfo.h"

#include <cstdlib>

namespace {
// The C library's reading of a leading decimal number: blanks skipped, a sign, digits up to the first other
// character; 0 when there is none.
long long LeadingDecimal(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::strtoll(bytes.constData(), nullptr, 10);
}
} // namespace

void CmdLineInfo::ParseCommandLine(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        // A lone "-" or "/" is no switch. The flag matters just for "silent", so "/ProcessID=12"
        // and "ProcessID=12" read the same.
        if (argument.size() > 1 && (argument.startsWith(QLatin1Char('-')) || argument.startsWith(QLatin1Char('/'))))
            ParseParam(argument.mid(1), true);
        else
            ParseParam(argument, false);
    }
}

void CmdLineInfo::ParseParam(const QString& param, bool flag)
{
    if (flag && param.compare(QLatin1String("silent"), Qt::CaseInsensitive) == 0) {
        silent = true;
        return;
    }
    QString text = param;
    text.remove(QLatin1Char('"'));
    if (text.isEmpty())
        return;
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals < 0)
        return;
    const QString key = text.left(equals).trimmed();
    const QString value = text.mid(equals + 1).trimmed();
    if (key.isEmpty() || value.isEmpty())
        return;

    if (key.compare(QLatin1String("ProcessID"), Qt::CaseInsensitive) == 0) {
        // "12ab" gives 12 and "ab" gives 0; both count as present, unlike a zero
        // ExceptionPointers, which is treated as not given.
        processId = static_cast<std::int32_t>(LeadingDecimal(value));
        processIdPresent = true;
    } else if (key.compare(QLatin1String("ThreadID"), Qt::CaseInsensitive) == 0) {
        threadId = static_cast<std::int32_t>(LeadingDecimal(value));
        threadIdPresent = true;
    } else if (key.compare(QLatin1String("ExceptionPointers"), Qt::CaseInsensitive) == 0) {
        // Written as a signed number of the pointer's width: read back to the same bits.
        const long long address = LeadingDecimal(value);
        if (address == 0)
            return;
        // For example, -4096 becomes 0xFFFFFFFFFFFFF000.
        exceptionPointers = static_cast<std::uint64_t>(address);
        exceptionPointersPresent = true;
    } else if (key.compare(QLatin1String("FileSize"), Qt::CaseInsensitive) == 0) {
        dumpSize = value.compare(QLatin1String("Large"), Qt::CaseInsensitive) == 0 ? FullMemory : Normal;
    } else {
        return;
    }
    // Neither the dump size nor "silent" is needed for a valid command line.
    valid = processIdPresent && threadIdPresent && exceptionPointersPresent;
}

/*
 * Runs a child process to its end while the caller's messages are still handled, then returns what
 * it printed. The output goes through a temporary file instead of a pipe, so nothing has to be
 * drained while the child runs.
 */
#include "qorcore/foundation/ConsoleProgram.h"

#include "qorcore/foundation/CTempFile.h"
#include "qorcore/foundation/EventPump.h"
#include "qorcore/foundation/TextFileHelpers.h"

#include <QProcess>

int RunConsoleAppSilently(const QStringList& commandLine, unsigned long& exitCode, CStringArray& output)
{
    // Cleared first, so every early return leaves a zero code and no lines.
    exitCode = 0;
    output.RemoveAll();
    if (commandLine.isEmpty() || commandLine.front().isEmpty())
        return 0;
    CTempFile capture(QStringLiteral("TMP"), QStringLiteral("dat"), true);
    if (!capture.WasCreated())
        return 0;
    QProcess process;
    process.setProgram(commandLine.front());
    process.setArguments(commandLine.mid(1));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(capture.GetPathName(), QIODevice::Truncate);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1))
        return 0;
    while (!process.waitForFinished(100)) {
        // waitForFinished also returns false when the process has already ended, not only after
        // 100 ms.
        if (process.state() == QProcess::NotRunning)
            break;
        ProcessWaitingMessages();
    }
    // A crashed program reports 137 whatever signal ended it, and still counts as run.
    if (process.exitStatus() != QProcess::NormalExit)
        exitCode = static_cast<unsigned long>(128 + 9);
    else
        exitCode = static_cast<unsigned long>(static_cast<unsigned>(process.exitCode()));
    LoadTextFileToStringArray(capture.GetPathName(), output);
    return 1;
}

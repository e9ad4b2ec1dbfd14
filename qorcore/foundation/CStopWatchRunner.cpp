/*
 * Starts timing in the constructor and reports in the destructor, to the console, the log or both;
 * ReportText stops the watch anew at each call, so an earlier call does not shorten the final
 * report.
 */
#include "qorcore/foundation/CStopWatchRunner.h"

#include "qorcore/foundation/ConsoleWnd.h"
#include "qorcore/foundation/QorLog.h"

CStopWatchRunner::CStopWatchRunner(const QString& name, int console, Qorcore::Log* log)
    : m_console(console), m_log(log), m_name(name)
{
    startTimer();
}

QString CStopWatchRunner::ReportText()
{
    stopTimer();
    return QorFormat(QStringLiteral("%s: %f secs\n"), m_name.isEmpty() ? QStringLiteral("CStopWatchRunner") : m_name,
                     getElapsedTime());
}

CStopWatchRunner::~CStopWatchRunner()
{
    const QString text = ReportText();
    if (m_console)
        ConsoleWnd().Write(text);
    if (m_log)
        m_log->Info(QStringLiteral("%s"), text);
}

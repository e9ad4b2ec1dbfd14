#pragma once
// Reports the lifetime of a scope: "%s: %f secs" with its name, to the console and/or a log.
#include "qorcore/foundation/CStopWatch.h"

#include <QString>

namespace Qorcore {
class Log;
}

class CStopWatchRunner : public CStopWatch
{
public:
    CStopWatchRunner(const QString& name, int console, Qorcore::Log* log);
    ~CStopWatchRunner();
    CStopWatchRunner(const CStopWatchRunner&) = delete;
    CStopWatchRunner& operator=(const CStopWatchRunner&) = delete;
    // The text of the report the destructor gives.
    QString ReportText();

private:
    int m_console;
    Qorcore::Log* m_log;
    QString m_name;
};

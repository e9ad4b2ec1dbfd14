#pragma once
// Totals per named code section: how often it ran and how long it took, written as CSV. Not guarded: a caller
// that times code on several threads at once puts a lock around it.
#include "qorcore/foundation/CStopWatch.h"

#include <QString>

#include <map>

class TimedCodeMgr
{
public:
    struct Sample
    {
        int count = 0;
        double totalSeconds = 0.0;
    };

    static void AddSample(const QString& id, double seconds);
    static void AddSample(const QString& id, int n, double seconds);
    static void ClearSamples();
    static void WriteToCSVFile(const QString& path);
    static const std::map<QString, Sample>& Samples() { return samples; }

    // Times its own lifetime as one sample of the id.
    class TimedCodeHelper
    {
    public:
        explicit TimedCodeHelper(const QString& id);
        TimedCodeHelper(const TimedCodeHelper&) = default;
        TimedCodeHelper& operator=(const TimedCodeHelper&) = default;
        ~TimedCodeHelper();

    private:
        QString m_id;
        CStopWatch m_watch;
    };

private:
    static std::map<QString, Sample> samples;
};

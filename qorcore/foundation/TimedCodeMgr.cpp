/*
 * Adds up run counts and seconds per id in one static map and writes the totals as CSV. A
 * TimedCodeHelper starts its watch when constructed and adds its sample when destroyed. Writing
 * keeps the totals; ClearSamples drops them.
 */
#include "qorcore/foundation/TimedCodeMgr.h"

#include "qorcore/foundation/QorFormat.h"

#include <QSaveFile>

std::map<QString, TimedCodeMgr::Sample> TimedCodeMgr::samples;

void TimedCodeMgr::AddSample(const QString& id, double seconds)
{
    // The first use of an id creates a zeroed entry.
    Sample& s = samples[id];
    s.count += 1;
    s.totalSeconds += seconds;
}

void TimedCodeMgr::AddSample(const QString& id, int n, double seconds)
{
    // Id "load" with n = 3 is totalled separately as "load:3".
    AddSample(QorFormat(QStringLiteral("%s:%d"), id, n), seconds);
}

void TimedCodeMgr::ClearSamples()
{
    samples.clear();
}

void TimedCodeMgr::WriteToCSVFile(const QString& path)
{
    // Without samples, a file already at path stays untouched.
    if (samples.empty())
        return;
    QString text = QStringLiteral("id,numOccurrences,timeSpentSecs\n");
    for (const auto& [id, s] : samples)
        text += QorFormat(QStringLiteral("%s,%d,%0.4f\n"), id, s.count, s.totalSeconds);
    QByteArray bytes = text.toUtf8();
    bytes.replace("\n", "\r\n");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(bytes);
    file.commit();
}

TimedCodeMgr::TimedCodeHelper::TimedCodeHelper(const QString& id) : m_id(id)
{
    m_watch.startTimer();
}

TimedCodeMgr::TimedCodeHelper::~TimedCodeHelper()
{
    m_watch.stopTimer();
    AddSample(m_id, m_watch.getElapsedTime());
}

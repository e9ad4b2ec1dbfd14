#include "qorcore/foundation/CStopWatch.h"
#include "qorcore/foundation/CStopWatchRunner.h"
#include "qorcore/foundation/ConsoleWnd.h"
#include "qorcore/foundation/MonitorDuration.h"
#include "qorcore/foundation/QorLog.h"
#include "qorcore/foundation/ReleaseOutput.h"
#include "qorcore/foundation/TimedCodeMgr.h"

#include <QFile>
#include <QTemporaryDir>
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class CatchingLog : public Qorcore::Log
{
public:
    CatchingLog()
    {
        Enable(1);
        LogToDebugOut(1);
    }
    QStringList lines;

protected:
    void Formatted(LogEventType level, const QString& text) override
    {
        lines << text;
        Log::Formatted(level, text);
    }
};

TEST(MonitorDurationTest, ReportsOnceAndKeepsItsInterval)
{
    CatchingLog log;
    {
        MonitorDuration monitor(QStringLiteral("solve"), 0, &log);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        monitor.Stop();
        const double interval = monitor.GetTimeInterval();
        EXPECT_GE(interval, 0.015);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(interval, monitor.GetTimeInterval());
        EXPECT_TRUE(monitor.GetReport().startsWith("solve -- Duration: 0.0"));
        EXPECT_TRUE(monitor.GetReport().endsWith(" sec (+/- 0.001000 sec)\n"));
    }
    EXPECT_EQ(1, log.lines.size());

    {
        CStopWatchRunner runner(QString(), 0, &log);
    }
    ASSERT_EQ(2, log.lines.size());
    EXPECT_TRUE(log.lines[1].startsWith("CStopWatchRunner: 0.0"));
    EXPECT_TRUE(log.lines[1].endsWith(" secs\n"));

    CStopWatch watch;
    watch.startTimer();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(watch.getElapsedTimeAndKeepRunning(), 0.004);
    watch.stopTimer();
    EXPECT_GT(watch.getElapsedTime(), 0.004);
}

TEST(ConsoleWndTest, EachNonEmptyLineGetsItsPrefixAndLineEnd)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("console.txt");
    ConsoleWnd::SetShowWindow(0);
    ConsoleWnd::SetLogFile(path);
    ConsoleWnd().Write("one\n\ntwo\n");
    ConsoleWnd::SetAddTimeStamp(1);
    ConsoleWnd().FmtWrite("n=%d", 4);
    ConsoleWnd::SetAddTimeStamp(0);
    ConsoleWnd::SetLogFile(QString());
    ConsoleWnd::SetShowWindow(1);
    const QByteArray bytes = TestFiles::ReadAll(path);
    ASSERT_TRUE(bytes.startsWith("one\r\ntwo\r\n"));
    const QByteArray stamped = bytes.mid(10);
    // "%Y.%m.%d @ %H:%M:%S - " is 24 characters.
    EXPECT_EQ(24 + 3 + 2, stamped.size());
    EXPECT_EQ(QByteArray(" @ "), stamped.mid(10, 3));
    EXPECT_TRUE(stamped.endsWith(" - n=4\r\n"));
}

TEST(TimedCodeMgrTest, SamplesAddUpAndWriteAsCsv)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("timing.csv");
    TimedCodeMgr::ClearSamples();
    QFile existing(path);
    existing.open(QIODevice::WriteOnly);
    existing.write("keep");
    existing.close();
    TimedCodeMgr::WriteToCSVFile(path);
    EXPECT_EQ(QByteArray("keep"), TestFiles::ReadAll(path));

    TimedCodeMgr::AddSample("load", 2, 0.5);
    TimedCodeMgr::AddSample("load", 2, 0.5);
    TimedCodeMgr::AddSample("a", 0.25);
    TimedCodeMgr::WriteToCSVFile(path);
    EXPECT_EQ(QByteArray("id,numOccurrences,timeSpentSecs\r\na,1,0.2500\r\nload:2,2,1.0000\r\n"), TestFiles::ReadAll(path));
    {
        TimedCodeMgr::TimedCodeHelper helper("scope");
    }
    EXPECT_EQ(1, TimedCodeMgr::Samples().at("scope").count);
    TimedCodeMgr::ClearSamples();
    EXPECT_TRUE(TimedCodeMgr::Samples().empty());
}

TEST(ReleaseOutputTest, WritesOnlyWhileActive)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("trace.txt");
    ReleaseOutput out;
    out.Out(1);
    EXPECT_FALSE(out.IsActive());
    out.Activate(path);
    ASSERT_TRUE(out.IsActive());
    out.Out(3);
    out.Out("x", 2, 1.5);
    out.SetTimeStamp(true);
    out.NewLine();
    out.DeActivate();
    out.Out(4);
    EXPECT_EQ(QByteArray("Program Started...\r\nStep 3\r\nx 2=1.500000\r\n\r\n"), TestFiles::ReadAll(path));
    EXPECT_FALSE(ro.IsActive());
}

}  // namespace

/*
 * Tests the helpers that measure time and write traces: duration monitors and stopwatches, console
 * log, timing samples and release output. Measured times are checked against bounds, while written
 * files are compared byte for byte, including their CR LF line ends. The console settings and the
 * samples are reached through static calls and outlive a test, so the tests that change them put
 * them back or clear them.
 */
#include "qorcore/foundation/CStopWatch.h"
#include "qorcore/foundation/CStopWatchRunner.h"
#include "qorcore/foundation/ConsoleWnd.h"
#include "qorcore/foundation/MonitorDuration.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLog.h"
#include "qorcore/foundation/ReleaseOutput.h"
#include "qorcore/foundation/TimedCodeMgr.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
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
    // Keeps a copy of the finished text, then passes it on so that the base class still handles it
    // as usual.
    void Formatted(LogEventType level, const QString& text) override
    {
        lines << text;
        Log::Formatted(level, text);
    }
};

// Waits until the millisecond tick has moved at least ms past from; the tick then.
std::uint32_t WaitForTicks(std::uint32_t from, std::uint32_t ms)
{
    std::uint32_t now = MonitorDuration::TickCount();
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFFE to 3 it is
    // 5.
    while (now - from < ms) {
        std::this_thread::yield();
        now = MonitorDuration::TickCount();
    }
    return now;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The durations are only known to lie between what the test waited for and what passed around the measurement, so
// the reports are checked against those bounds, never against a fixed text.
TEST(MonitorDurationTest, ReportsOnceAndKeepsItsInterval)
{
    CatchingLog log;
    {
        // Taken before the monitor exists, and its counterpart after Stop, so the span between
        // them encloses the measured one and bounds it from above. The 20 ticks waited inside give
        // the lower bound.
        const std::uint32_t before = MonitorDuration::TickCount();
        MonitorDuration monitor(QStringLiteral("solve"), 0, &log);
        WaitForTicks(MonitorDuration::TickCount(), 20);
        monitor.Stop();
        const std::uint32_t after = MonitorDuration::TickCount();
        const double interval = monitor.GetTimeInterval();
        EXPECT_GE(interval, 0.020);
        EXPECT_LE(interval, (after - before) / 1000.0);
        // Lets the clock move on, so a monitor that was still running would give a different
        // interval in the next check.
        WaitForTicks(after, 2);
        EXPECT_EQ(interval, monitor.GetTimeInterval());
        EXPECT_EQ(QorFormat(QStringLiteral("solve -- Duration: %f sec (+/- 0.001000 sec)\n"), interval),
                  monitor.GetReport());
    }
    // Stop has already reported, so the destructor at the end of the block must not add a second
    // line.
    EXPECT_EQ(1, log.lines.size());

    const auto outerStart = std::chrono::steady_clock::now();
    {
        // Reports when the block ends. With no name given, the report starts with the class name.
        CStopWatchRunner runner(QString(), 0, &log);
    }
    const double outer = SecondsSince(outerStart);
    ASSERT_EQ(2, log.lines.size());
    const QRegularExpressionMatch report =
        QRegularExpression(QStringLiteral("^CStopWatchRunner: (\\d+\\.\\d{6}) secs\n$")).match(log.lines[1]);
    ASSERT_TRUE(report.hasMatch()) << log.lines[1].toStdString();
    // The report is rounded to six decimals and may lie above the true value: 0.0000126 is printed
    // as 0.000013. The allowance of one last digit covers that.
    EXPECT_LE(report.captured(1).toDouble(), outer + 0.000001);

    CStopWatch watch;
    watch.startTimer();
    // Read after the watch has started, so the watch covers at least the 5 ms of this loop.
    const auto started = std::chrono::steady_clock::now();
    while (SecondsSince(started) < 0.005)
        std::this_thread::yield();
    EXPECT_GE(watch.getElapsedTimeAndKeepRunning(), 0.005);
    watch.stopTimer();
    const double stopped = watch.getElapsedTime();
    EXPECT_GE(stopped, 0.005);
    EXPECT_EQ(stopped, watch.getElapsedTime());
}

TEST(ConsoleWndTest, EachNonEmptyLineGetsItsPrefixAndLineEnd)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("console.txt");
    ConsoleWnd::SetShowWindow(0);
    ConsoleWnd::SetLogFile(path);
    // The empty line in the middle is dropped and the other two end in CR LF, which makes 10
    // bytes: twice three letters and two for the line end. The stamped line is therefore cut out
    // from offset 10.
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
    // With no samples collected, writing must leave an existing file as it is.
    TimedCodeMgr::WriteToCSVFile(path);
    EXPECT_EQ(QByteArray("keep"), TestFiles::ReadAll(path));

    // The number becomes part of the id, as in load:2. Samples of one id add up, here to 2
    // occurrences and 1.0000 seconds. The row for a comes first although it was added last.
    TimedCodeMgr::AddSample("load", 2, 0.5);
    TimedCodeMgr::AddSample("load", 2, 0.5);
    TimedCodeMgr::AddSample("a", 0.25);
    TimedCodeMgr::WriteToCSVFile(path);
    EXPECT_EQ(QByteArray("id,numOccurrences,timeSpentSecs\r\na,1,0.2500\r\nload:2,2,1.0000\r\n"),
              TestFiles::ReadAll(path));
    {
        // The sample is added when the helper goes out of scope, hence the block.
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
    // Output before Activate and after DeActivate leaves no trace: neither Step 1 nor Step 4 is in
    // the file.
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
    // Activating a local object must not switch on ro, which is a separate one.
    EXPECT_FALSE(ro.IsActive());
}

} // namespace

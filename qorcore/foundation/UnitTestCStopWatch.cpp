// The stop watch's self test: it advances while running, stands still when never started, and a scope runner
// reports to its log when the scope ends.
#include "qorcore/foundation/UnitTest.h"

#include "qorcore/foundation/CStopWatch.h"
#include "qorcore/foundation/CStopWatchRunner.h"
#include "qorcore/foundation/QorLog.h"

#include <chrono>
#include <thread>

// The checks run in a fixed order, and the first that fails puts its text in error and returns 0;
// 1 is returned after the last one passes.
class TestCStopWatchBasicSanity : public UnitTest
{
public:
    // A log that only notes that a line was given to it.
    class TestLog : public Qorcore::Log
    {
    public:
        TestLog()
        {
            Enable(1);
            LogToDebugOut(1);
        }
        bool infoCalled = false;

    protected:
        // The flag is set for a line at InfoEvent level alone, so the runner check also fails if
        // the line arrives at another level.
        void Formatted(LogEventType level, const QString&) override
        {
            if (level == InfoEvent)
                infoCalled = true;
        }
    };

    int TestRun(CStringArray&, QString& error) override
    {
        using namespace std::chrono_literals;
        CStopWatch idle;
        CStopWatch watch;

        watch.startTimer();
        std::this_thread::sleep_for(1ms);
        watch.stopTimer();
        if (watch.getElapsedTime() <= 0) {
            error = QStringLiteral("timer increment error #1");
            return 0;
        }

        // The same watch is started a second time with no reset in between. The check needs just
        // three strictly growing readings, so it holds whether or not the first run is still
        // counted.
        watch.startTimer();
        std::this_thread::sleep_for(1ms);
        const double t1 = watch.getElapsedTimeAndKeepRunning();
        std::this_thread::sleep_for(1ms);
        const double t2 = watch.getElapsedTimeAndKeepRunning();
        std::this_thread::sleep_for(1ms);
        watch.stopTimer();
        if (!(t1 < t2 && t2 < watch.getElapsedTime())) {
            error = QStringLiteral("timer increment error #2");
            return 0;
        }

        if (idle.getElapsedTime() != 0) {
            error = QStringLiteral("timer changed while not running");
            return 0;
        }

        TestLog log;
        {
            // The inner block ends the runner's life before the flag is read. The log is declared
            // outside the block, so it outlives the runner that was given its address.
            CStopWatchRunner runner(QStringLiteral("Hello, World"), 0, &log);
        }
        if (!log.infoCalled) {
            error = QStringLiteral("runner autolog didn't happen");
            return 0;
        }
        return 1;
    }
};

QOR_REGISTER_UNIT_TEST(TestCStopWatchBasicSanity)

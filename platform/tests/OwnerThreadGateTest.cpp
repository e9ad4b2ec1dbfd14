// Work handed from another thread to the thread that owns an object: it runs there and its caller gets the result,
// and a caller whose wait is ended by the owner never has its work run afterwards.
#include "platform/OwnerThreadGate.h"
#include "platform/TextRelay.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>

namespace {

// Serves this thread's events until the condition holds (false after 10 s: the test fails rather than hangs).
bool ServeUntil(const std::function<bool()>& condition)
{
    const QDeadlineTimer deadline(10000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Waits without serving events (the owner's thread busy elsewhere) until the condition holds.
bool BlockUntil(const std::function<bool()>& condition)
{
    const QDeadlineTimer deadline(10000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        std::this_thread::yield();
    }
    return true;
}

class OwnerThreadGateTest : public ::testing::Test
{
protected:
    HandlerFailureLog Log()
    {
        return HandlerFailureLog([this](const QString& line) { lines << line; });
    }

    QObject owner;
    OwnerThreadGate gate{ owner };
    QStringList lines; // written on the owner's thread only
};

TEST_F(OwnerThreadGateTest, WorkFromAnotherThreadRunsOnTheOwnersThreadAndItsResultReturns)
{
    QThread* ranOn = nullptr;
    int result = 0;
    std::atomic<bool> finished{ false };
    OwnerThreadGate::Outcome outcome = OwnerThreadGate::Outcome::Closed;
    std::thread caller([&] {
        outcome = gate.Run(QStringLiteral("adding"), Log(), [&] {
            ranOn = QThread::currentThread();
            result = 42;
        });
        finished = true;
    });
    ASSERT_TRUE(ServeUntil([&] { return finished.load(); }));
    caller.join();
    EXPECT_EQ(outcome, OwnerThreadGate::Outcome::Done);
    EXPECT_EQ(ranOn, QThread::currentThread());
    EXPECT_EQ(result, 42);
    EXPECT_EQ(gate.WaitingCallers(), 0);
}

TEST_F(OwnerThreadGateTest, OnTheOwnersThreadTheWorkIsAPlainCallEvenWithTheGateClosed)
{
    gate.Close();
    int runs = 0;
    EXPECT_EQ(gate.Run(QStringLiteral("counting"), Log(), [&] { ++runs; }), OwnerThreadGate::Outcome::Done);
    EXPECT_EQ(runs, 1);
    EXPECT_THROW(gate.Run(QStringLiteral("throwing"), Log(), [] { throw std::runtime_error("bad"); }),
                 std::runtime_error);
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(OwnerThreadGateTest, WorkThatThrowsOnTheOwnersThreadIsLoggedAndReportedAsFailed)
{
    std::atomic<bool> finished{ false };
    OwnerThreadGate::Outcome outcome = OwnerThreadGate::Outcome::Done;
    std::thread caller([&] {
        outcome = gate.Run(QStringLiteral("sending"), Log(), [] { throw std::runtime_error("socket gone"); });
        finished = true;
    });
    ASSERT_TRUE(ServeUntil([&] { return finished.load(); }));
    caller.join();
    EXPECT_EQ(outcome, OwnerThreadGate::Outcome::Failed);
    EXPECT_EQ(lines, QStringList({ QStringLiteral("sending failed and was dropped: socket gone") }));
}

// The owner's thread does not serve its events (it is about to join the caller, or its loop has ended): the wait
// ends only because the gate is closed or the stop condition holds. The work never runs, not even once the owner's
// events are served again.
TEST_F(OwnerThreadGateTest, AWaitEndedByTheOwnerEndsUnrunAndStaysSo)
{
    struct Row
    {
        const char* name;
        std::function<void(OwnerThreadGate&, std::atomic<bool>&)> release;
        OwnerThreadGate::Outcome expected;
        bool refusesLateCalls;
    };
    const Row rows[] = {
        { "closed", [](OwnerThreadGate& g, std::atomic<bool>&) { g.Close(); }, OwnerThreadGate::Outcome::Closed, true },
        // A driver replaced in one go closes and reopens before the waiting caller wakes.
        { "closed and reopened at once",
          [](OwnerThreadGate& g, std::atomic<bool>&) {
              g.Close();
              g.Reopen();
          },
          OwnerThreadGate::Outcome::Closed, false },
        { "stopped", [](OwnerThreadGate&, std::atomic<bool>& stop) { stop = true; }, OwnerThreadGate::Outcome::Stopped,
          true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QObject rowOwner;
        OwnerThreadGate rowGate(rowOwner);
        std::atomic<bool> stop{ false };
        rowGate.SetStopCondition([&stop] { return stop.load(); });
        std::atomic<int> runs{ 0 };
        OwnerThreadGate::Outcome outcome = OwnerThreadGate::Outcome::Done;
        std::thread caller([&] { outcome = rowGate.Run(QStringLiteral("waiting"), Log(), [&] { ++runs; }); });
        ASSERT_TRUE(BlockUntil([&] { return rowGate.WaitingCallers() == 1; }));
        row.release(rowGate, stop);
        caller.join();
        EXPECT_EQ(outcome, row.expected);
        QCoreApplication::processEvents();
        EXPECT_EQ(runs, 0);
        if (!row.refusesLateCalls)
            continue;

        // Closed or stopping, a new call is refused at once.
        OwnerThreadGate::Outcome refused = OwnerThreadGate::Outcome::Done;
        std::thread late([&] { refused = rowGate.Run(QStringLiteral("late"), Log(), [&] { ++runs; }); });
        late.join();
        EXPECT_EQ(refused, row.expected);
        QCoreApplication::processEvents();
        EXPECT_EQ(runs, 0);
    }
}

TEST_F(OwnerThreadGateTest, ClosesNestAndTheReopenedGateServesAgain)
{
    gate.Close();
    gate.Close();
    gate.Reopen();
    EXPECT_FALSE(gate.IsOpen());
    gate.Reopen();
    EXPECT_TRUE(gate.IsOpen());

    std::atomic<bool> finished{ false };
    OwnerThreadGate::Outcome outcome = OwnerThreadGate::Outcome::Closed;
    std::thread caller([&] {
        outcome = gate.Run(QStringLiteral("again"), Log(), [] {});
        finished = true;
    });
    ASSERT_TRUE(ServeUntil([&] { return finished.load(); }));
    caller.join();
    EXPECT_EQ(outcome, OwnerThreadGate::Outcome::Done);
}

TEST_F(OwnerThreadGateTest, DestroyingTheGateReleasesItsCallersAndDropsTheirWork)
{
    auto rowOwner = std::make_unique<QObject>();
    auto rowGate = std::make_unique<OwnerThreadGate>(*rowOwner);
    std::atomic<int> runs{ 0 };
    OwnerThreadGate::Outcome outcome = OwnerThreadGate::Outcome::Done;
    OwnerThreadGate* raw = rowGate.get();
    std::thread caller([&] { outcome = raw->Run(QStringLiteral("orphan"), Log(), [&] { ++runs; }); });
    ASSERT_TRUE(BlockUntil([&] { return raw->WaitingCallers() == 1; }));
    rowGate.reset();
    rowOwner.reset();
    caller.join();
    EXPECT_EQ(outcome, OwnerThreadGate::Outcome::Closed);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
}

// ---- texts for the owner's thread ----

class TextRelayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        relay.SetHandler([this](const QString& text) {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            shown << text;
        });
    }

    TextRelay relay;
    QStringList shown;
};

TEST_F(TextRelayTest, TextsFromAnotherThreadReachTheHandlersThreadInOrder)
{
    std::thread other([this] {
        for (const char* text : { "connecting", "connected", "measuring" })
            relay.Set(QString::fromLatin1(text));
    });
    other.join();
    EXPECT_TRUE(shown.isEmpty()); // nothing ran on the other thread
    ASSERT_TRUE(ServeUntil([this] { return shown.size() == 3; }));
    EXPECT_EQ(shown,
              QStringList({ QStringLiteral("connecting"), QStringLiteral("connected"), QStringLiteral("measuring") }));
}

TEST_F(TextRelayTest, AQueuedTextOlderThanTheOneShownIsDropped)
{
    std::thread other([this] { relay.Set(QStringLiteral("older, from the driver")); });
    other.join();
    relay.Set(QStringLiteral("newer, from the dialog"));
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, QStringList({ QStringLiteral("newer, from the dialog") }));
}

TEST_F(TextRelayTest, TextsQueuedForARemovedHandlerAreDropped)
{
    std::thread other([this] { relay.Set(QStringLiteral("for the old window")); });
    other.join();
    QStringList second;
    relay.SetHandler([&second](const QString& text) { second << text; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(second.isEmpty());
    relay.SetHandler({});
    relay.Set(QStringLiteral("nobody"));
    EXPECT_TRUE(second.isEmpty());
}

} // namespace

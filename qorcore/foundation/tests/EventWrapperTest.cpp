/*
 * Tests the wrappers for events, locks, named semaphores and mutexes, timers and signals between
 * threads. Many of the tests wait with WaitWithMessagePump, which keeps delivering the waiting
 * thread's events; that is how a message handler, a timer tick or a signal handled on that same
 * thread can end the wait. Passing 1 lets StopNow end the wait as well.
 */
#include "StopNowReset.h"
#include "qorcore/foundation/CMutexObj.h"
#include "qorcore/foundation/CriticalSectionWrapper.h"
#include "qorcore/foundation/EventWrapper.h"
#include "qorcore/foundation/ProcessLock.h"
#include "qorcore/foundation/QorSemaphore.h"
#include "qorcore/foundation/StopNow.h"
#include "qorcore/foundation/ThreadSignaler.h"
#include "qorcore/foundation/TimerWrapper.h"

#include "platform/MessageWindow.h"

#include <QCoreApplication>
#include <QUuid>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(EventWrapperTest, PumpedWaitDeliversPostedEventsUntilTriggered)
{
    EventWrapper event;
    int delivered = 0;
    MessageWindow window(QStringLiteral("test"), [&](unsigned message, quint64, qint64) {
        // The event is triggered by the third message, so the wait below can return only after all
        // three were delivered. A wait that did not deliver events would never end.
        if (message == WM_USER + 50 && ++delivered == 3)
            event.Trigger();
    });
    for (int i = 0; i < 3; ++i)
        window.PostMessage(WM_USER + 50);
    event.WaitWithMessagePump(0);
    EXPECT_EQ(3, delivered);
    EXPECT_TRUE(event.IsSignalled());
    event.WaitWithMessagePump(0);  // already signalled: returns at once
    // The event stays signalled after a wait has returned, until it is reset explicitly.
    event.Reset();
    EXPECT_FALSE(event.IsSignalled());
}

TEST(EventWrapperTest, TriggerFromAnotherThreadWakesThePumpedWait)
{
    EventWrapper event;
    std::thread other([&] {
        // The pause makes it likely that the main thread is already waiting when the trigger
        // comes; the checks hold in either order.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        event.Trigger();
    });
    event.WaitWithMessagePump(0);
    other.join();
    EXPECT_TRUE(event.IsSignalled());
    EXPECT_TRUE(event.Wait(0));
}

TEST(EventWrapperTest, CancellableWaitEndsOnStopNow)
{
    StopNowReset reset;
    EventWrapper never;
    // The flag is tried both ways: set before the wait begins, and further down set by another
    // thread during the wait. The event is never triggered, so only StopNow can have ended either
    // wait.
    StopNow.store(1);
    never.WaitWithMessagePump(1);
    EXPECT_FALSE(never.IsSignalled());

    StopNow.store(0);
    std::thread canceller([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        StopNow.store(1);
    });
    never.WaitWithMessagePump(1);
    canceller.join();
    EXPECT_FALSE(never.IsSignalled());
}

TEST(CriticalSectionWrapperTest, ReentrantForItsOwnerExclusiveForOthers)
{
    CriticalSectionWrapper section;
    CriticalSectionLock outer(section);
    {
        CriticalSectionLock inner(section);
        // The owner may enter again, but each successful entry needs its own leave; without the
        // next line the section would stay held after both guards are gone.
        EXPECT_TRUE(section.TryEnterSection());
        section.LeaveSection();
    }
    bool otherEntered = true;
    // Tried from another thread, because the owner would get in. The join ends that thread before
    // its result is read.
    std::thread([&] { otherEntered = section.TryEnterSection(); }).join();
    EXPECT_FALSE(otherEntered);
}

TEST(ProcessLockTest, GuardUnlocksOnlyWhatItStillHolds)
{
    ProcessLock busy;
    {
        ProcessLocker outer(busy);
        EXPECT_TRUE(busy.IsLocked());
        outer.Unlock();
        EXPECT_FALSE(busy.IsLocked());
        ProcessLocker nested(busy);  // the handler is entered again after the explicit unlock
        outer.Unlock();              // no longer holding: must not clear the nested call's flag
        EXPECT_TRUE(busy.IsLocked());
    }
    EXPECT_FALSE(busy.IsLocked());
}

TEST(QorSemaphoreTest, OneHolderAtATimeAcrossObjects)
{
    // The name is shared by everything that uses it, so a fresh UUID keeps other runs of the tests
    // from taking the slot.
    const QString name = QStringLiteral("test-") + QUuid::createUuid().toString();
    auto first = std::make_unique<QorSemaphore>(name, 1L);
    EXPECT_EQ(1, first->GrantedAccess());
    EXPECT_EQ(0, first->WasAlreadyCreated());
    auto second = std::make_unique<QorSemaphore>(name, 1L);
    EXPECT_EQ(0, second->GrantedAccess());
    EXPECT_EQ(1, second->WasAlreadyCreated());
    // Destroying the holder frees the slot, so third gets it although second still exists without
    // access.
    first.reset();
    QorSemaphore third(name, 1L);
    EXPECT_EQ(1, third.GrantedAccess());
    // second never had access, so destroying it must not free a slot: third still holds the single
    // one and fourth is refused.
    second.reset();
    QorSemaphore fourth(name, 1L);
    EXPECT_EQ(0, fourth.GrantedAccess());

    QorSemaphore two(name + "2", 2L);
    QorSemaphore twoB(name + "2", 2L);
    QorSemaphore twoC(name + "2", 2L);
    EXPECT_EQ(1, two.GrantedAccess());
    EXPECT_EQ(1, twoB.GrantedAccess());
    EXPECT_EQ(0, twoC.GrantedAccess());

    // Semaphores of this very name still exist, yet the first mutex counts as new: the two kinds
    // do not share their names.
    CMutexObj m1(name);
    CMutexObj m2(name);
    EXPECT_EQ(0, m1.WasAlreadyCreated());
    EXPECT_EQ(1, m2.WasAlreadyCreated());
}

// Counts its ticks and signals when it has had as many as asked for.
class CountingTimer : public TimerWrapper
{
public:
    // With m_killOnTick set, the base class's OnTimer stops the timer at its first tick.
    explicit CountingTimer(bool keep) { m_killOnTick = keep ? 0 : 1; }
    void OnTimer(unsigned id) override
    {
        ids.push_back(id);
        if (ids.size() == awaited)
            reached.Trigger();
        TimerWrapper::OnTimer(id);
    }
    // Runs this thread's events until the timer has ticked n times in all.
    void WaitForTicks(size_t n)
    {
        awaited = n;
        // The wait is skipped when enough ticks have already come, since the count would then
        // never again equal awaited. reached is not reset, so an object is good for one such wait.
        if (ids.size() < n)
            reached.WaitWithMessagePump(0);
    }
    std::vector<unsigned> ids;

private:
    size_t awaited = 0;
    EventWrapper reached;
};

// Timers of one period started together fire together, so another timer's ticks stand for the chances a timer had
// to tick: no wait of a fixed length decides the result.
TEST(TimerWrapperTest, PlainTimerFiresOnceRepeatingTimerKeepsGoing)
{
    CountingTimer once(false);
    CountingTimer repeating(true);
    EXPECT_EQ(1, once.SetTimer(5, 20));
    EXPECT_EQ(1, repeating.SetTimer(7, 20));
    repeating.WaitForTicks(3);
    EXPECT_EQ(std::vector<unsigned>{5}, once.ids);
    repeating.KillTimer(7);
    const std::vector<unsigned> seen = repeating.ids;
    EXPECT_GE(seen.size(), 3u);
    EXPECT_EQ(std::vector<unsigned>(seen.size(), 7), seen);

    // Started after the kill: its three ticks give the stopped timers time to tick again, and the
    // recorded ids must stay as they were.
    CountingTimer probe(true);
    EXPECT_EQ(1, probe.SetTimer(9, 20));
    probe.WaitForTicks(3);
    probe.KillTimer(9);
    EXPECT_EQ(seen, repeating.ids);
    EXPECT_EQ(std::vector<unsigned>{5}, once.ids);
}

class RecordingSignaler : public ThreadSignaler
{
public:
    void OnSignal(unsigned code, void* data) override
    {
        codes.push_back(code);
        threads.push_back(std::this_thread::get_id());
        // data is taken to be an EventWrapper, so a sender may pass the address of one or null,
        // nothing else.
        if (data)
            static_cast<EventWrapper*>(data)->Trigger();
    }
    std::vector<unsigned> codes;
    std::vector<std::thread::id> threads;
};

TEST(ThreadSignalerTest, SignalsFromWorkersArriveOnTheOwningThread)
{
    RecordingSignaler signaler;
    EventWrapper last;
    std::thread worker([&] {
        signaler.SendSignalFromThread(1, nullptr);
        // The event travels with the second signal, so once the wait ends both codes have been
        // recorded, in the order they were sent.
        signaler.SendSignalFromThread(2, &last);
    });
    last.WaitWithMessagePump(0);
    worker.join();
    EXPECT_EQ((std::vector<unsigned>{1, 2}), signaler.codes);
    for (auto id : signaler.threads)
        EXPECT_EQ(std::this_thread::get_id(), id);
}

}  // namespace

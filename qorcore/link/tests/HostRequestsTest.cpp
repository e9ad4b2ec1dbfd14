// An instrument interface's requests of its host, the crib-sheet hand-shake, remote control and the jump to
// another host, each against the simulated host.
#include "SimHostFixture.h"

#include "qorcore/link/messages/KVIPObjectQuery.h"
#include "qorcore/link/messages/KVIRCBusy.h"

#include <functional>

namespace {

using namespace linktest;
using HostRequestsTest = HostedInstrumentTest;

// For each request the call has to return true and the host has to print the line with the fields
// it read, which shows both ends agree.
TEST_F(HostRequestsTest, EachOneWayRequestReachesTheHostWithItsFields)
{
    struct Case
    {
        std::function<bool(KVInstBase&)> call;
        const char* line;
    };
    // The numbers are the message's fields: AT960 is followed by 2 for the two texts "a" and "b",
    // and 1.5 comes from the transform. Unlocking shares its message with locking and differs by
    // the 1, where a lock request sends 0. The two context-sensitive requests also share one
    // message, as 1 0 0 and 0 1 1.
    const Case cases[] = {
        { [](KVInstBase& i) { return i.RequestKVConnectionJump(QStringLiteral("10.1.2.3"), 4400); },
          "GOT KVIPJumpKVInstrument 10.1.2.3 4400" },
        { [](KVInstBase& i) {
             return i.OnHardwareConnected(QStringLiteral("AT960"), { "a", "b" });
         },
          "GOT KVIPHardwareConnected AT960 2" },
        { [](KVInstBase& i) { return i.SendAutoMeasFailedMsg(); }, "GOT KVIPFlags 2" },
        { [](KVInstBase& i) { return i.RequestContextSensitiveMeasurementNotification(true); },
          "GOT KVIPContextSensitiveMeasurement 1 0 0" },
        { [](KVInstBase& i) { return i.RequestLastContextSensitiveGeometry(true); },
          "GOT KVIPContextSensitiveMeasurement 0 1 1" },
        { [](KVInstBase& i) { return i.RemoveLastMeasurementInKV(true); }, "GOT KVIPRemoveMeasurement 1" },
        { [](KVInstBase& i) { return i.InitiateInstrumentJumpFromInterface(77, Transform(0, 0, 0, 1.5, 0, 0), true); },
          "GOT KVIPInitiateJumpFromInstrument 77 1 1.5" },
        { [](KVInstBase& i) { return i.UnLockContainer(); }, "GOT KVIPRequestContainerLock 1" },
        { [](KVInstBase& i) { return i.SendKVIRCPacket(KVIRCBusy()); }, "GOT KVIRCBusy 0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_TRUE(c.call(inst));
        EXPECT_TRUE(host.saw(c.line)) << host.output().constData();
    }
}

TEST_F(HostRequestsTest, WaitingRequestsReturnTheHostsAnswers)
{
    // The expected id, 1234567890123, needs more than 32 bits, so it also shows that the answer is
    // not narrowed on its way.
    quint64 id = 0;
    qint16 index = 0;
    EXPECT_TRUE(inst.SelectInstrumentInKV(id, index));
    EXPECT_EQ(id, 1234567890123ULL);
    EXPECT_EQ(index, 2);

    QString text = QStringLiteral("mine");
    int result = -1;
    // The text goes both ways: "mine" is sent along and then replaced by the host's text. The
    // host's result arrives through the pointer, apart from the return value.
    EXPECT_EQ(inst.LockContainer(QStringLiteral("Points"), text, &result), 1);
    EXPECT_TRUE(host.saw("GOT KVIPRequestContainerLock 0 Points mine"));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(text, QStringLiteral("Points (locked)"));

    auto collections = inst.GetCollectionList(10);
    ASSERT_TRUE(collections);
    EXPECT_EQ(collections->m_texts.GetSize(), 2);
    auto containers = inst.GetContainerList(10);
    ASSERT_TRUE(containers);
    EXPECT_EQ(containers->m_texts.GetAt(2), QStringLiteral("Nests"));
}

TEST_F(HostRequestsTest, AListRequestTheHostLeavesUnansweredEndsEmptyAndTheLinkKeepsServing)
{
    host.command("silent 1");
    // The command travels separately from the requests, so its confirmation is awaited. Otherwise
    // the host might still answer the request below.
    ASSERT_TRUE(host.saw("OK silent"));
    // Nothing comes within 0.2 seconds, so the result is empty.
    EXPECT_FALSE(inst.GetContainerList(0.2));
    host.command("silent 0");
    ASSERT_TRUE(host.saw("OK silent"));
    // The unanswered request's answer might still come, so this one's is taken only when its time is up.
    EXPECT_TRUE(inst.GetContainerList(3));
}

TEST_F(HostRequestsTest, ALateAnswerIsNotTakenForTheNextRequestsOwn)
{
    // From here on the host adds a fourth text to its list with the number of the request it
    // answers, which tells otherwise equal answers apart.
    host.command("number");
    ASSERT_TRUE(host.saw("OK number"));
    host.command("hold");
    ASSERT_TRUE(host.saw("OK hold"));
    // Request 1 runs out of time while the host still holds its answer, so one answer remains owed
    // on the link.
    EXPECT_FALSE(inst.GetContainerList(0.2));
    ASSERT_TRUE(host.saw("HELD KVIPContainerList"));
    // The host sends the first answer late, while the second request waits.
    host.command("release");
    auto answer = inst.GetContainerList(10);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->m_texts.GetSize(), 4);
    // The answer to request 1 arrives first and has to be passed over. Taking it would give
    // "request 1" here and leave each later request one answer behind.
    EXPECT_EQ(answer->m_texts.GetAt(3), QStringLiteral("request 2"));

    // The debt settled, the next request takes its own answer.
    answer = inst.GetContainerList(10);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->m_texts.GetAt(3), QStringLiteral("request 3"));
}

TEST_F(HostRequestsTest, AWaitEndsWhenTheHostGoesAway)
{
    host.command("silent 1");
    ASSERT_TRUE(host.saw("OK silent"));
    // Sent before the request, because the call below blocks this thread until it ends. The
    // silence set above keeps the host from answering first.
    host.command("drop");
    // No time-out: only the host's loss can end this wait.
    quint64 id = 0;
    qint16 index = 0;
    EXPECT_FALSE(inst.SelectInstrumentInKV(id, index));
    // Losing the host outside a jump also asks the interface to quit.
    EXPECT_TRUE(inst.IsQuitRequested());
}

TEST_F(HostRequestsTest, RemoteControlSequence)
{
    host.command("rcinit");
    EXPECT_TRUE(host.saw("GOT KVIRCInitialization 1 5"));
    host.command("rcbusy");
    EXPECT_TRUE(host.saw("GOT KVIRCBusy 0"));
    inst.SetInterfaceBusy(true);
    // The check that this sends nothing is the count at the end of the test.
    inst.SetInterfaceBusy(true); // unchanged: not sent again
    EXPECT_TRUE(host.saw("GOT KVIRCBusy 1"));
    host.command("rcnaming 1 1");
    EXPECT_TRUE(host.saw("GOT KVIRCNaming 1 A G1 T7"));
    host.command("rcnaming 0 0 X Y Z"); // neither flag: nothing happens
    host.command("rcnaming 0 1 C G T");
    ASSERT_TRUE(waitUntil([&] { return inst.calls.contains(QStringLiteral("target:C/G/T")); }));
    // Commands are handled in order, so once C/G/T has arrived, X/Y/Z has been dealt with and its
    // absence is final.
    EXPECT_FALSE(inst.calls.contains(QStringLiteral("target:X/Y/Z")));
    host.command("rcvisibility 0 1 1");
    ASSERT_TRUE(waitUntil([&] { return inst.calls.contains(QStringLiteral("visible:1")); }));
    EXPECT_TRUE(inst.IsInterfaceVisible());
    EXPECT_FALSE(inst.IsKVToolbarVisible());
    host.command("rcmeasure");
    host.command("rcother");
    // The last command sent is the one waited for; the measure command before it must have been
    // handled by then and needs no wait of its own.
    ASSERT_TRUE(waitUntil([&] { return inst.calls.contains(QStringLiteral("rcother")); }));
    EXPECT_TRUE(inst.calls.contains(QStringLiteral("rcmeasure")));
    EXPECT_FALSE(inst.IsQuitRequested());
    // Counted last, after several later exchanges, so a second busy message would have reached the
    // host's output by now.
    EXPECT_EQ(host.output().count("GOT KVIRCBusy 1"), 1);
}

TEST_F(HostRequestsTest, TheToolbarButtonHandsTheInterfaceToTheHostOnlyWhenItCan)
{
    inst.capability = 0;
    inst.OnToolbarActivationButtonPressed();
    // Serves as a marker. It is sent after the button press, so once the host prints it, a
    // visibility message caused by the press would be in the output as well.
    inst.SendAutoMeasFailedMsg();
    ASSERT_TRUE(host.saw("GOT KVIPFlags 2"));
    EXPECT_FALSE(host.output().contains("GOT KVIRCVisibility"));
    EXPECT_TRUE(inst.calls.filter(QStringLiteral("visible:")).isEmpty());

    inst.capability = 1;
    inst.OnToolbarActivationButtonPressed();
    // With the capability set, one press does both halves: the host is told to take over and the
    // interface hides itself.
    EXPECT_TRUE(host.saw("GOT KVIRCVisibility 0 1 1"));
    EXPECT_TRUE(inst.calls.contains(QStringLiteral("visible:0")));
    EXPECT_FALSE(inst.IsInterfaceVisible());
}

TEST_F(HostRequestsTest, CribSheetHandShake)
{
    EXPECT_TRUE(inst.OnMeasurementInitiated(QStringLiteral("A"), QStringLiteral("G"), QStringLiteral("T"),
                                            QStringLiteral("Static")));
    EXPECT_TRUE(host.saw("GOT KVIPCribSheet A G T Static"));
    // 11 and 12 are the numbers that must come back in KVIPOnMeasDone; the 5 of the next command
    // comes back in MPResult.
    host.command("crib 11 12");
    host.command("mpresult 5");
    // The plan step was sent after the crib sheet, so when it is pending the crib sheet has been
    // taken too and can be checked directly.
    ASSERT_TRUE(waitUntil([&] { return inst.IsResultPending(); }));
    EXPECT_TRUE(inst.IsCribSheetMeasPending());
    EXPECT_TRUE(inst.calls.contains(QStringLiteral("crib:11")));
    // One call answers both open requests, Success appearing as 2 in each message, and clears the
    // crib sheet.
    inst.OnMeasurementDone(MPResult::Success);
    EXPECT_TRUE(host.saw("GOT KVIPOnMeasDone 2 11 12"));
    EXPECT_TRUE(host.saw("GOT MPResult 5 2"));
    EXPECT_FALSE(inst.IsCribSheetMeasPending());

    // Without a crib sheet the plan step is still answered.
    host.command("mpresult 6");
    ASSERT_TRUE(waitUntil([&] { return inst.IsResultPending(); }));
    inst.OnMeasurementDone(MPResult::Failure);
    EXPECT_TRUE(host.saw("GOT MPResult 6 3"));
    // Still the one from the first measurement: a crib sheet that had stayed pending would have
    // been reported a second time.
    EXPECT_EQ(host.output().count("GOT KVIPOnMeasDone"), 1);
}

TEST_F(HostRequestsTest, AJumpMovesTheInterfaceToTheNamedHost)
{
    // With its flag clear the jump changes nothing.
    SimHostProcess other;
    ASSERT_TRUE(other.started());
    // The trailing 0 is the flag. The second jump command leaves it out and does move the
    // interface.
    host.command(QByteArray("jump 127.0.0.1 ") + QByteArray::number(other.port()) + " 0");
    ASSERT_TRUE(host.saw("SENT jump 1"));
    // Reaching the old host after the ignored jump shows that the link to it still stands.
    inst.SendAutoMeasFailedMsg();
    EXPECT_TRUE(host.saw("GOT KVIPFlags 2"));

    host.command(QByteArray("jump 127.0.0.1 ") + QByteArray::number(other.port()));
    // The log-on at the new host is awaited first, since the pending state and the port below are
    // set on the way there.
    ASSERT_TRUE(other.saw("LOGON TestTracker "));
    EXPECT_TRUE(inst.IsConnectionJumpPending());
    EXPECT_EQ(inst.GetHostPort(), other.port());
    EXPECT_TRUE(host.saw("HEARTBEAT LOST"));

    // The new host's initialisation hands the toolbar over and ends the jump.
    other.command("rcinit");
    EXPECT_TRUE(other.saw("GOT KVIRCInitialization 1 5"));
    EXPECT_TRUE(other.saw("GOT KVIRCVisibility 0 1 1"));
    // The jump stays pending past the log-on and ends only with the new host's initialisation.
    EXPECT_FALSE(inst.IsConnectionJumpPending());
    // The old host's heartbeat was lost here as well, but during a jump that does not make the
    // interface quit.
    EXPECT_FALSE(inst.IsQuitRequested());
}

} // namespace

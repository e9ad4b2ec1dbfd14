// The portal client against a stand-in portal: it announces itself, and answers
// each machine command with what it shows, the frame report when asked and the
// completion result.
#include "MachineHostFixture.h"

#include "qorcore/link/process/KVMachinePortal.h"
#include "qorcore/link/messages/PortalMessages.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace linktest;

namespace {

struct Portal : KVMachinePortal
{
    // Set on construction because ConnectToKV() starts the listener. A test that wants other
    // settings must replace them before it connects.
    Portal() { SetLinkSettings(loopbackSettings()); }
};

} // namespace

TEST(KVMachinePortal, AnnouncesItselfAndAnswersCommandsWithAResult)
{
    PromptsGuard guard;
    // A portal client opens no heartbeat. With the default of true, the host would keep the first
    // connection as the heartbeat and never read the announcement in it.
    HostOnItsThread host(false);
    Portal portal;
    EXPECT_EQ(portal.GetPortalPort(), 901u);
    // The host listens on a port the system picked, so the default of 901 has to be replaced
    // before connecting.
    portal.SetPortalPort(host.Address().GetPort());
    ASSERT_TRUE(portal.ConnectToKV(QStringLiteral("127.0.0.1"), QStringLiteral("Cell A")));
    ASSERT_TRUE(host.WaitFor<KVPPEstablishClient>(1));
    EXPECT_EQ(host.With<KVPPEstablishClient>([](auto v) { return v[0]->m_clientName; }), QStringLiteral("Cell A"));
    EXPECT_EQ(host.With<QuickHeader>([](auto v) { return v[0]->GetAddress(); }), portal.GetListeningAddress());

    const Transform frame(0, 0, 90, 1.5, 2, 3);
    struct Case
    {
        int named, driveToFrame, reportFrame;
        QString shown; // empty: nothing shown
    };
    // The first case asks for both a named position and a frame, and only the named position is
    // shown. The last asks for no move: nothing is shown, yet the report and the result still
    // come.
    const Case cases[] = {
        { 1, 1, 1, QStringLiteral("Received command to drive to named position 'park'") },
        { 0, 1, 0,
          QStringLiteral("Received command to drive to frame:\nx=1.500000, "
                         "y=2.000000, z=3.000000\n"
                         "rx=0.000000, ry=0.000000, rz=90.000000") },
        { 0, 0, 1, QString() },
    };
    int id = 100, reports = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(id);
        // Drops what earlier cases showed, so that Texts() below holds this case alone.
        guard.prompts->clear();
        KVPPMachineCommand command;
        command.m_namedPosition = c.named;
        command.m_driveToFrame = c.driveToFrame;
        command.m_reportFrame = c.reportFrame;
        command.m_positionName = QStringLiteral("park");
        command.m_frame = frame;
        MPResult result;
        result.m_id = ++id;
        // The result goes ahead of its command: it becomes the pending result, which the command
        // then completes and sends back. A command with none pending gets no result.
        ASSERT_EQ(host.Send({ &result, &command }), 1);
        // The host keeps the results of earlier cases, so the wait looks for this case's id in the
        // last one rather than for any result.
        ASSERT_TRUE(host.peer.Until([&] {
            const auto r = host.host->Of<MPResult>();
            return !r.empty() && r.back()->m_id == id;
        }));
        EXPECT_EQ(host.With<MPResult>([](auto v) { return v.back()->m_status; }), 2);
        EXPECT_EQ(guard.Texts(), c.shown.isEmpty() ? QStringList() : QStringList{ c.shown });
        // Adds 1 or 0, so the expected totals after the three cases are 1, 1 and 2. The unchanged
        // total in the second case proves that no report was sent unasked.
        reports += c.reportFrame;
        // The report, when asked for, went before the result: it is there already.
        ASSERT_EQ(host.With<KVPPMachineCommand>([](auto v) { return v.size(); }), size_t(reports));
        if (c.reportFrame) {
            // The report carries the frame of the command itself, in the first case too, where a
            // named position was shown instead.
            EXPECT_TRUE(host.With<KVPPMachineCommand>([](auto v) { return v.back()->m_frame; }) == frame);
        }
    }
    EXPECT_FALSE(portal.IsResultPending());
}

TEST(KVMachinePortal, ACommandWhoseHandlerThrowsCostsOnlyItself)
{
    struct FailingPortal : Portal
    {
        // Throws for one position name and leaves every other command to the base, so both
        // outcomes can be had from a single batch.
        void ProcessMachineCommand(const KVPPMachineCommand& command) override
        {
            if (command.m_positionName == QLatin1String("bad"))
                throw std::runtime_error("no such position");
            Portal::ProcessMachineCommand(command);
        }
    };
    PromptsGuard guard;
    HostOnItsThread host(false);
    FailingPortal portal;
    portal.SetPortalPort(host.Address().GetPort());
    ASSERT_TRUE(portal.ConnectToKV(QStringLiteral("127.0.0.1"), QStringLiteral("p")));

    KVPPMachineCommand bad, good;
    bad.m_namedPosition = good.m_namedPosition = 1;
    bad.m_positionName = QStringLiteral("bad");
    good.m_positionName = QStringLiteral("park");
    MPResult first, second;
    first.m_id = 1;
    second.m_id = 2;
    // Two pairs in one batch, each result just before its own command. The second result must take
    // the place of the first, which the failed command left behind.
    ASSERT_EQ(host.Send({ &first, &bad, &second, &good }), 1);
    // The failing command sends no result; the one after it in the same batch is still served.
    ASSERT_TRUE(host.WaitFor<MPResult>(1));
    // If the failing command had sent its result too, either the count would be 2, giving -1, or
    // the single result would have id 1. Both differ from the expected 2.
    EXPECT_EQ(host.With<MPResult>([](auto v) { return v.size() == 1 ? v[0]->m_id : -1; }), 2);
    EXPECT_EQ(guard.Texts(), QStringList{ QStringLiteral("Received command to drive to named position 'park'") });
}

TEST(KVMachinePortal, WithoutAPendingResultOnlyTheFrameIsReported)
{
    PromptsGuard guard;
    HostOnItsThread host(false);
    Portal portal;
    portal.SetPortalPort(host.Address().GetPort());
    ASSERT_TRUE(portal.ConnectToKV(QStringLiteral("127.0.0.1"), QStringLiteral("p")));
    KVPPMachineCommand command;
    // m_reportFrame is left at its default, and the report awaited below depends on that default
    // being on.
    command.m_driveToFrame = 0;
    ASSERT_EQ(host.Send({ &command }), 1);
    ASSERT_TRUE(host.WaitFor<KVPPMachineCommand>(1));
    EXPECT_EQ(host.With<MPResult>([](auto v) { return v.size(); }), 0u);
}

TEST(KVMachinePortal, FailuresToListenOrToReachThePortalAreWarnings)
{
    PromptsGuard guard;
    {
        // This portal fails before it contacts anyone: it can't listen, and that one warning is
        // all it shows. The second portal below listens, but finds its port refused.
        Portal portal;
        LinkSettings s = loopbackSettings();
        s.bindAddress = QHostAddress(QStringLiteral("192.0.2.55")); // not an address of this machine
        portal.SetLinkSettings(s);
        EXPECT_FALSE(portal.ConnectToKV(QStringLiteral("127.0.0.1"), QStringLiteral("p")));
    }
    RefusingPort nobody;
    Portal portal;
    portal.SetPortalPort(nobody.port());
    EXPECT_FALSE(portal.ConnectToKV(QStringLiteral("127.0.0.1"), QStringLiteral("p")));
    const auto shown = guard.prompts->shown();
    // Must hold before the entries are read by index. Two failed connects give exactly one prompt
    // each, in the order they were made.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Unable to listen for KV packets."));
    EXPECT_EQ(shown[1].text, QStringLiteral("Could not send portal name to KV."));
    // The type also holds other flags, such as the buttons; the mask leaves only the icon to
    // compare.
    EXPECT_EQ(shown[1].type & Prompt::MB_ICONMASK, unsigned(Prompt::MB_ICONWARNING));
}

TEST(KVMachinePortal, AHostGivenByNameIsTheOnlySenderTakenAndIsAnsweredWhereItReachesTheClient)
{
    PromptsGuard guard;
    HostOnItsThread host(false);
    Portal portal;
    // Listening on every address, as a portal client does: the host is told to
    // answer where it reaches the client, and its answers come from there.
    LinkSettings s = loopbackSettings();
    s.bindAddress = QHostAddress(QHostAddress::AnyIPv4);
    portal.SetLinkSettings(s);
    portal.SetPortalPort(host.Address().GetPort());
    ASSERT_TRUE(portal.ConnectToKV(QStringLiteral("localhost"), QStringLiteral("p")));
    ASSERT_TRUE(host.WaitFor<KVPPEstablishClient>(1));
    // The header must give an address the host can connect to, not the wildcard the portal listens
    // on.
    EXPECT_EQ(host.With<QuickHeader>([](auto v) { return v[0]->GetAddress().GetComputer(); }),
              QStringLiteral("127.0.0.1"));

    KVPPMachineCommand command;
    command.m_driveToFrame = 0;
    // With neither a move nor a report asked for, a result is the only answer this command can
    // bring.
    command.m_reportFrame = 0;
    // Another address of this machine, which "localhost" does not stand for.
    MPResult strangers;
    strangers.m_id = 7;
    const int strangerSent = aside([&] {
        QTcpSocket socket;
        if (!socket.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0))
            return -1;
        socket.connectToHost(QHostAddress::LocalHost, quint16(portal.GetListeningAddress().GetPort()));
        if (!socket.waitForConnected(2000))
            return -1;
        return QuickSock::SendData(socket, { &strangers, &command }, 2000);
    });
    ASSERT_NE(strangerSent, -1); // (refused or not, a closed connection is all the stranger sees)

    MPResult hosts;
    hosts.m_id = 8;
    ASSERT_EQ(host.Send({ &hosts, &command }), 1);
    ASSERT_TRUE(host.WaitFor<MPResult>(1));
    // The stranger's batch was sent first with the same command, so a first result with id 8 shows
    // that no result 7 came before it.
    EXPECT_EQ(host.With<MPResult>([](auto v) { return v[0]->m_id; }), 8);
}

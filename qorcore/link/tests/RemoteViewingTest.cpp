// Remote window viewing over loopback with a viewable whose pictures the test makes: registering, the window list
// and discovery, the watch of a viewer from its first picture on, acknowledgements, viewers that go away, and
// pictures that cannot be had.
#include "RemoteViewerStub.h"

#include "qorcore/foundation/ScreenAreaPacking.h"
#include "qorcore/link/services/RemoteDialogServer.h"
#include "qorcore/link/services/RemoteViewable.h"
#include "qorcore/link/messages/RemoteWndMessages.h"
#include "qorcore/link/messages/ScreenShotMessages.h"

#include <gtest/gtest.h>
#include <future>

using namespace linktest;

namespace {

// Pictures of a single colour; the colour says which picture a viewer holds. No picture while unavailable.
class PlainViewable : public RemoteViewable
{
public:
    // The loopback settings have to be in place before the viewable opens a listener of its own,
    // which is where viewers send their acknowledgements.
    explicit PlainViewable(const QString& name)
    {
        SetName(name);
        SetLinkSettings(loopbackSettings());
    }

    // Draws the picture in memory, wraps it in a device context and packs it from there, so no
    // screen or real window is needed. The caller owns the packer. A null result stands for a
    // failed capture, which leaves the waiting viewers queued.
    std::unique_ptr<CImagePacker> GetImage() override
    {
        if (!available)
            return nullptr;
        QImage picture(4, 3, QImage::Format_RGB32);
        picture.fill(colour);
        const CDC dc(picture);
        auto packer = std::make_unique<CImagePacker>();
        packer->PackFromDC(&dc, picture.rect());
        return packer;
    }

    using RemoteViewable::UpdatePendingRemoteViewers;

    bool available = true;
    // Read at each capture, so a change made between two updates shows in the next picture and not
    // in one already sent.
    QRgb colour = qRgb(10, 20, 30);
};

// Unpacks the shot and takes its top left pixel, which is enough because the picture has one
// colour. A missing shot or an empty packer gives 0. That cannot pass for a real picture, since
// qRgb sets the alpha byte to 255.
QRgb ColourOf(ScreenShotImage* shot)
{
    if (!shot)
        return 0;
    CImagePacker packer;
    shot->GetContents(packer);
    if (!packer.GetDibSection())
        return 0;
    return packer.GetDibSection()->ToImage().pixel(0, 0);
}

// Both ends run in one process: the server under test, and viewers on the peer thread. Discovery
// is bound to loopback in the constructor, before a test calls Listen, because the listener takes
// its discovery settings with it.
class RemoteViewing : public ::testing::Test
{
protected:
    RemoteViewing()
    {
        server.SetLinkSettings(loopbackSettings());
        server.SetDiscovery(0, 0, UdpSettings::Loopback());
    }

    // A failed ASSERT in a helper leaves only the helper, so the test body would still run on
    // after it.
    void Listen() { ASSERT_EQ(server.SetupListener(0), 1); }
    // Port 0 lets the system choose, so the real port has to be read back from the listener. Call
    // this only after Listen.
    SockAddress Server() const
    {
        return SockAddress(QStringLiteral("127.0.0.1"), server.GetListeningAddress().GetPort());
    }
    // Asks for the list and returns it (null when none came).
    RemoteWndListResponse* List(Viewer& viewer)
    {
        // Counted before the request goes out, because the answer may arrive before Send returns.
        // The answer is then the message at this index: a viewer holding 3 messages finds its list
        // at index 3.
        const size_t before = viewer.Sock().Count();
        EXPECT_EQ(viewer.Send(Server(), RemoteWndListRequest()), 1);
        if (!viewer.WaitFor(before + 1))
            return nullptr;
        return viewer.Sock().At<RemoteWndListResponse>(before);
    }
    // A viewer chooses windows with the same message class that the server uses for its list. The
    // names are left empty, so the choice rests on the ids alone.
    static int Select(Viewer& viewer, const SockAddress& to, std::initializer_list<int> ids)
    {
        RemoteWndListResponse selection;
        for (int id : ids)
            selection.m_identifiers.Add(std::make_unique<RemoteWndIdentifier>(QString(), id));
        return viewer.Send(to, selection);
    }

    // Declared before the server, so it is destroyed after it and the viewers' thread outlasts the
    // server's shutdown.
    PeerThread peer;
    RemoteDialogServerWrapper server;
};

} // namespace

TEST_F(RemoteViewing, RegisteringNumbersViewablesAndRefusesATakenId)
{
    PlainViewable first(QStringLiteral("one")), second(QStringLiteral("two")), clash(QStringLiteral("three"));
    EXPECT_EQ(server.IsAnythingViewable(), 0);
    ASSERT_EQ(server.AddRemoteViewable(first), 1);
    ASSERT_EQ(server.AddRemoteViewable(second), 1);
    EXPECT_EQ(second.GetId(), first.GetId() + 1);
    EXPECT_EQ(server.IsAnythingViewable(), 1);

    // An id set by hand is kept on registering, so it can collide. The refusal must leave the
    // earlier holder in place, which the lookup by id confirms.
    clash.SetId(second.GetId());
    EXPECT_EQ(server.AddRemoteViewable(clash), 0);
    EXPECT_EQ(server.FindViewableWnd(second.GetId()), &second);

    clash.SetPrefixText(QStringLiteral("cell 4"));
    EXPECT_EQ(clash.GetName(), QStringLiteral("cell 4 : three"));
}

TEST_F(RemoteViewing, TheListAndDiscoveryDescribeWhatIsViewable)
{
    Listen();
    Viewer viewer(peer);
    qint16 type = 0, version = 0;
    // Starts non-empty so that the later comparison shows that GetDeviceInfo really clears it.
    QString name, extra = QStringLiteral("x");
    qint32 port = 0;
    quint8 unavailable = 0;

    RemoteWndListResponse* empty = List(viewer);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->m_identifiers.GetSize(), 0u);
    server.GetListener()->GetDeviceInfo(type, version, name, port, unavailable, extra);
    EXPECT_EQ(type, 5);
    EXPECT_EQ(version, 1);
    EXPECT_EQ(name, QStringLiteral("Remote Window Viewer"));
    EXPECT_EQ(quint32(port), server.GetListeningAddress().GetPort());
    EXPECT_EQ(unavailable, 1);
    EXPECT_EQ(extra, QString());

    // Registered while the listener is already running: the next list request must show both, in
    // the order they were added, and the unavailable flag must drop from 1 to 0.
    PlainViewable a(QStringLiteral("alpha")), b(QStringLiteral("beta"));
    b.SetPrefixText(QStringLiteral("p"));
    server.AddRemoteViewable(a);
    server.AddRemoteViewable(b);
    RemoteWndListResponse* list = List(viewer);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->m_identifiers.GetSize(), 2u);
    EXPECT_EQ(list->m_identifiers[0].m_name, QStringLiteral("alpha"));
    EXPECT_EQ(list->m_identifiers[0].m_id, a.GetId());
    EXPECT_EQ(list->m_identifiers[1].m_name, QStringLiteral("p : beta"));
    server.GetListener()->GetDeviceInfo(type, version, name, port, unavailable, extra);
    EXPECT_EQ(unavailable, 0);
}

TEST_F(RemoteViewing, TheServerAnswersDiscoveryWithItsPort)
{
    // Keeps a copy of each response, because the test looks at it after the callback has returned.
    // It is declared ahead of the receiver and so outlives it.
    struct Answers : CBTNotify
    {
        std::vector<CIDResponse> heard;
        void ProcessReceivedPacket(CBTPacket& packet, const QString&, quint32) override
        {
            if (packet.IsKindOf(RUNTIME_CLASS(CIDResponse)))
                heard.push_back(static_cast<const CIDResponse&>(packet));
        }
    } answers;
    CBTReceiver receiver;
    receiver.SetSettings(UdpSettings::Loopback());
    QString error;
    ASSERT_EQ(receiver.ListenForBroadcasts(0, &answers, error), 1) << error.toStdString();
    // The order matters here. The receiver has to be listening before its port is known, that port
    // is given to the server as the place for its answers, and only then does Listen start the
    // server's own discovery receiver.
    server.SetDiscovery(0, receiver.GetPort(), UdpSettings::Loopback());
    Listen();

    CBTTransmitter transmitter;
    transmitter.SetSettings(UdpSettings::Loopback());
    const quint32 discovery = server.GetListener()->Receiver().GetPort();
    ASSERT_EQ(transmitter.BroadcastPacket(CIDRequest(RemoteDialogServerWrapper::kDeviceType, 0), discovery, error), 1)
        << error.toStdString();
    // The answer comes back as a separate datagram, so a successful broadcast does not mean that
    // it has been heard yet.
    ASSERT_TRUE(waitUntil([&] { return !answers.heard.empty(); }));
    EXPECT_EQ(answers.heard[0].m_type, 5);
    EXPECT_EQ(quint32(answers.heard[0].m_port), server.GetListeningAddress().GetPort());
    // No window has been registered in this test, so the server reports itself as unavailable
    // while still answering.
    EXPECT_EQ(answers.heard[0].m_unavailable, 1);
}

TEST_F(RemoteViewing, AViewerIsServedOnePicturePerAcknowledgement)
{
    Listen();
    PlainViewable window(QStringLiteral("w"));
    // With the timer off, a queued viewer is served only by SignalRemoteUpdate, which makes the
    // message counts below exact.
    window.SetRemoteTimerUpdates(0);
    server.AddRemoteViewable(window);
    Viewer viewer(peer);

    // Unknown ids and a window named twice start one watch with one picture.
    ASSERT_EQ(Select(viewer, Server(), { 999, window.GetId(), window.GetId() }), 1);
    // The first message says where the window listens and the second is the picture. The port is
    // the window's own, so acknowledgements go to the window and not to the server.
    ASSERT_TRUE(viewer.WaitFor(2));
    const RemoteWndConnection* opened = viewer.Sock().At<RemoteWndConnection>(0);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->m_closing, 0);
    EXPECT_EQ(quint32(opened->m_port), window.GetListeningAddress().GetPort());
    EXPECT_EQ(ColourOf(viewer.Sock().At<ScreenShotImage>(1)), qRgb(10, 20, 30));
    ASSERT_EQ(server.GetWatchers().size(), 1u);
    EXPECT_EQ(server.GetWatchers()[0].address, viewer.Address());

    // Two acknowledgements before the next update queue the viewer once, and the update sends one picture.
    const SockAddress at(opened->m_address, quint32(opened->m_port));
    // Changed after the first picture was sent: finding red in the next one shows that it was
    // captured anew and not repeated.
    window.colour = qRgb(200, 0, 0);
    ASSERT_EQ(viewer.Send(at, ScreenShotACK()), 1);
    ASSERT_EQ(viewer.Send(at, ScreenShotACK()), 1);
    // Read with no wait, so the test relies on an acknowledgement having been handled by the time
    // Send returns.
    EXPECT_EQ(window.GetPendingCount(), 1u);
    EXPECT_EQ(viewer.Sock().Count(), 2u) << "with timer updates off nothing goes before the program says so";
    window.SignalRemoteUpdate();
    ASSERT_TRUE(viewer.WaitFor(3));
    EXPECT_EQ(ColourOf(viewer.Sock().At<ScreenShotImage>(2)), qRgb(200, 0, 0));
    // The picture can reach the viewer a moment before the sending worker is marked as finished,
    // so its arrival alone does not show that the window is idle.
    ASSERT_TRUE(waitUntil([&] { return !window.IsSending(); }));
    EXPECT_EQ(window.GetPendingCount(), 0u);

    // A request is answered at once.
    ASSERT_EQ(viewer.Send(at, ScreenShotRequest()), 1);
    ASSERT_TRUE(viewer.WaitFor(4));
    EXPECT_TRUE(viewer.Sock().At<ScreenShotImage>(3));

    // With timer updates on, an acknowledgement is followed by a picture without the program's help.
    window.SetRemoteTimerUpdates(1);
    ASSERT_EQ(viewer.Send(at, ScreenShotACK()), 1);
    ASSERT_TRUE(viewer.WaitFor(5));
    EXPECT_TRUE(viewer.Sock().At<ScreenShotImage>(4));

    // The viewer ends its watch.
    const SockAddress self = viewer.Address();
    // The closing notice goes to the server, which keeps the watches, and names the viewer by its
    // own address and port. The last argument, 1, marks it as closing.
    ASSERT_EQ(viewer.Send(Server(), RemoteWndConnection(self.GetComputer(), int(self.GetPort()), 1)), 1);
    EXPECT_TRUE(server.GetWatchers().empty());
}

TEST_F(RemoteViewing, AViewerThatWentAwayDoesNotStopTheOthers)
{
    Listen();
    PlainViewable window(QStringLiteral("w"));
    window.SetRemoteTimerUpdates(0);
    server.AddRemoteViewable(window);
    Viewer gone(peer), staying(peer);
    ASSERT_EQ(Select(gone, Server(), { window.GetId() }), 1);
    ASSERT_EQ(Select(staying, Server(), { window.GetId() }), 1);
    ASSERT_TRUE(gone.WaitFor(2) && staying.WaitFor(2));
    EXPECT_EQ(server.GetWatchers().size(), 2u);

    const SockAddress at = window.GetListeningAddress();
    // Both viewers are queued before one closes, so the update has to deal with an address that no
    // longer answers and still reach the other.
    ASSERT_EQ(gone.Send(at, ScreenShotACK()), 1);
    ASSERT_EQ(staying.Send(at, ScreenShotACK()), 1);
    gone.Close();
    window.SignalRemoteUpdate();
    ASSERT_TRUE(staying.WaitFor(3));
    // A signal given during a send starts no update. Without this wait the second signal below
    // could be lost, and the viewer would stay queued.
    ASSERT_TRUE(waitUntil([&] { return !window.IsSending(); }));

    // The server still answers, and the viewer that is left is served again.
    EXPECT_TRUE(List(staying));
    ASSERT_EQ(staying.Send(at, ScreenShotACK()), 1);
    window.SignalRemoteUpdate();
    // Five messages: the opening notice, the first picture, the picture after the first signal,
    // the list, and the picture after the second signal at index 4.
    ASSERT_TRUE(staying.WaitFor(5));
    EXPECT_TRUE(staying.Sock().At<ScreenShotImage>(4));
}

TEST_F(RemoteViewing, AViewerWaitsWhileThereIsNoPicture)
{
    Listen();
    PlainViewable window(QStringLiteral("w"));
    window.SetRemoteTimerUpdates(0);
    window.available = false;
    server.AddRemoteViewable(window);
    Viewer viewer(peer);

    ASSERT_EQ(Select(viewer, Server(), { window.GetId() }), 1);
    // The selection is accepted although no picture can be had. The viewer goes into the window's
    // queue and the server opens no watch for it.
    EXPECT_EQ(window.GetPendingCount(), 1u);
    EXPECT_TRUE(server.GetWatchers().empty());
    window.SignalRemoteUpdate();
    EXPECT_EQ(window.GetPendingCount(), 1u) << "a failed capture keeps the viewer queued";

    window.available = true;
    window.SignalRemoteUpdate();
    // The picture is the very first message here, as the window serves its queue without an
    // opening notice.
    ASSERT_TRUE(viewer.WaitFor(1));
    EXPECT_TRUE(viewer.Sock().At<ScreenShotImage>(0));
}

TEST_F(RemoteViewing, AnUpdateInProgressBlocksTheNextFromTheStart)
{
    // No server takes part: an acknowledgement sent straight to the window's listener is enough to
    // queue its sender.
    PlainViewable window(QStringLiteral("w"));
    window.SetRemoteTimerUpdates(0);
    window.SetupListener(0);
    Viewer first(peer), second(peer);
    ASSERT_EQ(first.Send(window.GetListeningAddress(), ScreenShotACK()), 1);
    ASSERT_EQ(second.Send(window.GetListeningAddress(), ScreenShotACK()), 1);

    // The viewers' thread is held, so the update's send cannot finish while the test looks.
    std::promise<void> go;
    // A shared future can be copied, so the posted function can hold one of its own and stay
    // copyable.
    std::shared_future<void> held = go.get_future().share();
    // Releases the viewers' thread on every way out, including a failed ASSERT. Being declared
    // last it is destroyed first, so the thread is free again before the viewers and the peer are
    // torn down.
    struct Release
    {
        std::promise<void>& go;
        ~Release() { go.set_value(); }
    } release{ go };
    peer.Post([held] { held.wait(); });

    // Starting the update takes both viewers off the queue. The acknowledgement below then makes
    // the count 1, and it must still be 1 after the signal: a second update would have taken it
    // back to 0.
    ASSERT_EQ(window.UpdatePendingRemoteViewers(), 1);
    EXPECT_TRUE(window.IsSending());
    // No tick or signal may start a second update (and replace the worker) before the first has sent.
    ASSERT_EQ(second.Send(window.GetListeningAddress(), ScreenShotACK()), 1);
    window.SignalRemoteUpdate();
    EXPECT_EQ(window.GetPendingCount(), 1u);
}

TEST_F(RemoteViewing, RemovingAWindowEndsItsWatches)
{
    Listen();
    auto window = std::make_unique<PlainViewable>(QStringLiteral("w"));
    server.AddRemoteViewable(*window);
    Viewer viewer(peer);
    ASSERT_EQ(Select(viewer, Server(), { window->GetId() }), 1);
    ASSERT_TRUE(viewer.WaitFor(2));

    // The first call finds the window and ends its watches. The second finds nothing registered
    // and reports false.
    EXPECT_TRUE(server.RemoveRemoteViewable(*window));
    EXPECT_FALSE(server.RemoveRemoteViewable(*window));
    EXPECT_EQ(server.IsAnythingViewable(), 0);
    EXPECT_TRUE(server.GetWatchers().empty());
    // The viewer has acknowledged nothing, so no further picture is due and the third message can
    // only be the closing notice.
    ASSERT_TRUE(viewer.WaitFor(3));
    const RemoteWndConnection* closed = viewer.Sock().At<RemoteWndConnection>(2);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->m_closing, 1);
    EXPECT_EQ(window->GetName(), QStringLiteral("w")) << "the window stays alive";
}

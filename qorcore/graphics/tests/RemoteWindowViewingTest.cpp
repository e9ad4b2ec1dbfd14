// Watching a window of the program from a viewer on loopback: the viewer lists the window, selects it, receives
// its pixels, acknowledges and receives the next picture. A covered window is sent as the notice, and a window
// without a rendering sends nothing.
#include "testsupport/RemoteViewerStub.h"

#include "qorcore/graphics/RemoteWndViewable.h"
#include "qorcore/foundation/ScreenAreaPacking.h"
#include "qorcore/link/services/RemoteDialogServer.h"
#include "qorcore/link/messages/RemoteWndMessages.h"
#include "qorcore/link/messages/ScreenShotMessages.h"

#include <QPainter>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace linktest;

namespace {

// Four quarters of different colours; the first follows the test.
class Quarters : public QWidget
{
public:
    Quarters()
    {
        setWindowTitle(QStringLiteral("Cell monitor"));
        // 40 x 30 is exactly the area of the four 20 x 15 quarters that paintEvent fills. The
        // tests expect pictures of this size.
        setGeometry(100, 100, 40, 30);
    }
    // Read at paint time. A test can change it without calling update(), because grab() renders
    // the widget afresh.
    QColor first = Qt::red;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(0, 0, 20, 15, first);
        p.fillRect(20, 0, 20, 15, Qt::green);
        p.fillRect(0, 15, 20, 15, Qt::blue);
        p.fillRect(20, 15, 20, 15, QColor(90, 90, 90));
    }
};

// A null shot or one without a surface gives a null QImage, so a message of the wrong type shows
// up as a failed comparison instead of a crash.
QImage Pixels(ScreenShotImage* shot)
{
    if (!shot)
        return {};
    CImagePacker packer;
    shot->GetContents(packer);
    return packer.GetDibSection() ? packer.GetDibSection()->ToImage() : QImage();
}

// Takes no ownership. Passing get() of a temporary unique_ptr works because the temporary lives
// until the end of the full expression.
QImage Pixels(CImagePacker* packer)
{
    return packer && packer->GetDibSection() ? packer->GetDibSection()->ToImage() : QImage();
}

// The expected picture, brought to RGB32 so that QImage's == compares colours and does not fail on
// a different format.
QImage Rendering(QWidget& window)
{
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST(RemoteWindowViewing, AViewerWatchesAWindowsPixels)
{
    Quarters window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    RemoteDialogServerWrapper server;
    server.SetLinkSettings(loopbackSettings());
    server.SetDiscovery(0, 0, UdpSettings::Loopback());
    ASSERT_EQ(server.SetupListener(0), 1);
    RemoteWndViewable viewable;
    viewable.SetLinkSettings(loopbackSettings());
    viewable.SetWindowHandle(&window);
    ASSERT_EQ(server.AddRemoteViewable(viewable), 1);
    // The listener was set up with port 0, which leaves the choice to the system, so the real port
    // has to be read back.
    const SockAddress at(QStringLiteral("127.0.0.1"), server.GetListeningAddress().GetPort());

    PeerThread peer;
    Viewer viewer(peer);
    ASSERT_EQ(viewer.Send(at, RemoteWndListRequest()), 1);
    // WaitFor takes the total received so far, not the number of new messages: 1 for the list, 3
    // once the connection and the first picture are in, 4 after the acknowledgement. At uses the
    // matching index from 0.
    ASSERT_TRUE(viewer.WaitFor(1));
    const RemoteWndListResponse* list = viewer.Sock().At<RemoteWndListResponse>(0);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->m_identifiers.GetSize(), 1u);
    EXPECT_EQ(list->m_identifiers[0].m_name, QStringLiteral("Cell monitor"));

    // A selection is the list message sent back with just the chosen identifiers in it, here a
    // copy of the single entry.
    RemoteWndListResponse selection;
    selection.m_identifiers.AddCopy(list->m_identifiers[0]);
    ASSERT_EQ(viewer.Send(at, selection), 1);
    ASSERT_TRUE(viewer.WaitFor(3));
    const RemoteWndConnection* opened = viewer.Sock().At<RemoteWndConnection>(1);
    ASSERT_TRUE(opened);
    const QImage first = Pixels(viewer.Sock().At<ScreenShotImage>(2));
    ASSERT_EQ(first.size(), QSize(40, 30));
    EXPECT_EQ(first, Rendering(window));
    EXPECT_EQ(first.pixel(5, 5), qRgb(255, 0, 0));

    // The next picture shows the window as it is when the viewer has acknowledged.
    window.first = QColor(250, 200, 0);
    // The acknowledgement goes to the address and port announced in RemoteWndConnection, not to
    // the listener that took the earlier requests. The colour must change before it is sent, since
    // the answer may be grabbed at once.
    ASSERT_EQ(viewer.Send(SockAddress(opened->m_address, quint32(opened->m_port)), ScreenShotACK()), 1);
    ASSERT_TRUE(viewer.WaitFor(4));
    const QImage next = Pixels(viewer.Sock().At<ScreenShotImage>(3));
    EXPECT_EQ(next, Rendering(window));
    EXPECT_EQ(next.pixel(5, 5), qRgb(250, 200, 0));
}

TEST(RemoteWindowViewing, ACoveredWindowIsSentAsTheNotice)
{
    Quarters window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    RemoteWndViewable viewable;
    viewable.SetWindowHandle(&window);
    EXPECT_FALSE(RemoteWndViewable::IsOverlapped(&window));

    // Only a window that stays above covers it.
    QWidget below;
    below.setGeometry(110, 110, 20, 20);
    below.show();
    EXPECT_FALSE(RemoteWndViewable::IsOverlapped(&window));
    QWidget above(nullptr, Qt::WindowStaysOnTopHint);
    // This covers 20 x 20 pixels in the middle of the window. Partial cover is enough for the
    // whole picture to be replaced.
    above.setGeometry(110, 110, 20, 20);
    above.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&above));
    EXPECT_TRUE(RemoteWndViewable::IsOverlapped(&window));

    std::unique_ptr<CImagePacker> notice = viewable.GetImage();
    const QImage pixels = Pixels(notice.get());
    ASSERT_EQ(pixels.size(), QSize(40, 30));
    // The corner is not under the covering window and would be red in a real picture, so this
    // colour shows that the notice fills the full 40 x 30 area.
    EXPECT_EQ(pixels.pixel(0, 0), qRgb(0, 100, 255));

    // Overlap is tested anew for each picture, so the real pixels return as soon as the cover is
    // gone.
    above.hide();
    EXPECT_EQ(Pixels(viewable.GetImage().get()).pixel(5, 5), qRgb(255, 0, 0));
}

TEST(RemoteWindowViewing, WithoutARenderingThereIsNoPicture)
{
    RemoteWndViewable viewable;
    EXPECT_FALSE(viewable.GetImage()) << "no window";

    QWidget empty;
    empty.resize(0, 0);
    viewable.SetWindowHandle(&empty);
    CImagePacker packer;
    // A widget of size 0 x 0 is a valid handle with nothing to render: the update reports 0 and
    // leaves the packer unpacked.
    EXPECT_EQ(viewable.UpdateWindowHWNDImage(packer), 0);
    EXPECT_FALSE(packer.IsPacked());
    EXPECT_FALSE(viewable.GetImage());

    {
        // gone is destroyed at the end of this block while still set as the window. GetImage must
        // notice this and return null, so the viewable cannot rely on a bare pointer.
        QWidget gone;
        viewable.SetWindowHandle(&gone);
    }
    EXPECT_FALSE(viewable.GetImage()) << "the window was destroyed";
}

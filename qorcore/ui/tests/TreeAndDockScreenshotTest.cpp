// Pictures of the coloured, check-box and browse trees side by side, and of a dialog docked into a host frame.
#include "WindowShot.h"
#include "qorcore/ui/CDockManagerClient.h"
#include "qorcore/ui/CDockingBtnCtrl.h"
#include "qorcore/ui/CTreeCtrlEx.h"
#include "qorcore/ui/DockWrapper.h"
#include "qorcore/ui/HostFrameChannel.h"
#include "qorcore/ui/KVBrowseTree.h"
#include "qorcore/ui/SelectionTreeCtrl.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

// Puts the three trees in one row of a single host, so that one picture holds them all. The items
// get their parent in the constructor, and the trees pass to the host through its layout, so
// nothing is deleted by hand.
TEST(UiTreeScreenshot, ColouredCheckAndBrowseTrees)
{
    QWidget host;
    host.setWindowTitle(QStringLiteral("Tree controls"));
    auto* row = new QHBoxLayout(&host);

    auto* coloured = new CTreeCtrlEx;
    auto* cell = new QTreeWidgetItem(coloured, QStringList{ QStringLiteral("Cell 4") });
    auto* ok = new QTreeWidgetItem(cell, QStringList{ QStringLiteral("Robot 1: calibrated") });
    auto* bad = new QTreeWidgetItem(cell, QStringList{ QStringLiteral("Robot 2: 3 poses rejected") });
    auto* plain = new QTreeWidgetItem(cell, QStringList{ QStringLiteral("Robot 3") });
    coloured->SetItemColor(ok, 0x008000u);
    coloured->SetItemColor(bad, 0x0000C0u);
    coloured->SetItemBold(bad, 1);
    LogFont mono;
    mono.lfHeight = -12;
    mono.lfFaceName = QStringLiteral("DejaVu Sans Mono");
    coloured->SetItemFont(plain, mono);
    // Expansion acts on the items present at the time of the call, so it comes after the last one
    // is added; under a closed parent the robots would be missing from the picture.
    coloured->expandAll();
    row->addWidget(coloured);

    auto* checks = new SelectionTreeCtrl;
    auto* poses = new QTreeWidgetItem(checks, QStringList{ QStringLiteral("All poses") });
    checks->SetCheckState(poses, 0);
    for (int group = 1; group <= 2; ++group) {
        auto* g = new QTreeWidgetItem(poses, QStringList{ QStringLiteral("Group %1").arg(group) });
        // Group 1 is checked with all three of its poses, while group 2 is unchecked although its
        // Pose 2 is checked. The picture thus holds a uniform group beside a mixed one.
        checks->SetCheckState(g, group == 1);
        for (int pose = 1; pose <= 3; ++pose)
            checks->SetCheckState(new QTreeWidgetItem(g, QStringList{ QStringLiteral("Pose %1").arg(pose) }),
                                  group == 1 || pose == 2);
    }
    checks->expandAll();
    row->addWidget(checks);

    auto* browse = new KVBrowseTree(nullptr, UdpSettings::Loopback());
    // Listening on a free loopback port; the request goes nowhere, the answers are handed in below.
    browse->SetPorts(0, 0);
    browse->Initialize(7, 0);
    const struct
    {
        const char* computer;
        const char* job;
        const char* name;
        qint16 type;
        quint8 inUse;
    } answers[] = { { "cell4-pc", "Robot cell 4", "Laser tracker", 7, 0 },
                    { "cell4-pc", "Robot cell 4", "Arm", 5, 0 },
                    { "lab-pc", "Bench", "Spare tracker", 7, 1 } };
    for (const auto& a : answers) {
        CIDResponse answer;
        answer.m_type = a.type;
        answer.m_version = 1;
        answer.m_name = QString::fromLatin1(a.name);
        answer.m_port = 6008;
        answer.m_computer = QString::fromLatin1(a.computer);
        answer.m_unavailable = a.inUse;
        answer.m_extra = QString::fromLatin1(a.job);
        browse->ProcessReceivedPacket(answer, QStringLiteral("10.0.0.%1").arg(int(a.inUse) + 5), 1501);
    }
    row->addWidget(browse);

    host.resize(760, 220);
    const QImage picture = windowshot::Take(host, QStringLiteral("tree-controls"));
    // Only the picture as a whole is checked; colours, fonts and check marks are not asserted on.
    EXPECT_TRUE(windowshot::LooksLikeWindow(picture, host));
}

TEST(UiDockScreenshot, DialogDockedIntoTheHostFrame)
{
    QWidget frame;
    frame.setWindowTitle(QStringLiteral("Meridex"));
    // Gives a plain widget the class name that the dock client names for its host, so that it can
    // play the host frame.
    HostFrameChannel::SetWindowClass(&frame, CDockManagerClient::HostWindowClass());
    frame.resize(520, 320);
    auto* layout = new QVBoxLayout(&frame);
    layout->addWidget(new QLabel(QStringLiteral("Host frame")));
    auto* container = new QWidget;
    container->setAutoFillBackground(true);
    QPalette shade = container->palette();
    shade.setColor(QPalette::Window, QColor(210, 220, 235));
    container->setPalette(shade);
    layout->addWidget(container, 1);
    frame.show();

    // Declared after the frame on purpose. Once docked, this stack object is a child of the
    // container, and the reverse order of destruction takes it out before the frame deletes its
    // children; otherwise the frame would delete an object that lives on the stack.
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Instrument"));
    auto* rows = new QVBoxLayout(&dialog);
    auto* button = new CDockingBtnCtrl;
    button->setFixedSize(30, 30);
    rows->addWidget(button);
    rows->addWidget(new QLabel(QStringLiteral("Tracker ready")));
    dialog.resize(180, 110);
    // Its own background, so that its place in the host's container shows.
    dialog.setAutoFillBackground(true);
    QPalette own = dialog.palette();
    own.setColor(QPalette::Window, QColor(245, 245, 240));
    dialog.setPalette(own);
    DockWrapper wrapper;
    // The wrapper has its button, its host and the dialog's command route before the dialog is
    // shown and the button clicked; the commands sent further down arrive by that route.
    wrapper.SetDockingBtnCtrl(button);
    wrapper.SetKVMainFrameHandle(&frame);
    wrapper.RouteCommandsOf(&dialog);
    dialog.show();
    ASSERT_EQ(wrapper.CheckDockability(QStringLiteral("127.0.0.1"), QString()), 1);
    button->click();
    // The host's answer to the dock request.
    HostFrameChannel::SendCommand(&dialog, CDockManagerClient::kAttach, container);
    // Attaching comes first and showing second, both naming the same container.
    HostFrameChannel::SendCommand(&dialog, CDockManagerClient::kShowDocked, container);
    // The new parent is the proof of docking; without it the picture below would show an empty
    // container.
    ASSERT_EQ(dialog.parentWidget(), container);
    // Lets pending layout and paint events run, so that the picture shows the dialog in its final
    // place.
    QApplication::processEvents();

    const QImage picture = windowshot::Take(frame, QStringLiteral("dialog-docked"));
    EXPECT_TRUE(windowshot::LooksLikeWindow(picture, frame));
}

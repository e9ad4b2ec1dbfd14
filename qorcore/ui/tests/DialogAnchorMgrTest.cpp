#include "qorcore/ui/DialogAnchorMgr.h"
#include "qorcore/ui/QorDataExchange.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(DialogAnchorMgr, AnchoredRectangles)
{
    // A control at (10, 20), 50 x 30, in a 200 x 100 client area: margins 140 right and 50 bottom.
    const DialogAnchorMgr::Snapshot snapshot{10, 20, 140, 50};
    const QRect now(10, 20, 50, 30);
    const QSize grown(300, 160); // wider by 100, taller by 60
    const struct { std::uint8_t flags; QRect expected; } cases[] = {
        {0, now},                              // not anchored: stays
        {1 | 2, now},                          // left and top: stays
        {4, QRect(110, 20, 50, 30)},           // right only: follows the edge, keeps its width
        {1 | 4, QRect(10, 20, 150, 30)},       // left and right: stretches
        {8, QRect(10, 80, 50, 30)},            // bottom only: follows the edge, keeps its height
        {2 | 8, QRect(10, 20, 50, 90)},        // top and bottom: stretches
        {1 | 2 | 4 | 8, QRect(10, 20, 150, 90)},
        {4 | 8, QRect(110, 80, 50, 30)},       // a corner button
    };
    for (const auto& c : cases)
        EXPECT_EQ(DialogAnchorMgr::AnchoredRect(now, c.flags, snapshot, grown), c.expected) << int(c.flags);
    // Shrinking works the same way.
    EXPECT_EQ(DialogAnchorMgr::AnchoredRect(now, 1 | 4, snapshot, QSize(180, 100)), QRect(10, 20, 30, 30));
}

TEST(DialogAnchorMgr, ResizedDialogMovesOnlyAnchoredControlsKnownAtTheSnapshot)
{
    QDialog dialog;
    dialog.resize(200, 100);
    auto* edit = new QLineEdit(&dialog);
    edit->setGeometry(10, 10, 120, 24);
    QorDataExchange::SetControlId(*edit, 1001);
    auto* ok = new QPushButton(&dialog);
    ok->setGeometry(140, 70, 50, 24);
    QorDataExchange::SetControlId(*ok, 1);
    auto* loose = new QPushButton(&dialog);
    loose->setGeometry(10, 70, 50, 24);
    QorDataExchange::SetControlId(*loose, 2);

    DialogAnchorMgr anchors(&dialog);
    anchors.SetAnchors(1001, DialogAnchorMgr::Left | DialogAnchorMgr::Right);
    anchors.SetAnchors(1, DialogAnchorMgr::Right | DialogAnchorMgr::Bottom);
    anchors.SetAnchors(3, DialogAnchorMgr::Right);
    anchors.TakeInitialSnapshot();
    auto* late = new QPushButton(&dialog); // made after the snapshot: never moved
    late->setGeometry(5, 5, 10, 10);
    QorDataExchange::SetControlId(*late, 3);

    dialog.resize(300, 150);
    anchors.UpdateControlsForCurrentDialogSize();
    EXPECT_EQ(edit->geometry(), QRect(10, 10, 220, 24));
    EXPECT_EQ(ok->geometry(), QRect(240, 120, 50, 24));
    EXPECT_EQ(loose->geometry(), QRect(10, 70, 50, 24));
    EXPECT_EQ(late->geometry(), QRect(5, 5, 10, 10));

    DialogAnchorMgr copy = anchors; // a copy manages the same dialog with the same snapshot
    dialog.resize(200, 100);
    copy.UpdateControlsForCurrentDialogSize();
    EXPECT_EQ(ok->geometry(), QRect(140, 70, 50, 24));
}

TEST(WindowLayoutMgr, DockedCornersLeaveRoomForTheTaskBar)
{
    const QSize screen(1000, 800);
    const QSize window(200, 100);
    const QRect bottomBar(0, 760, 1000, 40), rightBar(950, 0, 50, 800), leftBar(0, 0, 60, 800),
        topBar(0, 0, 1000, 30), none;
    const struct { int type; QRect bar; QPoint expected; } cases[] = {
        {1, none, {0, 0}},        {2, none, {800, 0}},      {3, none, {0, 700}},      {4, none, {800, 700}},
        {1, bottomBar, {0, 0}},   {3, bottomBar, {0, 660}}, {4, bottomBar, {800, 660}},
        {2, rightBar, {750, 0}},  {4, rightBar, {750, 700}}, {3, rightBar, {0, 700}},
        {1, leftBar, {60, 0}},    {3, leftBar, {60, 700}},  {2, leftBar, {800, 0}},
        {1, topBar, {0, 30}},     {2, topBar, {800, 30}},   {4, topBar, {800, 700}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowLayoutMgr::DockedPosition(window, c.type, screen, c.bar), c.expected)
            << c.type << " " << c.bar.x() << "," << c.bar.y();
}

// Pictures of the static, indicator and tree controls and of an anchored dialog, each in a small host window.
#include "WindowShot.h"
#include "qorcore/ui/DialogAnchorMgr.h"
#include "qorcore/ui/FancyList.h"
#include "qorcore/ui/QorDataExchange.h"
#include "qorcore/ui/StaticControls.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <gtest/gtest.h>

// Captions sit in column 0 and the samples in columns 1 to 4; wide samples span those four columns
// and the warning box spans all five. Everything added to a layout becomes a child of its window,
// so the host on the stack frees the controls made with new.
TEST(UiControlsScreenshot, StaticAndIndicatorControls)
{
    QWidget host;
    host.setWindowTitle(QStringLiteral("Static controls"));
    auto* grid = new QGridLayout(&host);

    grid->addWidget(new QLabel(QStringLiteral("Fitted text:")), 0, 0);
    auto* fitted = new CForceFitStatic(
        QStringLiteral("/home/operator/calibrations/cell 4/robot 2/2024-05-17 morning run/poses.txt"));
    // Equal minimum and maximum widths pin the control at 220 pixels, so the layout cannot widen
    // it and the long path has to be fitted into less room than it needs.
    fitted->setMinimumWidth(220);
    fitted->setMaximumWidth(220);
    grid->addWidget(fitted, 0, 1, 1, 4);

    grid->addWidget(new QLabel(QStringLiteral("Transparent:")), 1, 0);
    auto* panel = new QWidget;
    // A plain child widget does not paint its own background by default. Without this the blue
    // shade would not appear, and the picture could not show whether the label lets it through.
    panel->setAutoFillBackground(true);
    // The palette is copied, changed and set again, because palette() gives read-only access and
    // the change takes effect only through setPalette.
    QPalette shade = panel->palette();
    shade.setColor(QPalette::Window, QColor(200, 220, 255));
    panel->setPalette(shade);
    auto* panelLayout = new QHBoxLayout(panel);
    auto* transparent = new CTransparentStatic(QStringLiteral("Text drawn on the panel's own background"));
    panelLayout->addWidget(transparent);
    grid->addWidget(panel, 1, 1, 1, 4);

    grid->addWidget(new QLabel(QStringLiteral("Lights:")), 2, 0);
    auto* green = new TrafficLightStaticCtrl;
    green->GnLt();
    auto* admin = new TrafficLightStaticCtrl;
    admin->GnLtADM();
    auto* yellow = new TrafficLightStaticCtrl;
    yellow->YlLt();
    auto* red = new TrafficLightStaticCtrl;
    red->RdLt();
    grid->addWidget(green, 2, 1);
    grid->addWidget(admin, 2, 2);
    grid->addWidget(yellow, 2, 3);
    grid->addWidget(red, 2, 4);

    grid->addWidget(new QLabel(QStringLiteral("Small lights:")), 3, 0);
    // The order matches the row of large lights above, so each column shows one state in both
    // sizes: i = 2 calls YlLt and lands in column 3, under the yellow light.
    const std::vector<bool (TrafficLightStaticCtrl::*)()> shows = {
        &TrafficLightStaticCtrl::GnLt, &TrafficLightStaticCtrl::GnLtADM, &TrafficLightStaticCtrl::YlLt,
        &TrafficLightStaticCtrl::RdLt};
    for (int i = 0; i < 4; ++i) {
        auto* small = new SmallTrafficLightStaticCtrl;
        (small->*shows[size_t(i)])();
        grid->addWidget(small, 3, 1 + i);
    }

    auto* warning = new CSevereWarningTextBox;
    warning->SetShownText(QStringLiteral("The robot model does not match the controller!"));
    warning->setMinimumSize(380, 90);
    grid->addWidget(warning, 4, 0, 1, 5);

    const QImage picture = windowshot::Take(host, QStringLiteral("static-controls"));
    EXPECT_TRUE(windowshot::LooksLikeWindow(picture, host));
}

TEST(UiControlsScreenshot, TreeControl)
{
    FancyTree tree;
    tree.setWindowTitle(QStringLiteral("Tree"));
    tree.resize(280, 220);
    // The returned item is handed to later calls as their first argument, which builds three
    // levels: one cell, two robots and 2 * 3 = 6 runs.
    QTreeWidgetItem* cell = tree.AddTreeItem(nullptr, nullptr, QStringLiteral("Cell 4"), -1, nullptr, 0);
    for (int robot = 1; robot <= 2; ++robot) {
        QTreeWidgetItem* r =
            tree.AddTreeItem(cell, nullptr, QStringLiteral("Robot %1").arg(robot), -1, nullptr, 0);
        for (int run = 1; run <= 3; ++run)
            tree.AddTreeItem(r, nullptr, QStringLiteral("Calibration run %1").arg(run), -1, nullptr, 0);
    }
    // The one call with 1 as its last argument. Nothing is added below this item, so the picture
    // also shows a branch that has no contents yet.
    tree.AddTreeItem(nullptr, nullptr, QStringLiteral("Cell 5 (not loaded yet)"), -1, nullptr, 1);
    // Runs once the children exist and before the picture is taken, so that the lower levels are
    // visible in it.
    tree.ExpandItems(cell, true);
    const QImage picture = windowshot::Take(tree, QStringLiteral("tree-control"));
    EXPECT_TRUE(windowshot::LooksLikeWindow(picture, tree));
}

TEST(UiControlsScreenshot, AnchoredDialogAfterGrowing)
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Anchored controls"));
    // The geometries below are laid out for this starting size, and the growth is later measured
    // from it.
    dialog.resize(300, 180);
    auto* name = new QLineEdit(QStringLiteral("stretches with the width"), &dialog);
    name->setGeometry(10, 10, 280, 24);
    // The anchor manager is told about controls by number, so each id set here has to match the
    // one used in a SetAnchors call below.
    QorDataExchange::SetControlId(*name, 1001);
    auto* notes = new QTextEdit(QStringLiteral("Stretches both ways."), &dialog);
    notes->setGeometry(10, 44, 280, 90);
    QorDataExchange::SetControlId(*notes, 1002);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setGeometry(130, 144, 75, 26);
    QorDataExchange::SetControlId(*ok, 1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    cancel->setGeometry(215, 144, 75, 26);
    QorDataExchange::SetControlId(*cancel, 2);

    DialogAnchorMgr anchors(&dialog);
    anchors.SetAnchors(1001, DialogAnchorMgr::Left | DialogAnchorMgr::Top | DialogAnchorMgr::Right);
    anchors.SetAnchors(1002, DialogAnchorMgr::Left | DialogAnchorMgr::Top | DialogAnchorMgr::Right |
                                 DialogAnchorMgr::Bottom);
    anchors.SetAnchors(1, DialogAnchorMgr::Right | DialogAnchorMgr::Bottom);
    anchors.SetAnchors(2, DialogAnchorMgr::Right | DialogAnchorMgr::Bottom);
    // Has to come before the resize: the snapshot holds the geometry at 300 x 180, the base
    // against which the new size is compared.
    anchors.TakeInitialSnapshot();
    // The dialog grows by 120 in width and 80 in height.
    dialog.resize(420, 260);
    anchors.UpdateControlsForCurrentDialogSize();
    // Anchored right and bottom only, Cancel keeps its size and moves by the whole growth: 215 +
    // 120 = 335 and 144 + 80 = 224.
    EXPECT_EQ(cancel->geometry(), QRect(335, 224, 75, 26));

    const QImage picture = windowshot::Take(dialog, QStringLiteral("anchored-dialog"));
    EXPECT_TRUE(windowshot::LooksLikeWindow(picture, dialog));
}

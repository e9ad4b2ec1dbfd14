// Pictures of the combo box and progress button, the colour controls, and the multi-line edit with image controls,
// each in a small host window.
#include "WindowShot.h"
#include "platform/MessageWindow.h"
#include "qorcore/ui/ColorControls.h"
#include "qorcore/ui/MultiLineEdit.h"
#include "qorcore/ui/QorComboBox.h"
#include "qorcore/ui/QorImageControl.h"

#include <QAbstractItemView>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <gtest/gtest.h>

TEST(UiSmallControlsScreenshot, ComboBoxAndProgressButton)
{
    QWidget host;
    host.setWindowTitle(QStringLiteral("Combo box and progress button"));
    // Giving the layout its host installs it, so widgets added to the grid become children of host
    // and are deleted with it. That is why none of them is deleted here.
    auto* grid = new QGridLayout(&host);
    grid->addWidget(new QLabel(QStringLiteral("Program:")), 0, 0);
    auto* list = new CQorComboBox;
    // Two entries are far longer than the fixed 240 pixels and differ only near their end, so the
    // picture shows how the closed box and the dropped list treat long paths.
    list->addItems({QStringLiteral("/home/operator/calibrations/cell 4/robot 2/2024-05-17 morning run/poses.txt"),
                    QStringLiteral("short.txt"),
                    QStringLiteral("/home/operator/calibrations/cell 4/robot 2/2024-05-18 evening run/poses.txt")});
    list->setFixedWidth(240);
    grid->addWidget(list, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Editable:")), 1, 0);
    auto* editable = new CQorComboBox;
    editable->setEditable(true);
    editable->addItems({QStringLiteral("KR 210 R2700"), QStringLiteral("KR 16")});
    editable->setFixedWidth(240);
    grid->addWidget(editable, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Progress (click):")), 2, 0);
    auto* raised = new CQorProgressCtrl;
    // Button mode is given the message number for a click. Nothing is clicked here, so the picture
    // shows the resting look beside the plain bar below.
    raised->EnableButtonMode(WM_USER + 1);
    raised->setValue(60);
    grid->addWidget(raised, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Plain progress:")), 3, 0);
    auto* plain = new CQorProgressCtrl;
    plain->setValue(35);
    grid->addWidget(plain, 3, 1);
    const QImage picture = windowshot::Take(host, QStringLiteral("combo-and-progress"));
    EXPECT_TRUE(windowshot::LooksLikeWindow(picture, host));

    // The dropped list is a window of its own and does not appear in a picture of the host. It has
    // to be open before its window is fetched through the view and photographed.
    list->showPopup();
    QWidget& popup = *list->view()->window();
    const QImage dropped = windowshot::Take(popup, QStringLiteral("combo-dropped-list"));
    EXPECT_TRUE(windowshot::LooksLikeWindow(dropped, popup));
    // The drop width is a lower limit: the popup may be wider, for example because of a frame, but
    // not narrower.
    EXPECT_GE(popup.width(), list->GetDropWidth());
    list->hidePopup();
}

TEST(UiSmallControlsScreenshot, ColourControls)
{
    QWidget host;
    host.setWindowTitle(QStringLiteral("Colour controls"));
    auto* grid = new QGridLayout(&host);
    grid->addWidget(new QLabel(QStringLiteral("Colour buttons:")), 0, 0);
    // The three boxes show different states: plain with text, selected without text, and disabled
    // with text. MakeColorRef takes red, green and blue in that order.
    auto* red = new CColorBox(MakeColorRef(220, 40, 40));
    red->setText(QStringLiteral("High"));
    auto* blue = new CColorBox(MakeColorRef(40, 80, 220));
    blue->SetSelected(1);
    auto* green = new CColorBox(MakeColorRef(40, 180, 60));
    green->setText(QStringLiteral("Low"));
    green->setEnabled(false);
    // One fixed size for the three, so that differences in their text do not change the button
    // sizes.
    for (CColorBox* box : {red, blue, green})
        box->setFixedSize(70, 30);
    grid->addWidget(red, 0, 1);
    grid->addWidget(blue, 0, 2);
    grid->addWidget(green, 0, 3);

    grid->addWidget(new QLabel(QStringLiteral("Coloured list:")), 1, 0);
    auto* list = new ColorListBox;
    list->SetForeColor(MakeColorRef(255, 255, 255));
    list->addItems({QStringLiteral("Axis 1 out of range"), QStringLiteral("Axis 4 out of range"),
                    QStringLiteral("Axis 6 out of range")});
    list->setFixedHeight(70);
    // Spans columns 1 to 3, so that the list and the fields below line up with the row of three
    // colour buttons.
    grid->addWidget(list, 1, 1, 1, 3);

    grid->addWidget(new QLabel(QStringLiteral("Edit (read-only):")), 2, 0);
    auto* readOnly = new NewColorEdit;
    readOnly->setText(QStringLiteral("0.0125 mm"));
    readOnly->SetTextColor(MakeColorRef(0, 0, 160));
    readOnly->SetReadOnly(1);
    grid->addWidget(readOnly, 2, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Edit (writable):")), 3, 0);
    // Unlike the read-only field, this one sets no text colour, so the picture shows the control's
    // own choice for a writable field.
    auto* writable = new NewColorEdit;
    writable->setText(QStringLiteral("42"));
    writable->SetReadOnly(0);
    grid->addWidget(writable, 3, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Status:")), 4, 0);
    auto* status = new NewColorStatic(QStringLiteral("Calibration converged"));
    status->SetBkColor(MakeColorRef(200, 255, 200));
    status->SetTextColor(MakeColorRef(0, 100, 0));
    grid->addWidget(status, 4, 1, 1, 3);

    const QImage picture = windowshot::Take(host, QStringLiteral("colour-controls"));
    EXPECT_TRUE(windowshot::LooksLikeWindow(picture, host));
}

TEST(UiSmallControlsScreenshot, MultiLineEditAndImages)
{
    QWidget host;
    host.setWindowTitle(QStringLiteral("Multi-line edit and images"));
    auto* grid = new QGridLayout(&host);
    grid->addWidget(new QLabel(QStringLiteral("Few lines:")), 0, 0);
    auto* few = new MultiLineEdit;
    few->setFixedSize(220, 90);
    grid->addWidget(few, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Many lines:")), 1, 0);
    auto* many = new MultiLineEdit;
    many->setFixedSize(220, 90);
    grid->addWidget(many, 1, 1);

    grid->addWidget(new QLabel(QStringLiteral("Picture:")), 0, 2);
    auto* image = new QorImageControl;
    // Much smaller than the control's 120 by 90 pixels and of another shape, so the picture shows
    // how the image is fitted.
    QImage gradient(16, 8, QImage::Format_RGB32);
    // The factors keep each channel within 0 to 255: x runs to 15, so red reaches 240 and blue
    // falls to 15, while y runs to 7 and green reaches 224. A larger image would need smaller
    // factors, since qRgb keeps just the low 8 bits.
    for (int y = 0; y < gradient.height(); ++y)
        for (int x = 0; x < gradient.width(); ++x)
            gradient.setPixel(x, y, qRgb(x * 16, y * 32, 255 - x * 16));
    image->picture.image = gradient;
    image->setFixedSize(120, 90);
    grid->addWidget(image, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("No picture:")), 1, 2);
    // Its picture is left unset, so the background colour has to fill the control.
    auto* empty = new QorImageControl;
    empty->bkColor = MakeColorRef(255, 230, 150);
    empty->setFixedSize(120, 90);
    grid->addWidget(empty, 1, 3);

    // The edits are laid out first, so the lines are checked against their real size.
    host.show();
    // An assertion, because without a window on screen the edits may not have their final size and
    // the scroll bar checks below would mean nothing.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    few->SetText({QStringLiteral("Pose 1"), QStringLiteral("Pose 2"), QStringLiteral("Pose 3")});
    QStringList lines;
    // Twelve lines are meant to overflow an edit 90 pixels high, while the three lines of the
    // other one fit. Both edits have the same size, so the line count alone makes the difference.
    for (int i = 1; i <= 12; ++i)
        lines << QStringLiteral("Measured point %1").arg(i);
    many->SetText(lines);
    const QImage picture = windowshot::Take(host, QStringLiteral("multi-line-edit-and-images"));
    EXPECT_TRUE(windowshot::LooksLikeWindow(picture, host));
    // The bar follows from the text and the size together: the same 220 by 90 edit goes without it
    // for three lines and shows it for twelve.
    EXPECT_EQ(0, few->IsVertBarShown());
    EXPECT_EQ(1, many->IsVertBarShown());
}

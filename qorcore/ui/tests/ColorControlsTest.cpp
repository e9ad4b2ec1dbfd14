/*
 * Checks the colour controls by what they report, the pixels they draw and the paint events they
 * receive. A callback stands in for the colour dialog, so a test decides what the user chose and
 * sees what the control handed over. Tests that count paints first settle the widget with
 * ShowSettled and only then attach a PaintCounter, since showing and activating a widget cause
 * paints of their own.
 */
#include "qorcore/ui/ColorControls.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Counts the paints a widget receives.
class PaintCounter : public QObject
{
public:
    // The counter must not outlive its use on the stack for long: Qt drops an event filter by
    // itself when the filter object is destroyed, so nothing has to be removed.
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on, so the widget still paints as usual.
        return false;
    }
};

// Shows the widget and lets every pending paint happen, so that later counts see only new paints.
void ShowSettled(QWidget& widget)
{
    widget.show();
    // A failed ASSERT leaves only this helper; the calling test goes on with its own checks.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    // Becoming the active window repaints too; let that happen first.
    (void)QTest::qWaitForWindowActive(&widget);
    QApplication::processEvents();
}

} // namespace

// The callback captures answer by reference, so each step below changes what the user is taken to
// have chosen. An empty optional means the dialog was cancelled.
TEST(CColorBox, SelectColorSetsOnlyADifferentColourAndAsksModalToItsWindow)
{
    QWidget window;
    // Owned by the window, which deletes it.
    auto* box = new CColorBox(MakeColorRef(10, 20, 30), &window);
    COLORREF custom[CColorBox::kCustomColours] = {};
    box->SetCustomColors(custom);
    std::optional<COLORREF> answer;
    QWidget* owner = nullptr;
    COLORREF* customSeen = nullptr;
    COLORREF initial = 0;
    box->SetColourPicker([&](QWidget* o, COLORREF start, COLORREF* c) {
        owner = o;
        initial = start;
        customSeen = c;
        return answer;
    });

    answer = MakeColorRef(10, 20, 30); // the colour already shown
    // The return value says whether the colour changed, not whether the dialog was accepted: the
    // dialog is asked here and confirms the same colour, and the result is 0.
    EXPECT_EQ(0, box->SelectColor());
    // Owned by the window holding the button, so that window cannot be closed under the dialog.
    EXPECT_EQ(&window, owner);
    EXPECT_EQ(MakeColorRef(10, 20, 30), initial);
    EXPECT_EQ(custom, customSeen);

    answer.reset(); // cancelled
    EXPECT_EQ(0, box->SelectColor());
    EXPECT_EQ(MakeColorRef(10, 20, 30), box->GetColor());

    answer = MakeColorRef(200, 100, 0);
    EXPECT_EQ(1, box->SelectColor());
    EXPECT_EQ(MakeColorRef(200, 100, 0), box->GetColor());
}

TEST(CColorBox, SameColourDoesNotRedraw)
{
    CColorBox box(MakeColorRef(0, 128, 0));
    box.resize(60, 30);
    box.SetColourPicker([](QWidget*, COLORREF, COLORREF*) { return std::optional<COLORREF>(MakeColorRef(0, 128, 0)); });
    ShowSettled(box);
    PaintCounter counter(box);
    box.SelectColor();
    // An update only queues a paint, so pending events are run first; otherwise a redraw could go
    // uncounted.
    QApplication::processEvents();
    EXPECT_EQ(0, counter.paints);
}

// The dialog comes before the owner's clicked handler, so the owner already finds the new colour.
// With changes not allowed the dialog is skipped, but the owner still hears of the click.
TEST(CColorBox, ClickReachesTheOwnerWithOrWithoutTheDialog)
{
    for (const int allow : {0, 1}) {
        CColorBox box;
        box.SetAllowChange(allow);
        QStringList order;
        box.SetColourPicker([&](QWidget*, COLORREF, COLORREF*) {
            order << QStringLiteral("dialog");
            return std::optional<COLORREF>(MakeColorRef(1, 2, 3));
        });
        QObject::connect(&box, &QPushButton::clicked, [&] { order << QStringLiteral("owner"); });
        box.click();
        const QStringList expected = allow ? QStringList{QStringLiteral("dialog"), QStringLiteral("owner")}
                                           : QStringList{QStringLiteral("owner")};
        EXPECT_EQ(expected, order) << allow;
        // Without the dialog the box keeps the colour it was built with, 0.
        EXPECT_EQ(allow ? MakeColorRef(1, 2, 3) : 0u, box.GetColor());
    }
}

// A disabled swatch alternates pixel by pixel: where x + y is even the button face shows, where it
// is odd the colour does. (20, 12) adds up to 32 and is face; (21, 12) adds up to 33 and is red.
TEST(CColorBox, DisabledSwatchIsCheckeredWithTheButtonFace)
{
    CColorBox box(MakeColorRef(255, 0, 0));
    box.resize(40, 30);
    box.setEnabled(false);
    const QImage picture = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb face = box.palette().color(QPalette::Button).rgb();
    // The swatch lies 5 pixels inside the edge: (5, 5) to (34, 24).
    for (const QPoint p : {QPoint(5, 5), QPoint(6, 6), QPoint(20, 12), QPoint(34, 24)})
        EXPECT_EQ(face, picture.pixel(p)) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(6, 5), QPoint(5, 6), QPoint(21, 12), QPoint(33, 24)})
        EXPECT_EQ(qRgb(255, 0, 0), picture.pixel(p)) << p.x() << "," << p.y();

    box.setEnabled(true);
    const QImage enabled = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // One even and one odd position: both are red once the checkering is gone.
    EXPECT_EQ(qRgb(255, 0, 0), enabled.pixel(5, 5));
    EXPECT_EQ(qRgb(255, 0, 0), enabled.pixel(6, 5));
}

// Making the edit writable sets white, but making it read-only sets nothing. A new edit therefore
// stays in the button face colour, while one that has been writable stays white.
TEST(NewColorEdit, WritableTurnsWhiteAndReadOnlyKeepsTheCurrentBackground)
{
    NewColorEdit edit;
    const COLORREF face = ColorRefFrom(edit.palette().color(QPalette::Button));
    EXPECT_EQ(face, edit.GetBkColor());
    EXPECT_EQ(1, edit.SetReadOnly(1));
    EXPECT_EQ(face, edit.GetBkColor());
    EXPECT_TRUE(edit.isReadOnly());

    EXPECT_EQ(1, edit.SetReadOnly(0));
    EXPECT_EQ(MakeColorRef(255, 255, 255), edit.GetBkColor());
    EXPECT_FALSE(edit.isReadOnly());
    edit.SetReadOnly(1);
    EXPECT_EQ(MakeColorRef(255, 255, 255), edit.GetBkColor());
    // A line edit fills its background from the Base role, so the reported colour has to arrive
    // there to be seen.
    EXPECT_EQ(QColor(Qt::white), edit.palette().color(QPalette::Base));
}

// The counts are read without running events in between, so they also show that a change repaints
// at once instead of queuing an update.
TEST(NewColorStatic, RedrawsOnlyWhenAColourChanges)
{
    NewColorStatic label(QStringLiteral("Status"));
    label.resize(100, 20);
    ShowSettled(label);
    PaintCounter counter(label);

    label.SetTextColor(0); // already black
    label.SetBkColor(label.GetBkColor());
    EXPECT_EQ(0, counter.paints);

    label.SetTextColor(MakeColorRef(0, 0, 255));
    EXPECT_EQ(1, counter.paints);
    label.SetBkColor(MakeColorRef(255, 255, 0));
    EXPECT_EQ(2, counter.paints);

    // The colour goes back to black, but the screen keeps the old text until something else
    // repaints the label, here the background reset below.
    label.SetDefaultTextColor(); // no redraw
    EXPECT_EQ(2, counter.paints);
    EXPECT_EQ(0u, label.GetTextColor());
    label.SetDefaultBkColor();
    EXPECT_EQ(3, counter.paints);
    EXPECT_EQ(ColorRefFrom(label.palette().color(QPalette::Button)), label.GetBkColor());
    label.SetBkColor(MakeColorRef(255, 255, 0));
    // The corner pixel lies clear of the text, so it shows the background alone.
    EXPECT_EQ(qRgb(255, 255, 0), label.grab().toImage().pixel(1, 1));
}

TEST(ColorListBox, PlainEntriesUseTheListsColours)
{
    ColorListBox list;
    EXPECT_EQ(MakeColorRef(200, 0, 0), list.GetBackColor());
    EXPECT_EQ(0u, list.GetForeColor());
    list.SetForeColor(MakeColorRef(255, 255, 255));
    list.resize(80, 60);
    const QImage picture = list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The list has no entries, so the middle of its viewport shows nothing but its own background.
    EXPECT_EQ(qRgb(200, 0, 0), picture.pixel(40, 40));
    EXPECT_EQ(QColor(255, 255, 255), list.palette().color(QPalette::Text));
}

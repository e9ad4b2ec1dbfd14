/*
 * Checks the combo box and the progress bar that can act as a button. Text shortening, drop width
 * and list position are pure calculations, tested with a measure of ten pixels a character and
 * made-up monitors. The tooltip window and its delay are shared by all combo boxes, so a test that
 * changes the delay must put it back. The bar posts its click message to the parent, so it arrives
 * only once posted events are delivered.
 */
#include "platform/MessageWindow.h"
#include "qorcore/ui/QorComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Ten pixels a character, so the arithmetic can be followed by hand.
int TenPerComboCharacter(const QString& text)
{
    return int(text.size()) * 10;
}

} // namespace

TEST(CQorComboBox, EntriesTooWideAreShortenedInTheMiddleAroundTheMarker)
{
    // 26 characters = 260 px; the marker " [...] " is 7 characters. A candidate must be narrower than the width.
    const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    struct Case
    {
        int width;
        QString expected;
        bool changed;
    };
    // With n characters kept at each end a candidate is (2n + 7) x 10 wide. For 170, n = 5 gives
    // exactly 170 and is refused, while n = 4 gives 150 and is taken. The whole text, unlike a
    // candidate, may be exactly as wide as the space.
    const Case cases[] = {
        {260, alphabet, false},                            // exactly as wide as the text: it fits
        {170, QStringLiteral("abcd [...] wxyz"), true},    // 150 < 170, the next (170) is not narrower
        {150, QStringLiteral("abc [...] xyz"), true},      // 130 < 150
        {130, QStringLiteral("ab [...] yz"), true},        // 130 itself is not narrower than 130
        {90, alphabet, false},                              // even n = 1 (90 px) does not fit: drawn whole
    };
    for (const Case& c : cases) {
        QString text = alphabet;
        EXPECT_EQ(c.changed, CQorComboBox::GetForceFitText(text, TenPerComboCharacter, c.width)) << c.width;
        EXPECT_EQ(c.expected, text) << c.width;
    }
}

TEST(CQorComboBox, DropWidthIsTheWidestEntryWithScrollBarAndAZeroCappedAtTheMaximum)
{
    const QStringList entries = {QStringLiteral("abc"), QStringLiteral("abcdefgh"), QStringLiteral("a")};
    // 80 + 17 + 10 ("0")
    EXPECT_EQ(107, CQorComboBox::DropWidthFor(entries, TenPerComboCharacter, 17, 512));
    EXPECT_EQ(100, CQorComboBox::DropWidthFor(entries, TenPerComboCharacter, 17, 100));
    // Without entries the scroll bar is not added: only the 10 for the zero remains.
    EXPECT_EQ(10, CQorComboBox::DropWidthFor({}, TenPerComboCharacter, 17, 512));
}

TEST(CQorComboBox, DropWidthChangesOnlyWhenTheBoxIsNarrowerThanItsEntries)
{
    CQorComboBox combo;
    combo.resize(300, 24);
    combo.addItems({QStringLiteral("one"), QStringLiteral("two")});
    const int before = combo.view()->minimumWidth();
    combo.RecalcDropWidth();
    // A drop width of 0 means that no widening was set: the box of 300 already holds both short
    // entries.
    EXPECT_EQ(0, combo.GetDropWidth());
    EXPECT_EQ(before, combo.view()->minimumWidth());

    combo.addItem(QString(400, QLatin1Char('W')));
    combo.RecalcDropWidth();
    // The long entry exceeds the maximum, so the cap decides, and the same value reaches the view
    // as its minimum width.
    EXPECT_EQ(CQorComboBox::kDefaultMaxDropWidth, combo.GetDropWidth());
    EXPECT_EQ(CQorComboBox::kDefaultMaxDropWidth, combo.view()->minimumWidth());
}

TEST(CQorComboBox, WidenedListStaysOnTheMonitorThatHoldsTheBox)
{
    // A list at 1520 ends at 1520 + 400 = 1920, the edge itself, and stays. From 1700 it is pulled
    // back to 1520, at 100 + 24 = 124 below the box. At 950 it would end at 974 + 200 = 1174, past
    // 1080, so it goes to 748 and ends 2 above the box.
    const QRect primary(0, 0, 1920, 1080);
    // Its right edge lies at 1920 + 1280 = 3200, so a list at 3000 is pulled back to 3200 - 400 =
    // 2800. The left edge of the area counts, not just its width.
    const QRect rightMonitor(1920, 0, 1280, 1024); // a second monitor to the right of the primary one
    struct Case
    {
        const char* what;
        QRect area;
        QPoint origin;
        // Empty when the list can stay at its usual place.
        std::optional<QPoint> expected;
    };
    // Box 24 px high, list 400 wide and 200 high.
    const Case cases[] = {
        {"room to the right", primary, {100, 100}, std::nullopt},
        {"exactly enough room", primary, {1520, 100}, std::nullopt},
        {"near the right edge: flush with it, below the box", primary, {1700, 100}, QPoint(1520, 124)},
        {"near the bottom right: above the box", primary, {1700, 950}, QPoint(1520, 748)},
        {"second monitor, room to the right", rightMonitor, {2000, 100}, std::nullopt},
        {"second monitor near its right edge", rightMonitor, {3000, 100}, QPoint(2800, 124)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CQorComboBox::DropListPosition(c.area, c.origin, 24, 400, 200)) << c.what;
}

namespace {

// The tooltip event is sent straight to the edit box, without waiting for a pointer to rest. There
// may be no tooltip window, hence the null test.
bool HoverOver(QLineEdit& edit)
{
    QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), edit.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&edit, &hover);
    QWidget* tip = CQorComboBox::TooltipWindow();
    return tip && tip->isVisible();
}

} // namespace

TEST(CQorComboBox, TooltipShowsOnlyTextWiderThanTheEditBoxAndHidesWhenItsTimeIsUp)
{
    CQorComboBox combo;
    combo.setEditable(true);
    combo.resize(160, 26);
    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    QLineEdit& edit = *combo.lineEdit();

    edit.setText(QStringLiteral("short"));
    EXPECT_FALSE(HoverOver(edit));

    const QString wide = QStringLiteral("a text far too wide for the edit box of this combo box to show whole");
    edit.setText(wide);
    EXPECT_EQ(5000u, CQorComboBox::GetTooltipDelay());
    ASSERT_TRUE(HoverOver(edit));
    EXPECT_GT(CQorComboBox::TooltipWindow()->width(), combo.width());

    // The pointer leaving the edit box takes the tooltip away.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&edit, &leave);
    EXPECT_FALSE(CQorComboBox::TooltipWindow()->isVisible());

    // Left alone, it hides itself when the delay has run out.
    CQorComboBox::SetTooltipDelay(20);
    ASSERT_TRUE(HoverOver(edit));
    EXPECT_TRUE(QTest::qWaitFor([] { return !CQorComboBox::TooltipWindow()->isVisible(); }, 5000));
    CQorComboBox::SetTooltipDelay(5000);

    // A box that does not want the tooltip is not hooked.
    CQorComboBox quiet;
    quiet.SetToolTip(0);
    quiet.setEditable(true);
    // Much narrower than the first box, so the same text cannot fit and a missing tooltip is due
    // to the setting alone.
    quiet.resize(60, 26);
    quiet.lineEdit()->setText(wide);
    quiet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&quiet));
    EXPECT_FALSE(HoverOver(*quiet.lineEdit()));
}

TEST(CQorComboBox, SharedTooltipLivesAsLongAsAnyComboBox)
{
    // A box counts as a user of the shared tooltip from its construction, not from its first
    // showing. Otherwise the end of the second box would take the window away from this one.
    auto waiting = std::make_unique<CQorComboBox>(); // constructed, not yet shown
    {
        CQorComboBox shown;
        shown.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
    }
    // The box that was never shown still has a tooltip window to show its text in.
    ASSERT_NE(nullptr, CQorComboBox::TooltipWindow());
    waiting->setEditable(true);
    waiting->resize(60, 26);
    waiting->lineEdit()->setText(QStringLiteral("a text far too wide for this little box"));
    waiting->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(waiting.get()));
    EXPECT_TRUE(HoverOver(*waiting->lineEdit()));

    // The last box takes the tooltip with it. The check holds only while no other combo box is
    // alive in the program.
    waiting.reset();
    EXPECT_EQ(nullptr, CQorComboBox::TooltipWindow());
    // The next box makes it again.
    CQorComboBox next;
    EXPECT_NE(nullptr, CQorComboBox::TooltipWindow());
}

namespace {

constexpr unsigned kClickMessage = WM_USER + 77;

// The parent window: counts the click messages the bar posts to it.
class ClickCounter : public QWidget
{
public:
    int clicks = 0;

protected:
    bool event(QEvent* event) override
    {
        // Every message event is consumed here, but only one with the right number and both
        // parameters zero is counted.
        if (event->type() == MessageEvent::eventType()) {
            const auto* message = static_cast<const MessageEvent*>(event);
            if (message->message == kClickMessage && message->wParam == 0 && message->lParam == 0)
                ++clicks;
            return true;
        }
        return QWidget::event(event);
    }
};

void Mouse(QWidget& widget, QEvent::Type type, QPoint at)
{
    // Qt reports the buttons held after the event, so none at a release. A move has no button of
    // its own but keeps the left one held.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

} // namespace

TEST(CQorProgressCtrl, ButtonModePostsTheMessageOnlyForAReleaseInside)
{
    const QPoint inside(10, 5);
    const QPoint outside(500, 5);
    struct Case
    {
        const char* what;
        // Steps before the release, which the loop sends itself at the last position.
        std::vector<std::pair<QEvent::Type, QPoint>> steps;
        bool pressedBeforeRelease;
        int clicks;
    };
    const Case cases[] = {
        {"click", {{QEvent::MouseButtonPress, inside}}, true, 1},
        {"out and released outside",
         {{QEvent::MouseButtonPress, inside}, {QEvent::MouseMove, outside}}, false, 0},
        {"out and back in",
         {{QEvent::MouseButtonPress, inside}, {QEvent::MouseMove, outside}, {QEvent::MouseMove, inside}}, true, 1},
    };
    for (const Case& c : cases) {
        ClickCounter parent;
        auto* bar = new CQorProgressCtrl(&parent);
        bar->setGeometry(0, 0, 200, 20);
        bar->EnableButtonMode(kClickMessage);
        QPoint last = inside;
        for (const auto& [type, at] : c.steps) {
            Mouse(*bar, type, at);
            last = at;
        }
        // Leaving the bar lifts the pressed look but not the tracking, so coming back presses it
        // again. A click is posted only in the cases that still look pressed at the release.
        EXPECT_TRUE(bar->IsTracking()) << c.what;
        EXPECT_EQ(c.pressedBeforeRelease, bar->IsPressedLook()) << c.what;
        Mouse(*bar, QEvent::MouseButtonRelease, last);
        EXPECT_FALSE(bar->IsTracking()) << c.what;
        EXPECT_FALSE(bar->IsPressedLook()) << c.what;
        QCoreApplication::sendPostedEvents(&parent);
        EXPECT_EQ(c.clicks, parent.clicks) << c.what;
    }
}

TEST(CQorProgressCtrl, WithoutButtonModeTheMouseIsIgnored)
{
    ClickCounter parent;
    auto* bar = new CQorProgressCtrl(&parent);
    bar->setGeometry(0, 0, 200, 20);
    Mouse(*bar, QEvent::MouseButtonPress, {10, 5});
    EXPECT_FALSE(bar->IsTracking());
    Mouse(*bar, QEvent::MouseButtonRelease, {10, 5});
    // Delivers anything still waiting, so the count of 0 also rules out a message that was posted
    // but not yet received.
    QCoreApplication::sendPostedEvents(&parent);
    EXPECT_EQ(0, parent.clicks);
}

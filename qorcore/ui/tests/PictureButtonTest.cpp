/*
 * Checks the text box that follows the cursor and the button that shows pictures. The box is
 * tested as a pure layout calculation with the text measure passed in, so no window or font is
 * involved. The button gets its pictures through a replaceable loader and passes mouse presses and
 * releases to virtual hooks, which a derived class records.
 */
#include "qorcore/ui/BitmapResources.h"
#include "qorcore/ui/CursorPrompter.h"
#include "qorcore/ui/PictureButton.h"
#include "qorcore/ui/StaticControls.h"

#include "WindowShot.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

// Ten pixels a character, so the arithmetic can be followed by hand.
int TenPerCharacter(const QString& text)
{
    return int(text.size()) * 10;
}

class RecordingButton : public PictureButton
{
public:
    QStringList calls;

protected:
    // Qt itself pushes a button down only for the left mouse button, so the state seen here must
    // have been set before the hook ran.
    void HandleRButton() override { calls << (isDown() ? "R down (pushed)" : "R down"); }
    void HandleLButton() override { calls << "L down"; }
    void HandleRButtonUp() override { calls << "R up"; }
    void HandleLButtonUp() override { calls << "L up"; }
};

void Click(QWidget& widget, Qt::MouseButton button)
{
    const QPoint at(3, 3);
    // Sent directly, so the hooks have run when Click returns and the widget need not be shown.
    // The held buttons follow Qt's rule: the pressed one at the press, none at the release.
    QMouseEvent press(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget.mapToGlobal(at), button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
}

} // namespace

TEST(CursorPrompter, BoxBesideTheCursorKeptInsideTheView)
{
    const QSize view(400, 300);
    // Trimmed, the text has 9 characters, so 90 pixels. Both corners belong to the box, which
    // makes it 96 by 22. From x 380 it would start at 390 and overrun the view, so it moves to 400
    // - 96 = 304; from y 295 it moves to 300 - 22 = 278.
    const struct { QPoint cursor; bool inView; QRect box; } cases[] = {
        {{50, 40}, true, QRect(QPoint(60, 60), QPoint(60 + 90 + 5, 60 + 16 + 5))},   // offset (10, 20)
        {{380, 40}, true, QRect(QPoint(304, 60), QPoint(304 + 95, 60 + 21))},       // ends 6 before the edge
        {{50, 295}, true, QRect(QPoint(60, 278), QPoint(60 + 95, 278 + 21))},       // moved up from the bottom
        {{50, 40}, false, QRect(QPoint(5, 5), QPoint(5 + 95, 5 + 21))},             // cursor elsewhere
    };
    for (const auto& c : cases) {
        const auto layout = CursorPrompter::MakeLayout(QStringLiteral("  Pick pose  "), c.cursor, c.inView, view,
                                                       TenPerCharacter, 16);
        EXPECT_EQ(layout.lines, QStringList{QStringLiteral("Pick pose")});
        EXPECT_EQ(layout.box, c.box) << c.cursor.x() << "," << c.cursor.y();
        EXPECT_EQ(layout.firstLine, c.box.topLeft() + QPoint(3, 3));
    }
    // In a view smaller than the box the box starts at the corner, never at a negative position.
    const auto tight = CursorPrompter::MakeLayout(QStringLiteral("abc"), {0, 0}, true, {20, 10}, TenPerCharacter, 16);
    // The box needs 36 by 22. Pulling it back inside would give 20 - 36 = -16 and 10 - 22 = -12,
    // so both are raised to 0.
    EXPECT_EQ(tight.box.topLeft(), QPoint(0, 0));
}

TEST(CursorPrompter, LongTextsWrapAtWordsIntoAtMostTenLines)
{
    const auto wrapped = CursorPrompter::MakeLayout(QStringLiteral("one two three averyveryverylongword end"),
                                                    {0, 0}, true, {100, 300}, TenPerCharacter, 9);
    // The first two words and their blanks take 80 of the 100 pixels, and a third would pass the
    // limit. A word of 210 pixels gets its own line uncut. The blank at a break stays on the line
    // before it.
    EXPECT_EQ(wrapped.lines, (QStringList{"one two ", "three ", "averyveryverylongword ", "end"}));
    EXPECT_EQ(wrapped.box.height(), 4 * 10 - 1 + 6); // lines x (h + 1) - 1, plus the margin of 5 and the edge

    QStringList words;
    for (int i = 0; i < 12; ++i)
        words << QStringLiteral("wordnumber%1").arg(i, 2, 10, QLatin1Char('0'));
    const auto cut = CursorPrompter::MakeLayout(words.join(QLatin1Char(' ')), {0, 0}, true, {130, 400},
                                                TenPerCharacter, 9);
    // Each word is 120 pixels, so two never share a line of 130 and twelve words want twelve
    // lines. The last two are dropped without a mark.
    ASSERT_EQ(cut.lines.size(), CursorPrompter::kMaxLines);
    EXPECT_EQ(cut.lines.last(), QStringLiteral("wordnumber09 "));
}

TEST(PictureButton, BitmapsAreLoadedOnceAndAMissingOneLeavesTheImage)
{
    std::map<unsigned, int> loads;
    // This loader refers to the local counter, so the previous one must be put back before the
    // test ends.
    const BitmapResourceLoader previous = SetBitmapResourceLoader([&loads](unsigned id) {
        ++loads[id];
        if (id == 999)
            return QPixmap();
        QPixmap picture(24, 24);
        picture.fill(Qt::blue);
        return picture;
    });
    PictureButton button;
    EXPECT_EQ(button.SetBitmap(500), 1);
    EXPECT_EQ(button.SetBitmap(500), 1);
    EXPECT_EQ(button.SetBitmap(501), 1);
    // Returning to 500 after 501 causes no new load: more than the latest picture is kept.
    EXPECT_EQ(button.SetBitmap(500), 1);
    EXPECT_EQ(loads[500], 1);
    EXPECT_EQ(button.SetBitmap(999), 0);
    EXPECT_EQ(button.GetBitmapId(), 999u); // the number stays stored
    EXPECT_FALSE(button.icon().isNull());
    button.SetIcon(0);
    EXPECT_EQ(button.GetIconId(), 0u);
    SetBitmapResourceLoader(previous);
}

TEST(PictureButton, PressesReachTheHooksUnlessIgnored)
{
    RecordingButton button;
    button.resize(40, 30);
    Click(button, Qt::RightButton);
    Click(button, Qt::LeftButton);
    EXPECT_EQ(button.calls, (QStringList{"R down (pushed)", "R up", "L down", "L up"}));
    EXPECT_FALSE(button.isDown());

    button.calls.clear();
    button.IgnoreRightPresses(true);
    button.IgnoreLeftPresses(true);
    Click(button, Qt::RightButton);
    Click(button, Qt::LeftButton);
    // Ignored presses neither push the button nor reach the hooks; the releases still do.
    EXPECT_EQ(button.calls, (QStringList{"R up", "L up"}));
}

TEST(PictureButtonScreenshot, ButtonsShowTheirBitmaps)
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    for (unsigned id : { unsigned(TrafficLightStaticCtrl::kGreenLarge), unsigned(TrafficLightStaticCtrl::kYellowLarge),
                         unsigned(TrafficLightStaticCtrl::kRedLarge) }) {
        auto* button = new PictureButton(&window);
        EXPECT_EQ(button->SetBitmap(id), 1);
        layout->addWidget(button);
    }
    const QImage picture = windowshot::Take(window, QStringLiteral("picture-buttons"));
    EXPECT_TRUE(windowshot::LooksLikeWindow(picture, window));
}

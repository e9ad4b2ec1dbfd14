/*
 * Checks static controls that shorten text, can be dragged, flash a warning or show a traffic
 * light. The text and pulse rules are tested first without a window, using counted widths and
 * single ticks, and then through the controls that use them. Mouse input is sent as hand-made
 * events. The traffic light tests swap the process-wide bitmap loader for one that counts loads
 * and can withhold a bitmap, and put the old one back afterwards.
 */
#include "platform/MessageWindow.h"
#include "qorcore/ui/BitmapResources.h"
#include "qorcore/ui/StaticControls.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Makes a text's width equal to its length, so the expected results can be counted by hand and do
// not depend on a font.
int OnePixelPerCharacter(const QString& text)
{
    return int(text.size());
}

// A window that counts the messages it is posted.
class CountingWindow : public MessageWindow
{
public:
    // Counts messages whatever their number or parameters. Posted messages arrive when events are
    // processed, not when they are sent.
    int received = 0;
    void OnMessage(unsigned, quint64, qint64) override { ++received; }
};

} // namespace

TEST(StaticControls, TextsAreShortenedInTheMiddle)
{
    const QString indicator = QStringLiteral(" [...] "); // 7 characters
    // The whole text may equal the width, but a shortened one must be narrower. At width 11, n = 2
    // gives 2 + 7 + 2 = 11 and is refused, so n = 1 with 9 characters is used. At width 9 even
    // that is refused, and the text stays whole.
    const struct { const char* text; int width; const char* shown; } cases[] = {
        {"abcdefghij", 10, "abcdefghij"},                   // fits exactly
        {"abcdefghijklmnopqrstuvwxyz", 12, "ab [...] yz"},  // 11 < 12; n = 3 would be 13
        {"abcdefghijklmnopqrstuvwxyz", 11, "a [...] z"},    // candidates must be narrower than the width
        {"abcdefghijklmnopqrstuvwxyz", 9, "abcdefghijklmnopqrstuvwxyz"}, // not even n = 1 fits: whole
        {"", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortenTextInMiddle(QString::fromLatin1(c.text), indicator, c.width, OnePixelPerCharacter),
                  QString::fromLatin1(c.shown))
            << c.text << " " << c.width;
    // A shorter indicator leaves more room for text: n = 3 gives 3 + 1 + 3 = 7 < 8, while n = 4
    // would give 9.
    EXPECT_EQ(ShortenTextInMiddle(QStringLiteral("abcdefghij"), QStringLiteral("~"), 8, OnePixelPerCharacter),
              QStringLiteral("abc~hij"));
}

TEST(StaticControls, ForceFitStaticShowsBothEndsAndTheWholeTextOnHover)
{
    CForceFitStatic label(QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
    const QFontMetrics metrics(label.font());
    // Measured with the label's own font as ten letters of the 26, so the text is too wide
    // whatever font the machine uses.
    const QRect narrow(0, 0, metrics.horizontalAdvance(QStringLiteral("abcdefghij")), 20);
    const QString fitted = label.FittedText(narrow, label.GetShownText());
    EXPECT_TRUE(fitted.startsWith(QLatin1Char('a')));
    EXPECT_TRUE(fitted.endsWith(QLatin1Char('z')));
    EXPECT_TRUE(fitted.contains(QStringLiteral(" [...] ")));
    // The tooltip keeps the whole text, since the shortened one hides its middle.
    EXPECT_EQ(label.GetToolTipText(), QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
    label.SetIndicatorText(QStringLiteral("~"));
    EXPECT_TRUE(label.FittedText(narrow, label.GetShownText()).contains(QLatin1Char('~')));
    EXPECT_EQ(label.FittedText(QRect(0, 0, 1000, 20), QStringLiteral("short")), QStringLiteral("short"));
}

TEST(StaticControls, MouseActionMovesWithTheRightButtonOnlyWhenMoveable)
{
    QWidget host;
    host.resize(300, 200);
    CMouseAction label(&host);
    label.setText(QStringLiteral("drag me"));
    label.setGeometry(10, 10, 80, 20);
    // Plays a right-button drag as press, move and release. As Qt expects, the move names no
    // changed button but lists the right one as held, and the release lists none as held. Global
    // positions are worked out for each event because the label may have moved in between.
    const auto drag = [&](QPoint by, Qt::KeyboardModifiers modifiers) {
        const QPoint start(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, start, label.mapToGlobal(start), Qt::RightButton,
                          Qt::RightButton, modifiers);
        QApplication::sendEvent(&label, &press);
        QMouseEvent move(QEvent::MouseMove, start + by, label.mapToGlobal(start + by), Qt::NoButton,
                         Qt::RightButton, modifiers);
        QApplication::sendEvent(&label, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, start + by, label.mapToGlobal(start + by),
                            Qt::RightButton, Qt::NoButton, modifiers);
        QApplication::sendEvent(&label, &release);
    };
    // Moving is off until SetMoveable is called, so this drag must leave the label where it was.
    drag(QPoint(30, 40), Qt::NoModifier);
    EXPECT_EQ(label.geometry(), QRect(10, 10, 80, 20));

    label.SetMoveable(1);
    drag(QPoint(30, 40), Qt::NoModifier);
    // The label shifts by the drag distance once, 10 + 30 and 10 + 40, and keeps its size. The
    // release must not shift it again.
    EXPECT_EQ(label.geometry(), QRect(40, 50, 80, 20));
    // With Ctrl the new rectangle is drawn from the top-left corner to where the button went up.
    drag(QPoint(100, 60), Qt::ControlModifier);
    // The button went down at (5, 5) and up at (105, 65) inside the label, which is (145, 115) in
    // the host. A QRect made from two corners includes both, so the new size is 106 by 66.
    EXPECT_EQ(label.geometry(), QRect(QPoint(40, 50), QPoint(40 + 5 + 100, 50 + 5 + 60)).normalized());
}

TEST(StaticControls, TooltipTextCanBeSwitchedOffAndEmptyTextIsIgnored)
{
    CMouseAction label;
    label.SetToolTipText(QString());
    EXPECT_TRUE(label.toolTip().isEmpty());
    label.SetToolTipText(QStringLiteral("Full text"));
    EXPECT_EQ(label.toolTip(), QStringLiteral("Full text"));
    // Switching off clears the text Qt would show but keeps the stored one, so it can still be
    // read back.
    label.ActivateTooltip(0);
    EXPECT_TRUE(label.toolTip().isEmpty());
    EXPECT_EQ(label.GetToolTipText(), QStringLiteral("Full text"));
    label.SetToolTipText(QString(), 1); // ignored, stays off
    EXPECT_TRUE(label.toolTip().isEmpty());
}

TEST(StaticControls, WarningPulseRunsDownToRed175AndBackAndTheBackgroundAlternates)
{
    SevereWarningPulse pulse;
    std::vector<int> reds;
    std::vector<QColor> backgrounds;
    // One full cycle takes 21 ticks; 24 also show the start of the next.
    for (int tick = 0; tick < 24; ++tick) {
        reds.push_back(pulse.NextTextColour().red());
        backgrounds.push_back(pulse.NextBackground());
    }
    // Red falls by 8 per tick from 255 to 175 in ten steps and climbs back in ten. The low end
    // appears once, but 255 comes twice in a row, at ticks 20 and 21, because the new cycle begins
    // with it again.
    EXPECT_EQ(reds, (std::vector<int>{255, 247, 239, 231, 223, 215, 207, 199, 191, 183, 175, 183, 191, 199, 207,
                                      215, 223, 231, 239, 247, 255, 255, 247, 239}));
    EXPECT_EQ(backgrounds[0], QColor(255, 0, 0));
    EXPECT_EQ(backgrounds[1], QColor(255, 136, 17));
    EXPECT_EQ(backgrounds[2], QColor(255, 0, 0));
}

TEST(StaticControls, WarningBoxRepaintsOnItsTimer)
{
    CSevereWarningTextBox box;
    box.SetShownText(QStringLiteral("Robot not calibrated"));
    box.resize(200, 80);
    box.show();
    // A widget that is not visible ignores repaint, so the window has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    // Each tick of the box's timer paints once, and each paint flips the shared background.
    const bool flash = CSevereWarningTextBox::SharedPulse().flash;
    box.repaint();
    EXPECT_NE(CSevereWarningTextBox::SharedPulse().flash, flash);
    // Set up after the manual repaint, so the signal it waits for must come from a later paint.
    // Waiting runs the event loop, which lets the timer fire.
    QSignalSpy painted(&box, &CSevereWarningTextBox::Painted);
    EXPECT_TRUE(painted.wait());
}

class TrafficLightTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The loader captures this fixture, so TearDown must put the previous one back before the
        // fixture is destroyed.
        m_previous = SetBitmapResourceLoader([this](unsigned id) {
            ++loads[id];
            // A null pixmap plays a resource that cannot be loaded. With missing at 0, no bitmap
            // number used in these tests is held back.
            return id == missing ? QPixmap() : TrafficLightStaticCtrl::DefaultBitmap(id);
        });
    }
    void TearDown() override { SetBitmapResourceLoader(m_previous); }

    std::map<unsigned, int> loads;
    unsigned missing = 0;
    BitmapResourceLoader m_previous;
};

TEST_F(TrafficLightTest, EachLightLoadsItsBitmapOnceAndNotifiesOnEveryCall)
{
    CountingWindow window;
    TrafficLightStaticCtrl light;
    light.NotifyOnChange(&window, 0x8001);
    EXPECT_FALSE(light.IsRed());
    EXPECT_TRUE(light.RdLt());
    // The light is already red, so no bitmap is loaded again, but the call still succeeds and
    // still notifies.
    EXPECT_TRUE(light.RdLt());
    EXPECT_TRUE(light.IsRed());
    EXPECT_EQ(light.GetCurrentBitmapID(), 21005u);
    EXPECT_EQ(loads[21005], 1);
    const struct { bool (TrafficLightStaticCtrl::*show)(); unsigned id; } lights[] = {
        {&TrafficLightStaticCtrl::GnLt, 21001}, {&TrafficLightStaticCtrl::GnLtADM, 21002},
        {&TrafficLightStaticCtrl::YlLt, 21007},
    };
    for (const auto& l : lights) {
        // Goes back to red before each light, so that IsRed turning false is the work of the call
        // under test.
        light.RdLt();
        EXPECT_TRUE((light.*l.show)());
        EXPECT_FALSE(light.IsRed());
        EXPECT_EQ(light.GetCurrentBitmapID(), l.id);
    }
    // Red was shown five times by now and loaded once.
    EXPECT_EQ(loads[21005], 1);
    // Notifications are posted, so none has been counted before this. The total of 8 is two red
    // calls plus three rounds of red and another light.
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_EQ(window.received, 8);
    // The control keeps its own size whatever the bitmap measures; the green one is 55 by 47.
    EXPECT_EQ(light.size(), QSize(50, 50));
}

TEST_F(TrafficLightTest, SmallLightsStartRedAndUseTheSmallBitmaps)
{
    SmallTrafficLightStaticCtrl light;
    EXPECT_TRUE(light.IsRed());
    EXPECT_EQ(light.size(), QSize(30, 30));
    // The calls go through base class pointers and must still pick the small set. The numbers do
    // not run in parallel: plain green is 21004 and the ADM one 21003, the reverse of the large
    // set's order.
    const struct { bool (TrafficLightStaticCtrl::*show)(); unsigned id; QSize size; } lights[] = {
        {&TrafficLightStaticCtrl::GnLt, 21004, {31, 26}}, {&TrafficLightStaticCtrl::GnLtADM, 21003, {31, 26}},
        {&TrafficLightStaticCtrl::YlLt, 21008, {31, 26}}, {&TrafficLightStaticCtrl::RdLt, 21006, {31, 26}},
    };
    for (const auto& l : lights) {
        EXPECT_TRUE((light.*l.show)());
        EXPECT_EQ(light.GetCurrentBitmapID(), l.id);
        EXPECT_EQ(light.pixmap().size(), l.size);
    }
    EXPECT_EQ(TrafficLightStaticCtrl::DefaultBitmap(21001).size(), QSize(55, 47));
}

TEST_F(TrafficLightTest, AMissingBitmapKeepsThePreviousLight)
{
    TrafficLightStaticCtrl light;
    ASSERT_TRUE(light.GnLt());
    // Red has not been shown yet, so it must still be loaded and can fail. Once loaded, it would
    // no longer depend on the loader.
    missing = 21005;
    EXPECT_FALSE(light.RdLt());
    // A failed change leaves both the bitmap number and the red state as they were, so the control
    // goes on reporting the light it shows.
    EXPECT_EQ(light.GetCurrentBitmapID(), 21001u);
    EXPECT_FALSE(light.IsRed());
}

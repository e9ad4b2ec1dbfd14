// Hot keys in button captions, fading and the window walk.
#include "qorcore/ui/CDialogHotkeyHelper.h"
#include "qorcore/ui/WindowFader.h"
#include "qorcore/ui/WindowWalker.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

TEST(CDialogHotkeyHelper, CaptionNamesTheKey)
{
    struct Case
    {
        const char* caption;
        int key;
        bool control;
    };
    // Case and spaces inside the brackets are ignored. A key of 0 means that the caption names no
    // key; this also holds for a list of two keys.
    const Case cases[] = {
        { "Cancel [F3]", Qt::Key_F3, false },
        { "Save [ctrl+s]", Qt::Key_S, true },
        { "Next [ N ]", Qt::Key_N, false },
        { "Tag [a] [F5]", Qt::Key_F5, false },      // the last bracket pair counts
        { "Odd ] text [F5", 0, false },             // the last "]" before the last "["
        { "Plain", 0, false },
        { "Empty []", 0, false },
        { "Two [F1, F2]", 0, false },
    };
    for (const Case& c : cases) {
        const auto hotKey = CDialogHotkeyHelper::ParseCaption(QLatin1String(c.caption));
        EXPECT_EQ(hotKey.key, c.key) << c.caption;
        EXPECT_EQ(hotKey.control, c.control) << c.caption;
    }
}

// Shows a dialog with six captioned buttons and counts the clicks of each. Buttons and spies are
// filled in one loop, so an index means the same button in both lists and in the result of Clicks.
class HotkeyDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&m_dialog);
        for (const char* caption : { "Save [CTRL+S]", "Next [N]", "First [F5]", "Second [F5]", "Hidden [F6]",
                                     "Disabled [F7]" }) {
            auto* button = new QPushButton(QLatin1String(caption), &m_dialog);
            layout->addWidget(button);
            m_spies.push_back(std::make_unique<QSignalSpy>(button, &QPushButton::clicked));
            m_buttons.push_back(button);
        }
        m_dialog.show();
        // Indexes 4 and 5 are the captions "Hidden [F6]" and "Disabled [F7]". Both have a valid
        // key, so only their state can keep them from being pressed.
        m_buttons[4]->hide();
        m_buttons[5]->setEnabled(false);
        CDialogHotkeyHelper::Init(&m_dialog);
    }
    // Also runs after a test that has already removed the helper; the second removal just returns
    // false, which is ignored here.
    void TearDown() override { CDialogHotkeyHelper::Remove(&m_dialog); }

    std::vector<int> Clicks() const
    {
        // Runs pending events first, so that a click still waiting in the queue is counted. The
        // counts add up over the whole test and are not reset between checks.
        QCoreApplication::processEvents();
        std::vector<int> clicks;
        for (const auto& spy : m_spies)
            clicks.push_back(int(spy->count()));
        return clicks;
    }

    QDialog m_dialog;
    std::vector<QPushButton*> m_buttons;
    std::vector<std::unique_ptr<QSignalSpy>> m_spies;
};

TEST_F(HotkeyDialog, KeysPressTheirButtons)
{
    // The keys below go to the native window, as real keystrokes do, so the window must be on
    // screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_dialog));
    QTest::keyClick(m_dialog.windowHandle(), Qt::Key_S);
    EXPECT_EQ(Clicks(), (std::vector<int>{ 0, 0, 0, 0, 0, 0 })) << "S alone is not Control+S";
    QTest::keyClick(m_dialog.windowHandle(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Clicks(), (std::vector<int>{ 1, 0, 0, 0, 0, 0 }));
    QTest::keyClick(m_dialog.windowHandle(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(Clicks(), (std::vector<int>{ 1, 0, 0, 0, 0, 0 })) << "N does not fire while Control is held";
    QTest::keyClick(m_dialog.windowHandle(), Qt::Key_N);
    EXPECT_EQ(Clicks(), (std::vector<int>{ 1, 1, 0, 0, 0, 0 }));
    QTest::keyClick(m_dialog.windowHandle(), Qt::Key_F5);
    EXPECT_EQ(Clicks(), (std::vector<int>{ 1, 1, 1, 0, 0, 0 })) << "of two buttons with one key the first fires";
    QTest::keyClick(m_dialog.windowHandle(), Qt::Key_F6);
    QTest::keyClick(m_dialog.windowHandle(), Qt::Key_F7);
    EXPECT_EQ(Clicks(), (std::vector<int>{ 1, 1, 1, 0, 0, 0 })) << "hidden and disabled buttons stay out of reach";

    // Returns whether there was something to remove, so the second call gives false. After that
    // the N key no longer adds a click.
    EXPECT_TRUE(CDialogHotkeyHelper::Remove(&m_dialog));
    EXPECT_FALSE(CDialogHotkeyHelper::Remove(&m_dialog));
    QTest::keyClick(m_dialog.windowHandle(), Qt::Key_N);
    EXPECT_EQ(Clicks(), (std::vector<int>{ 1, 1, 1, 0, 0, 0 }));
}

TEST(WindowFader, StepsToTheTargetAndHides)
{
    QWidget window;
    window.show();
    WindowFader fader(&window);
    fader.Enable(255);
    EXPECT_TRUE(fader.IsEnabled());
    EXPECT_EQ(fader.GetCurrentAlpha(), 255);

    // The first target lies outside the range, so the fade is dropped and the target keeps the
    // value from Enable.
    fader.Fade(300, 1);
    EXPECT_EQ(fader.GetTargetAlpha(), 255) << "a target outside 0..255 is ignored";

    // 255 to 0 in steps of -51: five ticks, then the hide on the sixth.
    fader.Fade(0, 1);
    // A fifth of the way: (0 - 255) / 5 = -51.
    EXPECT_EQ(fader.GetStep(), -51);
    std::vector<int> alphas;
    // Calls the ticks by hand, so the test does not depend on timer speed.
    for (int tick = 0; tick < 5; ++tick) {
        fader.Tick();
        alphas.push_back(fader.GetCurrentAlpha());
    }
    EXPECT_EQ(alphas, (std::vector<int>{ 204, 153, 102, 51, 0 }));
    // Reaching 0 does not hide the window yet; this takes one more tick.
    EXPECT_TRUE(window.isVisible());
    fader.Tick();
    EXPECT_FALSE(window.isVisible());

    // A difference that is no multiple of five ends exactly on the target; a small one still moves.
    fader.Fade(12, 0);
    // Twelve does not divide by five: steps cut to 2 would reach only 10 after five ticks, so a
    // sixth is run to reach 12.
    for (int tick = 0; tick < 6; ++tick)
        fader.Tick();
    EXPECT_EQ(fader.GetCurrentAlpha(), 12);
    fader.Fade(10, 0);
    // From 12 to 10 a fifth of the way is less than one and would be cut to 0, which never
    // arrives. The step is therefore at least one, and two ticks go 12, 11, 10.
    EXPECT_EQ(fader.GetStep(), -1);
    fader.Tick();
    fader.Tick();
    EXPECT_EQ(fader.GetCurrentAlpha(), 10);
    // The window takes its opacity as a fraction, here about 0.039; the tolerance leaves room for
    // rounding.
    EXPECT_NEAR(window.windowOpacity(), 10 / 255.0, 0.01);
}

// Counts visits per window, so a window reached twice shows as 2 and a missed one has no entry.
class CountingWalker : public WindowWalkerCallback
{
public:
    void walk(QWidget* window, quint32 value) override
    {
        ++visits[window];
        lastValue = value;
    }
    std::map<QWidget*, int> visits;
    quint32 lastValue = 0;
};

TEST(WindowWalker, VisitsEveryDescendantOnce)
{
    QDialog dialog;
    auto* group = new QGroupBox(&dialog);
    auto* inner = new QGroupBox(group);
    auto* deep = new QPushButton(inner);
    auto* top = new QPushButton(&dialog);
    auto* ownWindow = new QDialog(&dialog); // a window of its own is not inside the dialog
    CountingWalker walker;
    // Without a root or a callback the walk returns 0. The same walker is used again below, so a
    // visit made here would spoil the counts.
    EXPECT_EQ(WindowWalker::walk(nullptr, 7, &walker), 0);
    EXPECT_EQ(WindowWalker::walk(&dialog, 7, nullptr), 0);
    EXPECT_EQ(WindowWalker::walk(&dialog, 7, &walker), 1);
    // The exact map also shows that the dialog itself, the root of the walk, is not visited.
    EXPECT_EQ(walker.visits, (std::map<QWidget*, int>{ { group, 1 }, { inner, 1 }, { deep, 1 }, { top, 1 } }));
    EXPECT_EQ(walker.lastValue, 7u);
    EXPECT_EQ(walker.visits.count(ownWindow), 0u);
}

} // namespace

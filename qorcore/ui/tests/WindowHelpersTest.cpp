/*
 * Checks the free helper functions for windows and input: key names, number fields, transparency,
 * the clipboard, colour brightness, picture scaling and menu updates. The tests are independent of
 * each other, and each works on widgets of its own. Simple conversions run through tables of input
 * and expected result, while the helpers with state are set and then read back. Refused input is
 * covered too: it gives 0 or leaves the earlier state in place.
 */
#include "qorcore/math/Vector2D.h"
#include "qorcore/ui/WindowHelpers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QWidget>
#include <gtest/gtest.h>

TEST(WindowHelpers, FunctionKeyNames)
{
    // The code is 111 plus the number: F1 gives 112, F12 gives 123 and F24 gives 135. Case and
    // surrounding spaces do not matter. Numbers outside 1 to 24, a leading zero and any other text
    // give 0.
    const struct { const char* name; unsigned code; } cases[] = {
        {"F1", 112}, {"f12", 123}, {"F24", 135}, {" F5 ", 116},
        {"F0", 0},   {"F25", 0},   {"F01", 0},   {"", 0},      {"CTRL+S", 0}, {"F", 0}, {"G1", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseVirtualKeyCode(QString::fromLatin1(c.name)), c.code) << c.name;
}

TEST(WindowHelpers, NumberFieldsThatDoNotStartWithANumberBecomeZero)
{
    // Only the start of the text counts: "12abc" stays as it is, trailing letters included, and
    // leading spaces are accepted. A comma does not start a number, so ",5" becomes "0".
    const struct { const char* text; bool purified; const char* after; } cases[] = {
        {"1.5", false, "1.5"}, {"  -2e3", false, "  -2e3"}, {"12abc", false, "12abc"},
        {"abc", true, "0"},    {"", true, "0"},             {",5", true, "0"},
    };
    for (const auto& c : cases) {
        QLineEdit edit(QString::fromLatin1(c.text));
        EXPECT_EQ(PurifyNumberEditCtrl(edit), c.purified) << c.text;
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.after));
    }
}

TEST(WindowHelpers, TransparencyIsReadBackAndOutOfRangeValuesAreIgnored)
{
    QWidget window;
    // The starting values differ from the results expected of a new window, so an output that was
    // not written shows up.
    int alphaOn = -1, alpha = -1, keyOn = -1;
    QRgb key = 1;
    GetWindowTransparency(&window, alphaOn, alpha, keyOn, key);
    EXPECT_EQ((std::vector<int>{alphaOn, alpha, keyOn, int(key)}), (std::vector<int>{0, 255, 0, 0}));

    SetWindowAlphaTransparency(&window, 51);
    // One above the range; the 51 set before must still be read back.
    SetWindowAlphaTransparency(&window, 256); // ignored
    GetWindowTransparency(&window, alphaOn, alpha, keyOn, key);
    EXPECT_EQ(alphaOn, 1);
    EXPECT_EQ(alpha, 51);
    EXPECT_EQ(keyOn, 0);

    // Here 0 is opaque: a transparency of 200 leaves an alpha of 55.
    SetWindowTransparency(&window, 200, qRgb(1, 2, 3));
    GetWindowTransparency(&window, alphaOn, alpha, keyOn, key);
    EXPECT_EQ(alpha, 55);
    EXPECT_EQ(keyOn, 1);
    EXPECT_EQ(key, qRgb(1, 2, 3));
    SetWindowTransparency(&window, -1, 0); // ignored
    GetWindowTransparency(&window, alphaOn, alpha, keyOn, key);
    EXPECT_EQ(alpha, 55);
}

TEST(WindowHelpers, ClipboardRoundTrip)
{
    // The line end is part of the comparison, so a change from \r\n to \n on the way would fail.
    CopyToClipboard(QStringLiteral("pose 1\r\n"));
    QString text;
    PasteFromClipboard(text);
    EXPECT_EQ(text, QStringLiteral("pose 1\r\n"));
}

TEST(WindowHelpers, BrightnessAndAspectScaling)
{
    EXPECT_EQ(GetColorBrightness(qRgb(0, 0, 0)), 0);
    EXPECT_EQ(GetColorBrightness(qRgb(255, 255, 255)), 255);
    EXPECT_EQ(GetColorBrightness(qRgb(255, 0, 0)), 125); // sqrt(0.241) * 255 = 125.18
    EXPECT_EQ(GetColorBrightness(qRgb(0, 0, 255)), 66);  // sqrt(0.068) * 255 = 66.49

    // A wide picture fits the box's width, a tall one its height.
    EXPECT_DOUBLE_EQ(GetAspectRatioPreservingScalingFactor(Vector2D(200, 100), Vector2D(100, 100)), 0.5);
    // The smaller of the two ratios is the factor: 100/100 = 1 for the width and 100/400 = 0.25
    // for the height give 0.25. The larger one would let the picture run out of the box.
    EXPECT_DOUBLE_EQ(GetAspectRatioPreservingScalingFactor(Vector2D(100, 400), Vector2D(100, 100)), 0.25);
}

TEST(WindowHelpers, MenuUpdatesRunMenuByMenuDepthFirst)
{
    QMainWindow window;
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("File"));
    QMenu* recent = file->addMenu(QStringLiteral("Recent"));
    QMenu* edit = window.menuBar()->addMenu(QStringLiteral("Edit"));
    QStringList updated;
    // Each handler copies its menu pointer, because the loop variable changes with every turn.
    for (QMenu* menu : {file, recent, edit})
        QObject::connect(menu, &QMenu::aboutToShow, [&updated, menu] { updated << menu->title(); });
    DoWindowOnUpdateProcessing(&window);
    // Recent lies inside File, so it comes before Edit although Edit is on the menu bar itself.
    EXPECT_EQ(updated, (QStringList{"File", "Recent", "Edit"}));

    QWidget plain; // no menu bar: nothing to do
    DoWindowOnUpdateProcessing(&plain);
    DoWindowOnUpdateProcessing(nullptr);
}

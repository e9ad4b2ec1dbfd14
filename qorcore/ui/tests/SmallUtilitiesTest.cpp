/*
 * Checks three small helpers: a random name picker, a size that keeps its proportions, and a
 * control that paints a picture or a plain colour. The picker is seeded before its long run so
 * that the draws repeat. The size tests chain their changes, so each result is the start of the
 * next step. The control is judged by reading back painted pixels.
 */
#include "qorcore/ui/QorImageControl.h"
#include "qorcore/ui/SmallUtilities.h"

#include <gtest/gtest.h>
#include <set>

TEST(NameTumbler, DrawsOneOfItsNamesOrEmpty)
{
    NameTumbler tumbler;
    EXPECT_EQ(QStringLiteral("empty"), tumbler.GetTumbledName());
    tumbler.AddName(QStringLiteral("Ada"));
    // Drawing does not use a name up: the single name comes back each time.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(QStringLiteral("Ada"), tumbler.GetTumbledName());

    tumbler.ResetNames();
    EXPECT_EQ(QStringLiteral("empty"), tumbler.GetTumbledName());
    const std::set<QString> names = {QStringLiteral("Ada"), QStringLiteral("Bo"), QStringLiteral("Cy")};
    for (const QString& name : names)
        tumbler.AddName(name);
    // With a fixed seed the 200 draws are the same on every run, so a pass cannot turn into a
    // chance failure.
    tumbler.Generator().Seed(7);
    std::set<QString> drawn;
    for (int i = 0; i < 200; ++i)
        drawn.insert(tumbler.GetTumbledName());
    EXPECT_EQ(names, drawn); // every name comes up, and nothing else
}

TEST(CSizeEx, SidesChangeKeepingTheRatio)
{
    CSizeEx size(200, 100);
    // The height follows the old ratio: 100 / 200 * 50 = 25. The next call starts from 50 by 25,
    // so height 30 gives width 50 / 25 * 30 = 60.
    size.SetWidth(50);
    EXPECT_EQ(CSizeEx(50, 25), size);
    size.SetHeight(30);
    EXPECT_EQ(CSizeEx(60, 30), size);
    CSizeEx third(3, 2);
    third.SetWidth(4); // 2 / 3 * 4 = 2.67, truncated
    EXPECT_EQ(CSizeEx(4, 2), third);
    // Plain assignment takes both sides as given and ignores the earlier ratio.
    third = QSize(7, 9);
    EXPECT_EQ(QSize(7, 9), third.ToSize());
}

TEST(CSizeEx, ASizeWithAZeroSideHasNoRatioAndStaysAsItIs)
{
    CSizeEx flat(0, 40);
    // The new height would be 40 / 0 * 10, so the call leaves both sides alone, even the one it
    // was asked to set.
    flat.SetWidth(10);
    EXPECT_EQ(CSizeEx(0, 40), flat);
    CSizeEx thin(40, 0);
    thin.SetHeight(10);
    EXPECT_EQ(CSizeEx(40, 0), thin);
}

TEST(QorImageControl, PictureIsStretchedOverTheControlOrTheColourShows)
{
    QorImageControl control;
    control.resize(40, 20);
    control.bkColor = 0x00FF8000; // blue 255, green 128, red 0
    QImage shown = control.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(qRgb(0, 128, 255), shown.pixel(0, 0));
    EXPECT_EQ(qRgb(0, 128, 255), shown.pixel(39, 19));

    // Two by one pixels, left red and right green, become two halves of the control.
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 255, 0));
    control.picture.image = image;
    shown = control.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(qRgb(255, 0, 0), shown.pixel(0, 0));
    // Columns 18 and 21 lie just either side of the middle at 20, leaving room for rounding at the
    // seam.
    EXPECT_EQ(qRgb(255, 0, 0), shown.pixel(18, 19));
    EXPECT_EQ(qRgb(0, 255, 0), shown.pixel(21, 0));
    EXPECT_EQ(qRgb(0, 255, 0), shown.pixel(39, 19));

    // With green as the transparent colour, the right half shows what lies behind the control.
    control.picture.transparentColour = qRgb(0, 255, 0);
    QImage keyed(40, 20, QImage::Format_RGB32);
    keyed.fill(qRgb(1, 2, 3));
    // Empty render flags leave out the widget's window background, which would otherwise cover the
    // fill colour that must show through.
    control.render(&keyed, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(qRgb(255, 0, 0), keyed.pixel(5, 5));
    EXPECT_EQ(qRgb(1, 2, 3), keyed.pixel(30, 5));
}

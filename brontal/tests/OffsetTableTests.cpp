/*
 * Checks how an offset is looked up by joint values: an item matches when its key has the same
 * length and lies within the tolerance, and the table returns the first match in the order of
 * adding.
 */
#include "brontal/ManipulatorOffsetTable.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

GenVec key(std::initializer_list<double> values)
{
    GenVec v(int(values.size()), 1);
    int i = 0;
    for (double x : values)
        v[i++] = x;
    return v;
}

TEST(ManipulatorOffsetTable, ProximityRules)
{
    ManipulatorOffsetItem item;
    item.JointValues = key({ 1, 2, 3, 4, 5, 6 });
    struct Case { GenVec joints; double tolerance; bool match; };
    const Case cases[] = {
        { key({ 1, 2, 3, 4, 5, 6 }), 0.0, true },
        { key({ 1, 2, 3, 4, 5, 6.5 }), 0.5, true },   // the tolerance itself still matches
        { key({ 1, 2, 3, 4, 5, 6.5 }), 0.49, false },
        { key({ 1, 2, 3, 4, 5, 6, 7 }), 100.0, false }, // different lengths never match
    };
    for (const Case& c : cases)
        EXPECT_EQ(item.CheckProximity(c.joints, c.tolerance), c.match);
    ManipulatorOffsetItem empty;
    // Two empty keys have equal length and no value that differs, so they match.
    EXPECT_TRUE(empty.CheckProximity(GenVec(), 0.0));
}

TEST(ManipulatorOffsetTable, FirstMatchingItemWins)
{
    ManipulatorOffsetTable table;
    DoubleArray residuals;
    residuals.Add(0.01);
    CDWordArray poses;
    poses.Add(3);
    poses.Add(4);
    poses.Add(5);
    table.AddOffset(key({ 0, 0 }), Transform(0, 0, 0, 1, 0, 0), residuals, poses);
    // A second item with the same key is kept, not merged. The x translations 1, 2 and 3 tell
    // which item was found.
    table.AddOffset(key({ 0, 0 }), Transform(0, 0, 0, 2, 0, 0), residuals, poses);
    table.AddOffset(key({ 10, 0 }), Transform(0, 0, 0, 3, 0, 0), residuals, poses);
    ASSERT_EQ(table.Items.GetSize(), 3u);
    EXPECT_EQ(table.Items[0].PoseIndices.GetSize(), 3);
    EXPECT_EQ(table.Items[0].Residuals.GetSize(), 1);

    Transform found;
    ASSERT_TRUE(table.FindOffset(key({ 0, 0 }), 0.0, found));
    EXPECT_EQ(found.GetTranslation().x, 1.0);
    ASSERT_TRUE(table.FindOffset(key({ 9.5, 0 }), 0.5, found));
    EXPECT_EQ(found.GetTranslation().x, 3.0);
    found.SetTranslation(Vector(7, 7, 7));
    // 5 is 5 away from both 0 and 10, beyond the tolerance of 1. A failed search must leave the
    // output as it was, hence the marker value 7.
    EXPECT_FALSE(table.FindOffset(key({ 5, 0 }), 1.0, found));
    EXPECT_EQ(found.GetTranslation(), Vector(7, 7, 7));
    table.ClearTable();
    EXPECT_EQ(table.Items.GetSize(), 0u);
}

} // namespace

/*
 * Pins down how a joint variable turns its encoder reading into a link component, and when it
 * counts as a joint at all. The value is the shift plus or minus the encoder, plus or minus a
 * second link's raw reading when coupled. Later tests fix the byte layout of the stored records,
 * including older versions and refused input. Tables of cases carry the expected sums.
 */
#include "KinTestSupport.h"

#include "brontal/JointHypothesis.h"
#include "brontal/JointSet.h"
#include "brontal/JointVariable.h"
#include "brontal/Manipulator.h"
#include "qorcore/math/GenVec.h"

#include <gtest/gtest.h>

namespace {

// Copies the cells into a list type that EXPECT_EQ can compare in one step.
QStringList cellsOf(const CStringArray& cells)
{
    QStringList out;
    for (qint64 i = 0; i < cells.GetSize(); ++i)
        out << cells[i];
    return out;
}

TEST(JointVariable, FreshVariableIsNoJoint)
{
    JointVariable joint;
    EXPECT_FALSE(joint.IsVariable());
    EXPECT_EQ(joint.encoderLimitMin, -180.0);
    EXPECT_EQ(joint.encoderLimitMax, 180.0);
    // An arbitrary marker: it must survive the call, which shows that a failed computation does
    // not write its output.
    double value = 123.0;
    EXPECT_FALSE(joint.ComputeComponentValue(value));
    EXPECT_EQ(value, 123.0);
    EXPECT_FALSE(joint.SetEncoderValue(5.0));
    EXPECT_TRUE(joint.IsEncoderValueWithinLimits(1e9)); // a non-joint always passes
    CStringArray cells;
    joint.GetReport(cells);
    EXPECT_EQ(cellsOf(cells), (QStringList { "J: NONE", "0.000000", "NO ENCODER" }));
}

TEST(JointVariable, ComponentValueFollowsShiftSignAndEncoder)
{
    // Separates two questions: whether a component value can be computed, and whether the joint is
    // variable. The third row answers yes to the first and no to the second, because a component
    // is assigned but no encoder drives it.
    struct Case { int component, useEncoder, minus; double expected; bool isJoint; };
    const Case cases[] = {
        { JointVariable::DH_THETA, 1, 0, 5.0 + 30.0, true },
        { JointVariable::DH_THETA, 1, 1, 5.0 - 30.0, true },
        { JointVariable::DH_THETA, 0, 0, 5.0, false }, // no encoder: the bare shift, and no joint
        { JointVariable::X, 1, 0, 35.0, true },
    };
    for (const Case& c : cases) {
        JointVariable joint;
        joint.componentType = c.component;
        joint.useEncoder = c.useEncoder;
        joint.encoderIsMinus = c.minus;
        joint.shiftValue = 5.0;
        joint.encoderValue = 30.0;
        double value = 0.0;
        ASSERT_TRUE(joint.ComputeComponentValue(value));
        EXPECT_DOUBLE_EQ(value, c.expected) << c.component << " " << c.useEncoder << " " << c.minus;
        EXPECT_EQ(joint.IsVariable(), c.isJoint);
    }
}

// Needs a whole manipulator, since the second reading is found by an index relative to the joint's
// own link.
TEST(JointVariable, CoupledEncoderAddsTheOtherLinksRawReading)
{
    Manipulator model;
    model.BuildDefault(); // base, six theta joints, tool
    model.GetSegment(2).JointVar.encoderValue = 7.0;
    model.GetSegment(2).JointVar.encoderIsMinus = 1; // the coupled reading ignores the other link's own sign
    JointVariable& elbow = model.GetSegment(3).JointVar;
    elbow.encoderValue = 30.0;
    elbow.useAnotherEncoderAlso = 1;

    struct Case { int segment, offset, minus; double expected; };
    // For link 3 the own reading is 30, so the first two rows give 30 + 7 and 30 - 7. In the
    // third, link 1 reads 0 and its neighbour is the base. In the fourth, 3 + 40 = 43 is past the
    // eight links, yet the computation still succeeds.
    const Case cases[] = {
        { 3, -1, 0, 37.0 },  // link 2's raw 7
        { 3, -1, 1, 23.0 },
        { 1, -1, 0, 0.0 },   // the base link has no joint: nothing is added
        { 3, 40, 0, 30.0 },  // outside the chain: nothing is added
    };
    for (const Case& c : cases) {
        JointVariable& joint = model.GetSegment(c.segment).JointVar;
        joint.useAnotherEncoderAlso = 1;
        joint.anotherEncoderIndexOffset = c.offset;
        joint.anotherEncoderIsMinus = c.minus;
        double value = 0.0;
        ASSERT_TRUE(joint.ComputeComponentValue(value));
        EXPECT_DOUBLE_EQ(value, c.expected) << c.segment << " " << c.offset;
    }
    // The loop reuses link 3's joint, so the report shows what the last row left there: offset 40
    // with a plus sign.
    CStringArray cells;
    elbow.GetReport(cells);
    EXPECT_EQ(cellsOf(cells), (QStringList { "J: THETA", "0.000000", "PLUS", "INDEX( 40 )", "PLUS" }));
}

TEST(JointVariable, LimitsAreInclusive)
{
    JointVariable joint;
    joint.SetComponentToTheta();
    joint.encoderLimitMin = -10.0;
    joint.encoderLimitMax = 20.0;
    EXPECT_TRUE(joint.IsEncoderValueWithinLimits(20.0));
    EXPECT_TRUE(joint.IsEncoderValueWithinLimits(-10.0));
    // Just past the bound already fails, so the comparison carries no tolerance of that size.
    EXPECT_FALSE(joint.IsEncoderValueWithinLimits(20.000001));
    EXPECT_FALSE(joint.IsEncoderValueWithinLimits(-10.5));
}

TEST(JointVariable, DiscoveryHypothesisSetsShiftAndSignOfJointsOnly)
{
    JointVariable joint;
    joint.ApplyJointDiscoveryHypothesis(JointHypothesis(90.0, true));
    EXPECT_EQ(joint.shiftValue, 0.0); // not a joint
    joint.SetComponentToTheta();
    joint.ApplyJointDiscoveryHypothesis(JointHypothesis(-90.0, true));
    EXPECT_EQ(joint.shiftValue, -90.0);
    EXPECT_TRUE(joint.IsEncoderMinus());
    // Going back to plus shows that the sign is assigned from each hypothesis and does not stick
    // once set.
    joint.ApplyJointDiscoveryHypothesis(JointHypothesis(180.0, false));
    EXPECT_FALSE(joint.IsEncoderMinus());
}

// Fixes the field order byte for byte. After the version byte come six 32-bit integers and five
// doubles, 1 + 24 + 40 = 65 bytes. A field added or moved without a new version would make
// existing records unreadable.
TEST(JointVariable, StoredFormVersion3)
{
    JointVariable joint;
    joint.componentType = 15;
    joint.encoderValue = 1.5;
    joint.shiftValue = -2.0;
    joint.encoderIsMinus = 1;
    joint.useAnotherEncoderAlso = 1;
    joint.anotherEncoderIndexOffset = -2;
    joint.anotherEncoderIsMinus = 1;
    // Zero differs from the fresh value of 1, so a load that skipped this field would show up in
    // the second comparison.
    joint.useEncoder = 0;
    joint.encoderLimitMin = -90.0;
    joint.encoderLimitMax = 45.0;
    joint.spareValue = 3.25;
    const QByteArray expected = Bytes().u8(3).i32(15).f64(1.5).f64(-2.0).i32(1).i32(1).i32(-2).i32(1).i32(0)
                                    .f64(-90.0).f64(45.0).f64(3.25).data();
    EXPECT_EQ(storeBytes(joint), expected);
    JointVariable loaded;
    loadBytes(loaded, expected);
    EXPECT_EQ(storeBytes(loaded), expected);
}

TEST(JointVariable, OlderRecordsKeepTheFieldsTheyLack)
{
    // The part shared by versions 0 and 1, ending with the coupled encoder's sign. Version 1
    // appends useEncoder; neither holds limits or the spare value.
    const Bytes common = Bytes().i32(10).f64(12.0).f64(1.0).i32(0).i32(0).i32(0).i32(0);
    JointVariable v0;
    loadBytes(v0, Bytes().u8(0).append(common.data()).data());
    EXPECT_EQ(v0.useEncoder, 1);
    EXPECT_EQ(v0.encoderLimitMin, -180.0);
    EXPECT_EQ(v0.encoderValue, 12.0);

    JointVariable v1;
    // Set before loading to show that a field the record lacks keeps the object's value instead of
    // being reset.
    v1.spareValue = 9.0;
    loadBytes(v1, Bytes().u8(1).append(common.data()).i32(0).data());
    EXPECT_EQ(v1.useEncoder, 0);
    EXPECT_EQ(v1.encoderLimitMax, 180.0);
    EXPECT_EQ(v1.spareValue, 9.0);

    JointVariable shortRecord;
    // Claims version 3 but ends after the encoder value, so the next read runs out of data and
    // throws.
    EXPECT_THROW(loadBytes(shortRecord, Bytes().u8(3).i32(10).f64(1.0).data()), CArchiveException);
}

TEST(JointSet, StoredFormAndCountBound)
{
    JointSet set;
    set.Name = QStringLiteral("P1");
    set.Count = 2;
    set.Values[0] = 10.0;
    set.Values[1] = -20.0;
    set.Values[2] = 99.0; // beyond Count: not stored
    // Count is written ahead of the values and tells the reader how many follow: two here, so 99
    // is absent.
    const QByteArray expected = Bytes().u8(0).str("P1").i32(2).f64(10.0).f64(-20.0).data();
    EXPECT_EQ(storeBytes(set), expected);

    JointSet loaded;
    loadBytes(loaded, expected);
    GenVec values;
    loaded.Get(values);
    ASSERT_EQ(values.GetSize(), 2);
    EXPECT_EQ(values[1], -20.0);
    EXPECT_EQ(loaded.Name, QStringLiteral("P1"));

    // Ten values do not fit the nine slots: refused, and the set keeps what it held.
    Bytes ten = Bytes().u8(0).str("P2").i32(10);
    // All ten values are supplied, so the refusal comes from the count and not from a record that
    // ends early.
    for (int i = 0; i < 10; ++i)
        ten.f64(1.0);
    EXPECT_THROW(loadBytes(loaded, ten.data()), CArchiveException);
    EXPECT_EQ(loaded.Count, 2);
    // The name precedes the count in the record, so P1 surviving means the load must not assign
    // the name before the count is accepted.
    EXPECT_EQ(loaded.Name, QStringLiteral("P1"));
}

} // namespace

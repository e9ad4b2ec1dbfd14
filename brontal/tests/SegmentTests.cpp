/*
 * Checks the link types one at a time, without a chain. For its frame, a link adds nominal value,
 * offset and joint value per component, and ComputeSegmentToPrevious turns the sums into a matrix
 * by the rule of its type. The other tests cover what scaling touches, which offsets calibration
 * may vary, what assignment copies, how older records are read and how the report is laid out.
 * Expected matrices and bytes are written out by hand.
 */
#include "KinTestSupport.h"

#include "brontal/ManipCalVariableManager.h"
#include "brontal/Segment6DOF.h"
#include "brontal/SegmentDH.h"
#include "brontal/SegmentHR.h"
#include "qorcore/foundation/TextFileContainer.h"
#include "qorcore/math/GenVec.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The array reference fixes the size at 3 by 4 when compiling. The last row of a rigid transform
// is constant, so its entries are compared exactly and not within the tolerance.
void expectMatrix(const Transform& t, const double (&expected)[3][4], double tol = 1e-12)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(t.m[r][c], expected[r][c], tol) << "row " << r << " column " << c;
    EXPECT_EQ(t.m[3][0], 0.0);
    EXPECT_EQ(t.m[3][3], 1.0);
}

TEST(Segment6DOF, JointValueGoesIntoItsComponentOnly)
{
    Segment6DOF link;
    link.nominalValues.Translation = Vector(1.0, 2.0, 100.0);
    link.offsetValues.Translation.z = 0.5;
    link.JointVar.componentType = JointVariable::Z;
    link.JointVar.encoderValue = 20.0;
    // The matrix is a stored result and does not follow the fields by itself, so each change needs
    // this call before it is read. Here z = 100 + 0.5 + 20 = 120.5.
    link.ComputeSegmentToPrevious();
    EXPECT_DOUBLE_EQ(link.segmentToPrevious.GetTranslation().z, 120.5);
    EXPECT_DOUBLE_EQ(link.segmentToPrevious.GetTranslation().x, 1.0);

    // A Denavit-Hartenberg code drives nothing in a 6-DOF link.
    link.JointVar.componentType = JointVariable::DH_D;
    link.ComputeSegmentToPrevious();
    // The encoder still reads 20, but no component takes it: 100 + 0.5.
    EXPECT_DOUBLE_EQ(link.segmentToPrevious.GetTranslation().z, 100.5);

    // The nominal frame ignores offset and joint.
    link.nominalValues.Rotation = Vector(0.0, 0.0, 90.0);
    const Transform nominal = link.GetNominalTransform();
    EXPECT_DOUBLE_EQ(nominal.GetTranslation().z, 100.0);
    // The entry is -sin(90).
    EXPECT_NEAR(nominal.m[0][1], -1.0, 1e-15);
}

TEST(SegmentDH, ModifiedDenavitHartenbergMatrix)
{
    SegmentDH link;
    link.nominalValues.Alpha = 90.0;
    link.nominalValues.A = 50.0;
    link.nominalValues.D = 90.0;
    link.offsetValues.D = 10.0;
    link.nominalValues.Theta = 20.0;
    // The joint value adds to Theta, 20 + 10 = 30, while D is 90 + 10 = 100 from nominal and
    // offset.
    link.JointVar.SetComponentToTheta();
    link.JointVar.encoderValue = 10.0; // theta 30
    link.ComputeSegmentToPrevious();
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    // RotX(90) TransX(50) RotZ(30) TransZ(100): the Z axis turns onto -Y, the origin lies at (a, -d, 0).
    const double expected[3][4] = { { c, -s, 0, 50 }, { 0, 0, -1, -100 }, { s, c, 0, 0 } };
    expectMatrix(link.segmentToPrevious, expected);

    // With Alpha 0 nothing tilts, so A lies along X and Theta turns about the unchanged Z.
    SegmentDH flat;
    flat.nominalValues.A = 7.0;
    flat.nominalValues.Theta = 90.0;
    flat.ComputeSegmentToPrevious();
    const double flatExpected[3][4] = { { 0, -1, 0, 7 }, { 1, 0, 0, 0 }, { 0, 0, 1, 0 } };
    expectMatrix(flat.segmentToPrevious, flatExpected, 1e-15);

    // A linear joint drives D.
    SegmentDH slide;
    // Nominal and offset are 0, so D is the encoder's 25 alone.
    slide.JointVar.SetComponentToD();
    slide.JointVar.encoderValue = 25.0;
    slide.ComputeSegmentToPrevious();
    EXPECT_DOUBLE_EQ(slide.segmentToPrevious.GetTranslation().z, 25.0);
}

TEST(SegmentHR, HayatiRobertsMatrix)
{
    SegmentHR link;
    link.nominalValues.Alpha = 2.0;
    link.nominalValues.Beta = -3.0;
    link.nominalValues.L = 10.0;
    link.offsetValues.M = 20.0;
    link.JointVar.componentType = JointVariable::HR_THETA;
    link.JointVar.encoderValue = 30.0;
    link.ComputeSegmentToPrevious();
    // Z axis tilted to (a, b, sqrt(1 - a^2 - b^2)) with a, b the angles in radians, then Rz(30), origin (L, M, 0).
    const double expected[3][4] = {
        { 0.865954646946953, -0.498902876070915, 0.034906585039887, 10.0 },
        { 0.500106135256228, 0.864379717890811, -0.052359877559830, 20.0 },
        { -0.004050050623989, 0.062798276625799, 0.998018022654287, 0.0 },
    };
    expectMatrix(link.segmentToPrevious, expected);

    // Tilts too large for a unit Z axis give s = 0 and no error.
    SegmentHR wild;
    // 60 degrees is 1.0472, so 1 - a^2 - b^2 = 1 - 2 * 1.0966 = -1.193. The root of that would be
    // NaN; the code uses 0 in its place.
    wild.nominalValues.Alpha = 60.0;
    wild.nominalValues.Beta = 60.0;
    wild.ComputeSegmentToPrevious();
    EXPECT_EQ(wild.segmentToPrevious.m[2][2], 0.0);
}

TEST(Segments, ScaleRules)
{
    // The plain segment scales its centre of gravity, which the 6-DOF link below does not.
    Segment plain;
    plain.LinkCG = Vector(1, 2, 3);
    plain.Scale(2.0);
    EXPECT_EQ(plain.LinkCG, Vector(2, 4, 6));

    Segment6DOF frame;
    frame.LinkCG = Vector(1, 2, 3);
    frame.nominalValues.Translation = Vector(1, 1, 1);
    // Angles have no length unit, so scaling leaves them alone.
    frame.nominalValues.Rotation = Vector(5, 5, 5);
    frame.offsetValues.Translation = Vector(0, 0, 2);
    frame.Scale(25.4);
    EXPECT_EQ(frame.LinkCG, Vector(1, 2, 3));
    EXPECT_EQ(frame.nominalValues.Translation, Vector(25.4, 25.4, 25.4));
    EXPECT_EQ(frame.nominalValues.Rotation, Vector(5, 5, 5));
    EXPECT_DOUBLE_EQ(frame.offsetValues.Translation.z, 50.8);

    DHVector dh;
    dh.A = 1.0;
    dh.D = 2.0;
    dh.Theta = 30.0;
    // Flexibility is divided by the factor while lengths are multiplied: 254 / 25.4 = 10.
    dh.Flexibility = Vector(25.4, 50.8, 254.0);
    dh.Scale(25.4);
    EXPECT_DOUBLE_EQ(dh.A, 25.4);
    EXPECT_DOUBLE_EQ(dh.Theta, 30.0);
    EXPECT_DOUBLE_EQ(dh.Flexibility.z, 10.0);
    // A factor of 0 makes the lengths 0 but skips the division, so the flexibility stays at 10.
    dh.Scale(0.0);
    EXPECT_EQ(dh.A, 0.0);
    EXPECT_DOUBLE_EQ(dh.Flexibility.z, 10.0);

    HRVector hr;
    hr.L = 1.0;
    hr.Flexibility = Vector(1, 2, 3);
    hr.Scale(25.4);
    EXPECT_DOUBLE_EQ(hr.L, 25.4);
    // Unlike the DH vector, this one leaves its flexibility unscaled.
    EXPECT_EQ(hr.Flexibility, Vector(1, 2, 3));
}

TEST(Segments, ExtractVariablesByModeAndOrder)
{
    Segment6DOF frame;
    frame.fullCalFlags.SetAll(true);
    frame.driftCalFlags.SetXYZOnly();
    ManipCalVariableManager manager;
    // The number picks the flag set: 1 full, 2 drift, 3 custom. Other numbers add nothing and are
    // no error.
    frame.ExtractVariables(0, manager);
    frame.ExtractVariables(4, manager);
    EXPECT_EQ(manager.GetSize(), 0);
    frame.ExtractVariables(1, manager);
    ASSERT_EQ(manager.GetSize(), 6);
    // A variable holds a pointer into the link's offsets, translations before rotations, so the
    // link must outlive the manager's use of it.
    EXPECT_EQ(manager.Get(0).Target, &frame.offsetValues.Translation.x);
    EXPECT_FALSE(manager.Get(2).Angular);
    EXPECT_EQ(manager.Get(3).Target, &frame.offsetValues.Rotation.x);
    EXPECT_TRUE(manager.Get(5).Angular);
    // Extraction appends, so without this the count below would be 9 and not 3.
    manager.Clear();
    frame.ExtractVariables(2, manager);
    EXPECT_EQ(manager.GetSize(), 3);

    SegmentDH dh;
    dh.customCalFlags.Theta = true;
    dh.customCalFlags.Fx = true;
    manager.Clear();
    dh.ExtractVariables(3, manager);
    ASSERT_EQ(manager.GetSize(), 2);
    EXPECT_EQ(manager.Get(0).Target, &dh.offsetValues.Theta);
    EXPECT_TRUE(manager.Get(0).Angular);
    EXPECT_FALSE(manager.Get(0).OneSided);
    EXPECT_EQ(manager.Get(1).Target, &dh.offsetValues.Flexibility.x);
    EXPECT_TRUE(manager.Get(1).Angular);
    // A flexibility is marked one-sided as well as angular, while the joint angle before it is
    // not.
    EXPECT_TRUE(manager.Get(1).OneSided);

    // Variables write straight into the offsets.
    GenVec values(2, 1);
    // Values are matched by position, so they must follow the order of extraction: Theta first,
    // then Fx.
    values[0] = 0.25;
    values[1] = 4.0;
    manager.SetVariables(values);
    EXPECT_EQ(dh.offsetValues.Theta, 0.25);
    EXPECT_EQ(dh.offsetValues.Flexibility.x, 4.0);

    SegmentHR hr;
    hr.fullCalFlags.L = true;
    hr.fullCalFlags.F = true;
    manager.Clear();
    hr.ExtractVariables(1, manager);
    ASSERT_EQ(manager.GetSize(), 2);
    EXPECT_FALSE(manager.Get(0).Angular);
    // The single flag F stands for the z part of the flexibility.
    EXPECT_EQ(manager.Get(1).Target, &hr.offsetValues.Flexibility.z);

    dh.ZeroOffsets();
    EXPECT_EQ(dh.offsetValues.Flexibility.x, 0.0);
}

TEST(Segments, CopiesKeepTheirOwnPlaceInTheChain)
{
    SegmentDH source;
    source.Name = QStringLiteral("Elbow");
    source.JointMass = 3.0;
    source.nominalValues.A = 951.0;
    source.customCalFlags.D = true;
    source.segmentToPrevious.SetTranslation(Vector(1, 2, 3));
    SegmentDH copy;
    // The cast makes the assignment go through the base class, as it does for links held by base
    // reference. The DH fields must still be copied.
    static_cast<Segment&>(copy) = source;
    EXPECT_EQ(copy.Name, QStringLiteral("Elbow"));
    EXPECT_EQ(copy.JointMass, 3.0);
    EXPECT_EQ(copy.nominalValues.A, 951.0);
    EXPECT_TRUE(copy.customCalFlags.D);
    EXPECT_TRUE(copy.segmentToPrevious.GetTranslation().IsZero()); // results are not copied
}

TEST(Segments, StoredFormsAndOlderVersions)
{
    // A DH vector of version 1 carries Fz only; Fx and Fy keep their values.
    DHVector dh;
    dh.Flexibility = Vector(7, 8, 9);
    loadBytes(dh, Bytes().u8(1).f64s({ 1, 2, 3, 4, 5 }).data());
    EXPECT_EQ(dh.Theta, 4.0);
    EXPECT_EQ(dh.Flexibility, Vector(7, 8, 5));
    // A save writes version 2 whatever was loaded, here with the flexibility in the order Fx, Fy,
    // Fz.
    EXPECT_EQ(storeBytes(dh), Bytes().u8(2).f64s({ 1, 2, 3, 4, 7, 8, 5 }).data());

    DHFlags flags;
    // Any non-zero byte counts as set and is saved as 1, so the 2 for Theta comes back as 1. The
    // flags keep Fz before Fx and Fy, unlike the vector above.
    loadBytes(flags, Bytes().u8(1).u8(1).u8(0).u8(0).u8(2).u8(1).data());
    EXPECT_TRUE(flags.Alpha);
    EXPECT_TRUE(flags.Fz);
    EXPECT_FALSE(flags.Fx);
    EXPECT_EQ(storeBytes(flags), Bytes().u8(2).u8(1).u8(0).u8(0).u8(1).u8(1).u8(0).u8(0).data());

    HRVector hr;
    loadBytes(hr, Bytes().u8(0).f64s({ 1, 2, 3, 4, 5, 6 }).data());
    // The sixth number is Fz; version 0 has none for Fx and Fy.
    EXPECT_EQ(hr.Flexibility, Vector(0, 0, 6));

    // A version-1 segment record has no masses: they keep their values.
    Segment plain;
    plain.JointMass = 4.0;
    plain.LinkCG = Vector(1, 1, 1);
    JointVariable joint;
    // Taking the joint's bytes from the joint itself keeps its layout out of this test, which is
    // about the segment record around it.
    const QByteArray jointBytes = storeBytes(joint);
    loadBytes(plain, Bytes().u8(1).str("Old").append(jointBytes).data());
    EXPECT_EQ(plain.Name, QStringLiteral("Old"));
    EXPECT_EQ(plain.JointMass, 4.0);
    EXPECT_EQ(plain.LinkCG, Vector(1, 1, 1));
    // Reading the joint must not lose its pointer to the link that holds it.
    EXPECT_EQ(plain.JointVar.GetParent(), &plain);

    // 6-DOF flags are int32, DH and HR flags bytes.
    SixDOFFlags six;
    six.SetXYZOnly();
    EXPECT_EQ(storeBytes(six), Bytes().u8(0).i32(1).i32(1).i32(1).i32(0).i32(0).i32(0).data());
}

TEST(Segments, DenavitHartenbergReportRows)
{
    SegmentDH link;
    link.Name = QStringLiteral("Roll");
    link.nominalValues.Alpha = 90.0;
    link.nominalValues.D = 1908.0;
    // Three different values, because the report prints them in the order Fz, Fx, Fy: 3, 1, 2.
    link.nominalValues.Flexibility = Vector(1, 2, 3);
    link.JointVar.SetComponentToTheta();
    link.JointMass = 1.5;
    TextFileContainer report;
    link.CreateReport(report, true);
    QString line;
    ASSERT_TRUE(report.GetNextLine(line));
    EXPECT_EQ(line, QStringLiteral("Link,,Alpha,A,D,Theta,Fz,Fx,Fy,,,,,Deflect,Orgin Kg,CG Kg,CM X,CM Y,CM Z"));
    ASSERT_TRUE(report.GetNextLine(line));
    // The joint fields stand under the unnamed columns, and the empty field after PLUS keeps 1.5
    // under Orgin Kg.
    EXPECT_EQ(line, QStringLiteral("Roll,Nominal,90.000000,0.000000,1908.000000,0.000000,3.000000,1.000000,"
                                   "2.000000,,J: THETA,0.000000,PLUS,,1.500000,0.000000,0.000000,0.000000,"
                                   "0.000000"));
    ASSERT_TRUE(report.GetNextLine(line));
    EXPECT_EQ(line, QStringLiteral(",Offset,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000"));
    // One link gives three lines, and the offset line ends after its seven values.
    EXPECT_FALSE(report.GetNextLine(line));
}

} // namespace

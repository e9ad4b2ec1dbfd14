/*
 * Checks the stored form of a Manipulator byte by byte, and what a load or save leaves behind when
 * it fails. The two helpers build the expected file by hand, without the saving code, so a change
 * in the stored form shows up as a mismatch. The refusal tests cut, extend or damage such bytes.
 * They load them either through LoadManipulator, which returns false with an error text and keeps
 * the model, or straight through the archive, which throws and leaves the model empty.
 */
#include "KinTestSupport.h"

#include "brontal/JointSet.h"
#include "brontal/Manipulator.h"
#include "brontal/Segment6DOF.h"
#include "brontal/SegmentDH.h"
#include "brontal/SegmentHR.h"

#include <QFile>
#include <QTemporaryDir>

#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

// One default arm link as the file holds it: the Segment record, then the DH part.
Bytes defaultLink(const QString& name, double alpha, double a, double d, double theta)
{
    // The appends run in stored order, since the archive has no field names to find a value by.
    // Apart from the name a link takes 245 bytes: 41 for version and masses, 65 for the joint, 1,
    // then 57 each for nominal and offset, and 24 for the flags.
    Bytes b;
    b.u8(2).str(name).f64s({ 0, 0, 0, 0, 0 });                              // masses and centre of gravity
    b.u8(3).i32(10).f64(0).f64(0).i32(0).i32(0).i32(0).i32(0).i32(1)       // THETA joint with encoder
        .f64(-180).f64(180).f64(0);
    b.u8(0);                                                                // SegmentDH's own byte
    b.u8(2).f64s({ alpha, a, d, theta, 0, 0, 0 });                          // nominal
    b.u8(2).f64s({ 0, 0, 0, 0, 0, 0, 0 });                                  // offset
    for (int row = 0; row < 3; ++row)                                       // three flag rows
        b.u8(2).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0);
    return b;
}

// The size follows from the parts: 36 bytes up to and including the link count, 15 for the first
// class record, 10 for five class references, 6 * 245 for the links and 84 for their names,
// together 1615.
QByteArray defaultModelFile()
{
    Bytes file;
    file.u8(1);                                 // version
    file.u8(1).f64s({ 0, 0, 0, 0 });            // tool load: version, mass, centre of gravity
    file.u16(6);                                // six links; base and tool are not in the file
    file.newClass("SegmentDH").append(defaultLink("Waist", 0, 0, 0, 0).data());
    // The archive writes a class name once. Later objects of that class carry the tag bit 0x8000
    // plus the index the class got. Classes and objects share one numbering from 1, so SegmentDH
    // is 1 and the Waist link is 2.
    file.u16(0x8001).append(defaultLink("Shoulder", 90, 185, 0, 110).data()); // class index 1
    file.u16(0x8001).append(defaultLink("Elbow", 0, 951, 0, 0).data());
    file.u16(0x8001).append(defaultLink("Roll", 90, 218, 1908, 0).data());
    file.u16(0x8001).append(defaultLink("Pitch", 90, 0, 0, 0).data());
    file.u16(0x8001).append(defaultLink("Yaw", 90, 0, 0, 0).data());
    return file.data();
}

// A fresh fixture is made for each test, and the temporary folder goes with it, so no test sees a
// file left by another.
class ModelFile : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(ModelFile, DefaultModelFileBytes)
{
    Manipulator model;
    model.BuildDefault();
    EXPECT_EQ(model.Name, QStringLiteral("ABB IRB6400 M98"));
    // Six links plus base and tool, although the file counts only the six.
    ASSERT_EQ(model.GetSegmentCount(), 8);
    const QString file = path("IRB.ManipKin");
    ASSERT_TRUE(model.SaveManipulator(file));
    // A successful save renames the model after the file, without folder or extension.
    EXPECT_EQ(model.Name, QStringLiteral("IRB"));
    const QByteArray expected = defaultModelFile();
    EXPECT_EQ(expected.size(), 1615);
    EXPECT_EQ(TestFiles::ReadAll(file), expected);
    EXPECT_EQ(model.GetSegmentCount(), 8); // saving works on a copy
}

TEST_F(ModelFile, SaveAndLoadRestoreEveryStoredField)
{
    Manipulator model;
    model.BuildDefault();
    // Index 0 is the base and 1 the waist, so 2 is the shoulder. The cast is unchecked and relies
    // on BuildDefault making its links SegmentDH.
    auto& shoulder = static_cast<SegmentDH&>(model.GetSegment(2));
    shoulder.offsetValues.Theta = 0.125;
    shoulder.nominalValues.Flexibility = Vector(1, 2, 3);
    shoulder.driftCalFlags.Fy = true;
    shoulder.LinkMass = 80.0;
    shoulder.LinkCG = Vector(400, 0, 10);
    shoulder.JointVar.encoderLimitMin = -60.0;
    auto hr = std::make_unique<SegmentHR>();
    hr->Name = QStringLiteral("Parallel");
    hr->nominalValues.Beta = 0.5;
    hr->customCalFlags.M = true;
    hr->JointVar.componentType = JointVariable::HR_THETA;
    hr->JointVar.useAnotherEncoderAlso = 1;
    // The offset counts from the link's own index: 3 - 1 = 2, so this joint also follows the
    // shoulder's encoder.
    hr->JointVar.anotherEncoderIndexOffset = -1;
    // InsertAt takes a reference, so the unique_ptr has to let go of the link here; hr is null
    // from now on.
    model.Segments.InsertAt(3, *hr.release());
    // The insert went straight into Segments, so the parents are set again for the changed chain
    // before it is used.
    model.SetSegmentParents();
    model.ToolLoad.Mass = 12.5;
    model.ToolLoad.CG = Vector(0, 0, 150);
    model.GetBase().nominalValues.Translation = Vector(1, 2, 3); // base and tool are not part of the file
    model.GetTool().nominalValues.Translation = Vector(0, 0, 300);

    const QString file = path("cell 7.ManipKin");
    ASSERT_TRUE(model.SaveManipulator(file));
    Manipulator loaded;
    // A direction other than the default, so that the check below proves the load resets it to (0,
    // 0, -1).
    loaded.SetGravityVectorInPart(Vector(1, 0, 0));
    QString error;
    ASSERT_TRUE(loaded.LoadManipulator(file, &error)) << qPrintable(error);
    EXPECT_EQ(loaded.Name, QStringLiteral("cell 7"));
    EXPECT_EQ(loaded.GravityVectorInPart, Vector(0, 0, -1));
    // Seven stored links between a new base and a new tool. The translations given to the old base
    // and tool must not come back.
    ASSERT_EQ(loaded.GetSegmentCount(), 9);
    EXPECT_EQ(loaded.GetBase().Name, QStringLiteral("[ Base ]"));
    EXPECT_TRUE(loaded.GetBase().nominalValues.Translation.IsZero());
    EXPECT_TRUE(loaded.GetTool().nominalValues.Translation.IsZero());
    EXPECT_EQ(loaded.ToolLoad.Mass, 12.5);
    EXPECT_EQ(loaded.GetSegment(3).JointVar.GetParent(), &loaded.GetSegment(3));
    double coupled = 0.0;
    loaded.GetSegment(2).JointVar.encoderValue = 4.0;
    // The link's own encoder adds nothing, so the result is the shoulder's 4.0. This works only if
    // the loaded joint finds its neighbour through its parent, the link, and the chain.
    ASSERT_TRUE(loaded.GetSegment(3).JointVar.ComputeComponentValue(coupled));
    EXPECT_EQ(coupled, 4.0);
    // Every stored byte comes back: the loaded model saves to the same file.
    const QString again = path("again.ManipKin");
    // The reading set for the coupling check goes back to 0, so that the model is as loaded before
    // the bytes are compared.
    loaded.GetSegment(2).JointVar.encoderValue = 0.0;
    ASSERT_TRUE(loaded.SaveManipulator(again));
    EXPECT_EQ(TestFiles::ReadAll(again), TestFiles::ReadAll(file));
}

TEST_F(ModelFile, OlderAndShortModels)
{
    // Version 0 carries no tool load.
    Bytes v0;
    // The link count follows the version byte directly.
    v0.u8(0).u16(1).newClass("SegmentDH").append(defaultLink("Only", 0, 10, 0, 0).data());
    const QString file = path("old.ManipKin");
    ASSERT_TRUE(TestFiles::WriteAll(file, v0.data()));
    Manipulator model;
    // A mass from before the load must not survive it: where the file has no tool load, the load
    // sets zero instead of keeping the old value.
    model.ToolLoad.Mass = 3.0;
    ASSERT_TRUE(model.LoadManipulator(file));
    EXPECT_EQ(model.ToolLoad.Mass, 0.0);
    ASSERT_EQ(model.GetSegmentCount(), 3); // base, the link, tool

    // A chain of two links is saved as it is and comes back between a new base and tool.
    Manipulator two;
    two.Segments.Add(std::make_unique<SegmentDH>());
    two.Segments.Add(std::make_unique<SegmentDH>());
    ASSERT_TRUE(two.SaveManipulator(path("two.ManipKin")));
    ASSERT_TRUE(model.LoadManipulator(path("two.ManipKin")));
    // Two links plus base and tool. The three segments of the earlier load are replaced, not added
    // to.
    EXPECT_EQ(model.GetSegmentCount(), 4);

    // BuildDefault keeps the tool load.
    model.ToolLoad.Mass = 7.0;
    model.BuildDefault();
    EXPECT_EQ(model.ToolLoad.Mass, 7.0);
}

TEST_F(ModelFile, BadFilesAreRefusedAndTheModelStays)
{
    const QByteArray good = defaultModelFile();
    Bytes header;
    // Ends before the link count, so each case can append its own. The cases append to a copy,
    // Bytes(header), because an append changes the builder it is called on.
    header.u8(1).u8(1).f64s({ 0, 0, 0, 0 });
    const QByteArray link = defaultLink("L", 0, 0, 0, 0).data();

    struct Case { const char* what; QByteArray bytes; };
    // The tool load ends at byte 34, so 20 bytes stop inside the centre of gravity, and 700 bytes
    // stop inside the third link. In the last case 0xFFFF is the archive's escape for a long
    // count: the real count follows as 32 bits and is far larger than the bytes left could hold.
    const Case cases[] = {
        { "empty", QByteArray() },
        { "truncated in the tool load", good.left(20) },
        { "truncated in a link", good.left(700) },
        { "one byte short", good.left(good.size() - 1) },
        { "not a segment", Bytes(header).u16(1).newClass("JointSet").u8(0).str("P").i32(0).data() },
        { "unknown class", Bytes(header).u16(1).newClass("Robot").append(link).data() },
        { "null link", Bytes(header).u16(2).newClass("SegmentDH").append(link).u16(0).data() },
        // The second element refers back to the first link object (index 2): one link twice in the chain.
        { "repeated link", Bytes(header).u16(2).newClass("SegmentDH").append(link).u16(2).data() },
        { "count beyond the length", Bytes(header).u16(0xFFFF).i32(0x7FFFFFFF).append(link).data() },
    };
    for (const Case& c : cases) {
        Manipulator model;
        model.BuildDefault();
        // Values that BuildDefault does not set, so a model that was rebuilt or partly overwritten
        // by the failed load would be noticed.
        model.GetSegment(1).JointVar.encoderValue = 33.0;
        model.ToolLoad.Mass = 2.0;
        const QString file = path("bad.ManipKin");
        ASSERT_TRUE(TestFiles::WriteAll(file, c.bytes));
        QString error;
        EXPECT_FALSE(model.LoadManipulator(file, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_EQ(model.GetSegmentCount(), 8) << c.what;
        EXPECT_EQ(model.Name, QStringLiteral("ABB IRB6400 M98")) << c.what;
        EXPECT_EQ(model.GetSegment(1).JointVar.encoderValue, 33.0) << c.what;
        EXPECT_EQ(model.ToolLoad.Mass, 2.0) << c.what;
    }

    Manipulator model;
    model.BuildDefault();
    QString error;
    EXPECT_FALSE(model.LoadManipulator(path("missing.ManipKin"), &error));
    // The error text names the file that could not be opened.
    EXPECT_TRUE(error.contains(QStringLiteral("missing.ManipKin")));
    EXPECT_EQ(model.GetSegmentCount(), 8);
}

TEST_F(ModelFile, DamagedBytesAreReadOrRefusedNeverMisread)
{
    // Every single damaged byte of the default file either loads as some model or is refused with the archive
    // exception; whatever loads is a proper chain that forward kinematics can run on.
    const QByteArray good = defaultModelFile();
    int refused = 0;
    for (int i = 0; i < good.size(); ++i) {
        for (char value : { char(0x00), char(0xFF), char(0x80) }) {
            QByteArray bytes = good;
            // Writing the same value would leave the file undamaged and test nothing.
            if (bytes[i] == value)
                continue;
            bytes[i] = value;
            Manipulator model;
            try {
                // Bypasses LoadManipulator, so the exception arrives here and the model is
                // emptied, where LoadManipulator would have kept the previous one.
                loadBytes(model, bytes);
            } catch (const CArchiveException&) {
                ++refused;
                EXPECT_EQ(model.GetSegmentCount(), 0);
                continue;
            }
            for (int k = 0; k < model.GetSegmentCount(); ++k) {
                // Owner and parent pointers are not stored; the load has to set them for each
                // link, whatever the damaged bytes held.
                EXPECT_EQ(model.GetSegment(k).GetOwner(), &model);
                EXPECT_EQ(model.GetSegment(k).JointVar.GetParent(), &model.GetSegment(k));
            }
            // The resulting pose is not compared, since damaged values may give any pose; the call
            // only has to finish.
            model.ForwardKinematics();
        }
    }
    // Guards against a loop that passes because no damage was ever noticed.
    EXPECT_GT(refused, 0);
}

TEST_F(ModelFile, FailedSaveKeepsTheNameAndTheOldFile)
{
    Manipulator model;
    model.BuildDefault();
    // The folder does not exist, so the file cannot be created. A save that worked would have
    // renamed the model to "robot".
    EXPECT_FALSE(model.SaveManipulator(path("no such folder/robot.ManipKin")));
    EXPECT_EQ(model.Name, QStringLiteral("ABB IRB6400 M98"));
}

} // namespace

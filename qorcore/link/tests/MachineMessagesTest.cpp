// Machine messages: stored forms against bytes worked out by hand, the answer to a failed motion, scaling of the
// machine's frames, paths of frames and value vectors, and damaged paths.
#include "LinkTestBytes.h"
#include "StoredFormTable.h"

#include "qorcore/link/messages/KVMBMessages.h"

#include <gtest/gtest.h>

using namespace linktest;
using TestBytes::ExpectStoredForms;

namespace {

// Appends one value at a time: the index passed is the current size, so each call grows the vector
// by one and the list's order is kept. An empty list leaves a vector of size 0.
GenVec values(std::initializer_list<double> list)
{
    GenVec v;
    for (double x : list)
        v.SetAtWithGrow(v.GetSize(), x);
    return v;
}

// A state of two actuator values (1, 2) at the identity.
KVMBMachineStatusUpdate state()
{
    // The frame is not set here, so it stays the default one, which is why stateBytes() ends in
    // the identity.
    KVMBMachineStatusUpdate s;
    s.m_actuatorValues = values({ 1, 2 });
    return s;
}

// The bytes state() must store as: the value count 2 and then the doubles 1 and 2, low byte first,
// with the frame after the values. A change to state() needs the same change here.
QByteArray stateBytes()
{
    return hex("00 00 02000000 000000000000f03f 0000000000000040") + identity();
}

// No rotation, and three different translations, so that it can't be taken for the identity frame
// that the messages start with.
Transform movedFrame()
{
    return Transform(0, 0, 0, 1, 2, 3);
}

} // namespace

TEST(MachineMessages, StoredFormsAndRoundTrips)
{
    Transform frame = movedFrame();
    // These bytes come from storing the frame, not from hand work. The rows that use them check
    // where a frame stands within a message, not the layout of the frame itself.
    const QByteArray moved = TestBytes::StoreObject(frame);
    ExpectStoredForms({
        { "machine transform and working frame",
          [] {
              auto m = std::make_unique<KVMBMachineTransformAndWorkingFrame>();
              m->m_name = QStringLiteral("R");
              m->m_value = 3;
              // Only the working frame is moved. The identity followed by the moved bytes
              // therefore pins the order: machine transform first, working frame second.
              m->m_workingFrame = movedFrame();
              return m;
          },
          hex("00") + ustr("R") + hex("03000000") + identity() + moved },
        { "state", [] { return std::make_unique<KVMBMachineStatusUpdate>(state()); }, stateBytes() },
        { "motion completed", [] { return std::make_unique<KVMBDriveMachineCompleted>(state()); },
          hex("00 01000000") + stateBytes() },
        { "state now",
          [] {
              // Only the result is set. The state is still written in full after it, with a value
              // count of 0 and the identity frame.
              auto m = std::make_unique<KVMBGetStatusNow>();
              m->m_result = 1;
              return m;
          },
          hex("00 01000000 00 00 00000000") + identity() },
        { "to actuator values",
          [] {
              auto m = std::make_unique<KVMBDriveMachineToActuatorValues>();
              // A negative number shows the width and sign of the field: -1 is stored as four ff
              // bytes.
              m->m_value = -1;
              m->m_target = values({ 2 });
              return m;
          },
          hex("00 ffffffff 00 01000000 0000000000000040") },
        { "to a frame",
          [] {
              auto m = std::make_unique<KVMBDriveMachineToFrame>();
              m->m_target = movedFrame();
              return m;
          },
          hex("00") + moved },
        { "to a named position",
          [] {
              auto m = std::make_unique<KVMBDriveMachineToNamedPosition>();
              m->m_position = QStringLiteral("home");
              return m;
          },
          hex("00") + ustr("home") },
        { "through a path, the second vector's class by reference",
          [] {
              auto m = std::make_unique<KVMBDriveMachineThroughPath>();
              m->m_value1 = 1;
              m->m_value2 = 2;
              m->m_frames.Add(movedFrame());
              m->m_values.Add(std::make_unique<GenVec>(values({ 1 })));
              // An empty vector is still stored as an object. The archive numbers classes and
              // objects together from 1: the Transform class is 1, its object 2, the GenVec class
              // 3. The second vector therefore names its class by the tag 0x8003, stored as 03 80,
              // instead of repeating the class name.
              m->m_values.Add(std::make_unique<GenVec>());
              return m;
          },
          hex("00 01000000 02000000 00 0100") + newClass("Transform") + moved + hex("0200") + newClass("GenVec")
              + hex("00 01000000 000000000000f03f 0380 00 00000000") },
        { "machine parameter",
          [] {
              auto m = std::make_unique<KVMBMachineParameter>();
              m->m_name = QStringLiteral("p");
              // Eight different bytes make the order visible: 08 is stored first and 01 last. The
              // four bytes holding 1 before the name come from a member this row leaves at its
              // default.
              m->m_parameter = 0x0102030405060708ll;
              return m;
          },
          hex("00 01000000") + ustr("p") + hex("0807060504030201") },
        { "set machine parameter",
          [] {
              auto m = std::make_unique<KVMBSetMachineParameter>();
              m->m_name = QStringLiteral("p");
              // -1 fills all eight bytes of the parameter. Unlike the message in the row above,
              // this one has no number before the name.
              m->m_parameter = -1;
              return m;
          },
          hex("00") + ustr("p") + hex("ffffffffffffffff") },
        { "robot joints",
          [] {
              auto m = std::make_unique<TVQKRobotJointUpdate>();
              m->m_name = QStringLiteral("j");
              m->m_joints = values({ 1, 2 });
              return m;
          },
          hex("00") + ustr("j") + hex("00 02000000 000000000000f03f 0000000000000040") },
    });
}

TEST(MachineMessages, AFailedMotionCarriesADefaultState)
{
    const KVMBDriveMachineCompleted failed = KVMBDriveMachineCompleted::Failed();
    EXPECT_EQ(failed.m_success, 0);
    EXPECT_EQ(failed.m_state.m_actuatorValues.GetSize(), 0);
    EXPECT_TRUE(failed.m_state.m_frame.IsIdentity());
    // Building the message from a state keeps that state's values, so the empty state above is the
    // work of Failed() alone.
    EXPECT_EQ(KVMBDriveMachineCompleted(state()).m_state.m_actuatorValues, values({ 1, 2 }));
}

TEST(MachineMessages, ScaleChangesBothFramesAndNothingElse)
{
    KVMBMachineTransformAndWorkingFrame frames;
    frames.m_name = QStringLiteral("R");
    frames.m_value = 3;
    frames.m_machineTransform = Transform(90, 0, 0, 1, 0, 0);
    frames.m_workingFrame = movedFrame();
    KVMBMachineTransformAndWorkingFrame copy;
    // Assigned rather than copy-constructed, so that the assignment operator is what has to carry
    // over the name, the value and both frames.
    copy = frames;
    // Scaling by 2 doubles the translations: (1, 0, 0) becomes (2, 0, 0) and (1, 2, 3) becomes (2,
    // 4, 6).
    copy.Scale(2.0);
    EXPECT_EQ(copy.m_machineTransform.GetTranslation(), Vector(2, 0, 0));
    EXPECT_EQ(copy.m_workingFrame.GetTranslation(), Vector(2, 4, 6));
    EXPECT_EQ(copy.m_name, QStringLiteral("R"));
    EXPECT_EQ(copy.m_value, 3);
    EXPECT_EQ(frames.m_workingFrame, movedFrame()); // the copy is its own
}

TEST(MachineMessages, APathOfValueVectorsAloneReloadsInOrder)
{
    KVMBDriveMachineThroughPath path;
    for (double x : { 1.0, 2.0, 3.0 })
        path.m_values.Add(std::make_unique<GenVec>(values({ x, -x })));
    KVMBDriveMachineThroughPath back;
    // The target already holds a frame and a vector. Loading must replace them: appending would
    // give 1 frame and 4 vectors instead of 0 and 3.
    back.m_frames.Add(movedFrame());
    back.m_values.Add(std::make_unique<GenVec>());
    ASSERT_TRUE(TestBytes::LoadObject(TestBytes::StoreObject(path), back));
    EXPECT_EQ(back.m_frames.GetSize(), 0);
    ASSERT_EQ(back.m_values.GetSize(), 3u);
    // The vector at index i was stored from x = i + 1, so index 2 must hold (3, -3). Any change of
    // order shows.
    for (quint64 i = 0; i < 3; ++i)
        EXPECT_EQ(back.m_values[i], values({ double(i + 1), -double(i + 1) }));
}

TEST(MachineMessages, DamagedPathsEndInTheArchiveException)
{
    // A sound path up to and including its frame count of 0. Each case goes on from the count of
    // value vectors.
    const QByteArray head = hex("00 00000000 00000000 00 0000");
    // The first case promises 4 vectors and then stops. The third promises 0x10000000 values,
    // about 268 million, with two bytes left, and must end as a short file. A count of ffffffff is
    // -1 and is refused as a bad index, not as missing data.
    ExpectRefused(
        {
            { "more vectors than bytes", head + hex("0400"), CArchiveException::endOfFile },
            { "a value vector of another class", head + hex("0100") + newClass("Vector") + vector123(),
              CArchiveException::badClass },
            { "more values than bytes", head + hex("0100") + newClass("GenVec") + hex("00 00000010 0000"),
              CArchiveException::endOfFile },
            { "a negative value count", head + hex("0100") + newClass("GenVec") + hex("00 ffffffff"),
              CArchiveException::badIndex },
        },
        [] {
            // The path loaded into already holds a vector, so the damaged data meets old contents
            // and not just an empty object.
            auto path = std::make_unique<KVMBDriveMachineThroughPath>();
            path->m_values.Add(std::make_unique<GenVec>(values({ 1 })));
            return path;
        });
}

// The ABB driver over real loopback sockets against a simulated controller: each message type's request and reply
// bytes (worked out by hand), message assembly and length checks, the status field across a calibration, and the
// connection's life (one controller at a time, reconnecting, cancelling the wait).
#include "AbbRobotTestSupport.h"
#include "CancellingProgress.h"

#include "qorcore/foundation/QorProgress.h"
#include "qorcore/foundation/QorProgressView.h"
#include "qorcore/foundation/StopNow.h"
#include "tarvix/RobotSocket.h"

#include <QTcpServer>

using namespace AbbTest;
using abbsim::AbbMessage;

namespace {

// Hand-worked little-endian values used by the fixtures.
// int32: 5 = 05000000, 1 = 01000000, 3 = 03000000, 7 = 07000000, 0x0211 = 11020000, -1 = ffffffff,
//        -1001 = 17fcffff, -1002 = 16fcffff, -1003 = 15fcffff, 100 = 64000000, counter 0x01020304 = 04030201.
// float32: 1 = 0000803f, 2 = 00000040, 3 = 00004040, 4 = 00008040, 5 = 0000a040, 6 = 0000c040, 7 = 0000e040,
//          8 = 00000041, 9 = 00001041, 10 = 00002041, 11 = 00003041, 12 = 00004041, 13 = 00005041,
//          14 = 00006041, 20 = 0000a041, 30 = 0000f041, 45 = 00003442, 60 = 00007042, 90 = 0000b442,
//          -90 = 0000b4c2, 100 = 0000c842, 200 = 00004843, 300 = 00009643, 1.5 = 0000c03f, 0.5 = 0000003f,
//          0.25 = 0000803e, 0.125 = 0000003e, 12.5 = 00004841.
constexpr const char* kCounter = "04030201";
// Length word of a full message: bytes 64 00 00 00 are 0x64 = 100. Expected replies carry it as
// well, since a reply has the length of its request.
constexpr const char* kLen100 = "64000000";

// Request pieces shared by several types.
constexpr Patch kCal5{ 16, "05000000" };
// The tool number is the int32 straight after the calibration id: 16 + 4 = 20.
constexpr Patch kTool1{ 20, "01000000" };
// Six float32 fill bytes 24 to 47, in the order x, y, z, A, B, C. The six values all differ, so
// two fields swapped by the driver change the recorded call text.
constexpr Patch kPose{ 24, "0000c842 00004843 00009643 00003442 0000b4c2 0000b442" };   // 100 200 300 45 -90 90
// Six float32 fill bytes 52 to 75; bytes 48 to 51 between pose and joints belong to neither, and
// the type 29 row patches them separately.
constexpr Patch kJoints{ 52, "0000803f 00000040 00004040 00008040 0000a040 0000c040" }; // 1..6
// The stand-in's frame (10, 20, 30, Rx 1, Ry 2, Rz 3) as a reply writes it: A = Rz, B = Ry, C = Rx.
constexpr Patch kFrameOut{ 24, "00002041 0000a041 0000f041 00004040 00000040 0000803f" };

// One row of the message table: what is sent, what the recording interface answers, and what must
// come back. The patch lists are initializer lists, which refer to their elements without owning
// them. A copied row therefore still points at arrays that live as long as the static table, so
// rows belong in that table and not in a temporary.
struct Case
{
    const char* name;
    // The type number as eight hex digits in little-endian order, for example 14 as 0e000000.
    // WithHeader writes it into the request and into the expected reply.
    const char* typeHex;
    std::initializer_list<Patch> request; // besides type, length 100 and counter
    bool ok;                              // the stand-in's bool result
    // Result code for type 29, whose service ignores the bool above. With 0 the interface
    // overwrites the joints with its refined ones; with another code it leaves them as they came.
    int refineResult;
    std::initializer_list<Patch> reply; // besides the echoed type, length and counter
    const char* call;                   // the service call the message makes ("" for none)
};

// Bytes a row does not list are expected to be zero, so a reply patch is needed for each field the
// driver fills. In the first type 17 row the floats from 52 are the centre of mass 4, 5, 6, then
// the inertia 0.5, 0.25, 0.125, and last, at 52 + 6 * 4 = 76, the mass 1.5. Types 28 and 31 send
// the same request with 3 at offset 92: type 28 passes it on as point 3, type 31 passes 0.
const Case kCases[] = {
    { "14 joint ranges: 14 floats in order j1-, j1+ .. j7+",
      "0e000000",
      { { 24, "0000803f 00000040 00004040 00008040 0000a040 0000c040" },
        { 52, "0000e040 00000041 00001041 00002041 00003041 00004041 00005041 00006041" } },
      true,
      0,
      {},
      "SetJointRanges(1,2,3,4,5,6,7,8,9,10,11,12,13,14)" },
    { "14 joint ranges refused (a limit not finite, or a minimum above its maximum): the general failure code",
      "0e000000",
      { { 24, "0000803f 00000040 00004040 0000c07f" } },
      false,
      0,
      { { 12, "16fcffff" } },
      "SetJointRanges(1,2,3,nan,0,0,0,0,0,0,0,0,0,0)" },
    { "17 tool frame",
      "11000000",
      { kCal5, kTool1, kPose },
      true,
      0,
      { kCal5, kTool1, kFrameOut, { 52, "00008040 0000a040 0000c040 0000003f 0000803e 0000003e 0000c03f" } },
      "GetToolFrame(5,1)" },
    { "17 tool frame fails: ids copied, the rest zero",
      "11000000",
      { kCal5, kTool1, kPose },
      false,
      0,
      { { 12, "16fcffff" }, kCal5, kTool1 },
      "GetToolFrame(5,1)" },
    { "22 open", "16000000", { kCal5 }, true, 0, {}, "OpenCalibration(5)" },
    { "23 clear", "17000000", { kCal5 }, true, 0, {}, "ClearCalibration(5)" },
    { "24 solve: mode word and base frame",
      "18000000",
      { kCal5, kPose, { 92, "11020000" }, { 96, "01000000" } },
      true,
      0,
      {},
      "SolveCalibration(5,529,100,200,300,45,-90,90)" },
    { "25 close with its status", "19000000", { kCal5, { 92, "ffffffff" } }, true, 0, {}, "CloseCalibration(5,-1)" },
    { "26 select", "1a000000", { kCal5 }, true, 0, {}, "SelectCalibration(5,1)" },
    { "26 select fails", "1a000000", { kCal5 }, false, 0, { { 12, "16fcffff" } }, "SelectCalibration(5,1)" },
    { "27 tool data: frame, mass at 76, centre of mass, inertia",
      "1b000000",
      { kCal5,
        kTool1,
        { 24, "00002041 0000a041 0000f041 0000803f 00000040 00004040" },
        { 52, "00008040 0000a040 0000c040 0000003f 0000803e 0000003e 0000c03f" } },
      true,
      0,
      {},
      "AddToolData(5,1,10,20,30,1,2,3,1.5,4,5,6,0.5,0.25,0.125)" },
    { "27 tool data fails",
      "1b000000",
      { kCal5, kTool1 },
      false,
      0,
      { { 12, "16fcffff" } },
      "AddToolData(5,1,0,0,0,0,0,0,0,0,0,0,0,0,0)" },
    { "28 calibration point",
      "1c000000",
      { kCal5, kTool1, kPose, kJoints, { 92, "03000000" } },
      true,
      0,
      {},
      "RequestMeasurement(5,1,3,100,200,300,45,-90,90,1,2,3,4,5,6,0)" },
    { "28 calibration point not sent: status -1",
      "1c000000",
      { kCal5, kTool1, kPose, kJoints, { 92, "03000000" } },
      false,
      0,
      { { 96, "ffffffff" } },
      "RequestMeasurement(5,1,3,100,200,300,45,-90,90,1,2,3,4,5,6,0)" },
    { "31 check point: pose index 0",
      "1f000000",
      { kCal5, kTool1, kPose, kJoints, { 92, "03000000" } },
      false,
      0,
      { { 96, "ffffffff" } },
      "RequestMeasurement(5,1,0,100,200,300,45,-90,90,1,2,3,4,5,6,0)" },
    { "29 refine: the whole request echoed, 76, 80 and 96 included; refined joints; polarity",
      "1d000000",
      { kCal5,
        kTool1,
        kPose,
        kJoints,
        { 48, "00004841" },
        { 76, "0000803f 00000040" },
        { 84, "0102030405060708" },
        { 92, "03000000 01000000" } },
      true,
      0,
      { kCal5,
        kTool1,
        kPose,
        { 48, "00004841" },
        { 52, "00002041 0000a041 0000f041 00003442 0000b442 00007042" },
        { 76, "0000803f 00000040" },
        { 84, "0102030405060708" },
        { 92, "05000000 01000000" } },
      "RefineTargetPoint(5,1,100,200,300,45,-90,90,[1,2,3,4,5,6])" },
    { "29 refine without a solution: the request's joints, polarity 0",
      "1d000000",
      { kCal5, kTool1, kPose, kJoints, { 92, "03000000" } },
      true,
      -1001,
      { { 12, "17fcffff" }, kCal5, kTool1, kPose, kJoints },
      "RefineTargetPoint(5,1,100,200,300,45,-90,90,[1,2,3,4,5,6])" },
    { "29 refine for an unknown tool",
      "1d000000",
      { kCal5, { 20, "07000000" }, kPose, kJoints },
      true,
      -1003,
      { { 12, "15fcffff" }, kCal5, { 20, "07000000" }, kPose, kJoints },
      "RefineTargetPoint(5,7,100,200,300,45,-90,90,[1,2,3,4,5,6])" },
    { "30 base frame", "1e000000", { kCal5, kPose }, true, 0, { kCal5, kFrameOut }, "GetBaseFrame(5)" },
    { "30 base frame of an invalid calibration: id -1, frame 0",
      "1e000000",
      { kCal5, kPose },
      false,
      0,
      { { 12, "16fcffff ffffffff" } },
      "GetBaseFrame(5)" },
    { "32 refined TCP frame",
      "20000000",
      { kCal5, kTool1, kJoints },
      true,
      0,
      { kCal5, kFrameOut, { 92, "05000000" } },
      "GetRefinedTcpFrame(5,1,1,2,3,4,5,6)" },
    { "32 refined TCP frame fails",
      "20000000",
      { kCal5, kTool1, kJoints },
      false,
      0,
      { { 12, "16fcffff" }, kCal5 },
      "GetRefinedTcpFrame(5,1,1,2,3,4,5,6)" },
    { "33 flange frame",
      "21000000",
      { kCal5, kTool1, kJoints },
      true,
      0,
      { kCal5, kFrameOut },
      "SetRefinedFlangeFrame(5,1,1,2,3,4,5,6)" },
    { "33 flange frame fails",
      "21000000",
      { kCal5, kTool1, kJoints },
      false,
      0,
      { { 12, "16fcffff" }, kCal5 },
      "SetRefinedFlangeFrame(5,1,1,2,3,4,5,6)" },
    { "34 deflection data",
      "22000000",
      { kCal5, kTool1, kJoints },
      true,
      0,
      { kCal5, kFrameOut, { 92, "05000000" } },
      "GetDeflectionData(5,1,1,2,3,4,5,6)" },
    { "34 deflection data fails",
      "22000000",
      { kCal5, kTool1, kJoints },
      false,
      0,
      { { 12, "16fcffff" }, kCal5 },
      "GetDeflectionData(5,1,1,2,3,4,5,6)" },
    { "99 default response", "63000000", { kCal5, kPose, { 96, "01000000" } }, true, 0, {}, "" },
    { "7 has no handler", "07000000", { kCal5, kPose }, true, 0, {}, "" },
    { "15 is not handled by this driver", "0f000000", { kCal5, kPose }, true, 0, {}, "" },
    { "2 no action", "02000000", { kCal5, kPose }, true, 0, {}, "" },
};

// Builds a whole 100-byte message, used both for requests and for expected replies, because the
// driver echoes type, length and counter unchanged.
QByteArray WithHeader(const char* typeHex, std::initializer_list<Patch> patches)
{
    QByteArray bytes = Bytes(patches);
    // Three words of eight hex digits each, 24 digits in all, decode to the 12 header bytes.
    const QByteArray header = QByteArray::fromHex(QByteArray(typeHex) + kLen100 + kCounter);
    // The header goes on after the patches, so a patch below offset 12 would be overwritten.
    // Messages with another length or counter are built with Bytes directly.
    bytes.replace(0, header.size(), header);
    return bytes;
}

// Joins the driver fixture to the table. Googletest builds a new fixture for each row, so every
// row meets a new driver and no reply shows what an earlier row left in the buffer.
class AbbMessageTypes : public AbbRobotFixture, public ::testing::WithParamInterface<Case>
{};

} // namespace

// Sends one row's request over the socket and checks both ends of the driver: the bytes it returns
// and the service call it made on the way.
TEST_P(AbbMessageTypes, RequestAndReplyBytes)
{
    const Case& c = GetParam();
    // The answers have to be scripted before the exchange, since the service is called while
    // Exchange pumps the driver's events.
    robIf.ok = c.ok;
    robIf.refineResult = c.refineResult;
    ASSERT_TRUE(ConnectController(controller));

    const AbbMessage reply = Exchange(Message(WithHeader(c.typeHex, c.request)));

    // All 100 bytes are compared, so a stray value in a field the row does not mention fails too.
    // The hex form with blanks lets a mismatch be read off by offset.
    EXPECT_EQ(Raw(reply).toHex(' '), WithHeader(c.typeHex, c.reply).toHex(' '));
    // Comparing the whole list also catches a message that was dispatched twice or that called a
    // second service.
    if (*c.call)
        EXPECT_EQ(robIf.calls, std::vector<std::string>{ c.call });
    else
        EXPECT_TRUE(robIf.calls.empty());
}

// Runs the test above once for each table row; a new message type needs a new row and no new test
// code.
INSTANTIATE_TEST_SUITE_P(EachType, AbbMessageTypes, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             // Googletest accepts only plain identifier characters in a test name,
                             // which the descriptive row texts are not, so the row's index is
                             // used. Inserting a row renumbers the ones after it.
                             return "case" + std::to_string(param.index);
                         });

using AbbRobotTest = AbbRobotFixture;

// The driver keeps its reply buffer between messages, so this runs a success and then a failure on
// one connection to see which fields a failure clears and which it leaves.
TEST_F(AbbRobotTest, FailureClearsWhatAnEarlierSuccessWrote)
{
    ASSERT_TRUE(ConnectController(controller));
    Exchange(Message(WithHeader("11000000", { kCal5, kTool1 }))); // fills frame, mass, centre, inertia
    robIf.ok = false;
    // The first reply held a frame, a mass, a centre and an inertia; after the failure just the
    // error code and the two ids may remain.
    EXPECT_EQ(Raw(Exchange(Message(WithHeader("11000000", { kCal5, kTool1 })))).toHex(' '),
              WithHeader("11000000", { { 12, "16fcffff" }, kCal5, kTool1 }).toHex(' '));

    robIf.ok = true;
    Exchange(Message(WithHeader("20000000", { kCal5, kTool1 }))); // frame and polarity
    robIf.ok = false;
    // At offset 12 stand the error -1002, the id -1 and tool 1. The tool is left from the type 17
    // replies, because type 32 does not write it, and the 5 at offset 92 is the polarity type 32
    // wrote. The frame type 32 wrote at 24 must be zero again.
    EXPECT_EQ(Raw(Exchange(Message(WithHeader("1e000000", { kCal5 })))).toHex(' '),
              WithHeader("1e000000", { { 12, "16fcffff ffffffff 01000000" }, { 92, "05000000" } }).toHex(' '))
        << "a failed type 30 zeroes the frame and sets id -1, and leaves the tool and data fields alone";
}

// TCP may split a message anywhere, so the driver has to collect bytes until the announced length
// is there. Pieces of 30, 30 and 40 bytes make up the 100.
TEST_F(AbbRobotTest, MessageInThreePiecesIsDispatchedOnceAfterTheLast)
{
    ASSERT_TRUE(ConnectController(controller));
    const AbbMessage request = Message(WithHeader("16000000", { kCal5 }));
    const std::uint8_t* bytes = request.bytes.data();

    ASSERT_TRUE(controller.Send(bytes, 30));
    // Waiting for the driver's count before sending more keeps the pieces apart; sent at once,
    // they could arrive as a single read and the assembly would go untested.
    ASSERT_TRUE(PumpUntil([&] { return robot->ReceivedCount() == 30; }));
    ASSERT_TRUE(controller.Send(bytes + 30, 30));
    ASSERT_TRUE(PumpUntil([&] { return robot->ReceivedCount() == 60; }));
    // With 60 of 100 bytes the type and the calibration id are already there, yet nothing may be
    // dispatched.
    EXPECT_TRUE(robIf.calls.empty());
    ASSERT_TRUE(controller.Send(bytes + 60, 40));

    AbbMessage reply;
    // The driver runs on this same thread, so the wait has to pump its events or no reply would
    // ever be written.
    ASSERT_TRUE(controller.Receive(reply.bytes.data(), 100, 5s, &Pump)) << controller.LastError();
    EXPECT_EQ(robIf.calls, std::vector<std::string>{ "OpenCalibration(5)" });
    EXPECT_EQ(reply.Type(), 22);
    EXPECT_EQ(reply.Counter(), 0x01020304);
    // A count of 0 shows that the assembly has started over and the next message will be read from
    // its first byte.
    EXPECT_EQ(robot->ReceivedCount(), 0);
}

// Covers lengths below 100, here 0x3c = 60, first for one message and then for two that arrive
// together.
TEST_F(AbbRobotTest, ShortMessagesGetRepliesOfTheirOwnLengthAlsoWhenSentBackToBack)
{
    ASSERT_TRUE(ConnectController(controller));
    // Pose and joints are patched in as far as byte 75, but a 60-byte message ends after the
    // second joint (52 + 2 * 4 = 60).
    AbbMessage first = Message(Bytes({ { 0, "1c000000 3c000000 01000000" }, kCal5, kTool1, kPose, kJoints }));
    AbbMessage reply = Exchange(first);
    EXPECT_EQ(Raw(reply, 60).toHex(' '), Bytes({ { 0, "1c000000 3c000000 01000000" } }, 60).toHex(' '));
    EXPECT_EQ(robIf.calls.size(), 1u);

    // Two 60-byte messages in one write: each is read up to its own length and answered in order.
    const AbbMessage a = Message(Bytes({ { 0, "16000000 3c000000 02000000" }, kCal5 }));
    // A different calibration id, 6, and a different counter tell the second message's call and
    // reply from the first's.
    const AbbMessage b = Message(Bytes({ { 0, "17000000 3c000000 03000000" }, { 16, "06000000" } }));
    QByteArray both = Raw(a, 60) + Raw(b, 60);
    ASSERT_TRUE(controller.Send(reinterpret_cast<const std::uint8_t*>(both.constData()), std::size_t(both.size())));
    // Room for exactly two 60-byte replies. If either reply were padded to 100 bytes, the second
    // header would not be found at offset 60.
    std::uint8_t replies[120];
    ASSERT_TRUE(controller.Receive(replies, sizeof replies, 5s, &Pump)) << controller.LastError();
    AbbMessage r1, r2;
    std::copy(replies, replies + 60, r1.bytes.begin());
    std::copy(replies + 60, replies + 120, r2.bytes.begin());
    EXPECT_EQ(r1.Type(), 22);
    EXPECT_EQ(r1.Counter(), 2);
    EXPECT_EQ(r2.Type(), 23);
    EXPECT_EQ(r2.Counter(), 3);
    // In the first call joints 3 to 6 and the point number are 0, since their offsets lie beyond
    // the 60 bytes received: the driver must not take them from anywhere else.
    EXPECT_EQ(robIf.calls, (std::vector<std::string>{ "RequestMeasurement(5,1,0,100,200,300,45,-90,90,1,2,0,0,0,0,0)",
                                                      "OpenCalibration(5)", "ClearCalibration(6)" }));
}

// A length that cannot be right leaves no way to find the next message, so the driver drops the
// connection instead of trying to resynchronise.
TEST_F(AbbRobotTest, LengthOutside9To100ClosesTheConnectionDeliberately)
{
    // As int32 the lengths are 8, 101, -1, 0 and 256. The first two lie just outside the limits;
    // -1 checks that a negative length is not taken for a small one.
    for (const char* length : { "08000000", "65000000", "ffffffff", "00000000", "00010000" }) {
        SCOPED_TRACE(length);
        // ConnectController makes a driver only when there is none, so the reset gives each length
        // its own. Clearing the records lets the exact comparison of posted messages below count
        // this round alone.
        robot.reset();
        services.ClearRecords();
        abbsim::AbbController client;
        ASSERT_TRUE(ConnectController(client));
        const QByteArray header = QByteArray::fromHex(QByteArray("16000000") + length);
        // Only type and length are sent, without the counter, so the driver has to judge the
        // length as soon as these 8 bytes are in.
        ASSERT_TRUE(client.Send(reinterpret_cast<const std::uint8_t*>(header.constData()), 8));
        EXPECT_TRUE(client.WaitForPeerClose(5s, &Pump)) << client.LastError();
        // The closed socket can be seen before the driver has posted its message, so the test
        // waits for the message as well.
        EXPECT_TRUE(PumpUntil([&] { return !services.PostedMessages().empty(); }));
        EXPECT_EQ(services.PostedMessages(), std::vector<unsigned>{ WM_USER + 103 });
        EXPECT_EQ(services.LastStatusText(), QStringLiteral("Connection to ABB robot terminated"));
        EXPECT_FALSE(robot->IsConnected());
        EXPECT_TRUE(services.Log().GetLastLoggedString().contains(QStringLiteral("closing the controller connection")))
            << services.Log().GetLastLoggedString().toStdString();
    }
    // The calls are not cleared between rounds, so this one check covers all five lengths.
    EXPECT_TRUE(robIf.calls.empty());
}

// Follows the status field through measurements and solves on one connection: 0 while the work is
// outstanding, 1 after success, -1 after failure. The order of the steps matters, because each one
// starts from the status the previous one left.
TEST_F(AbbRobotTest, StatusAcrossACalibration)
{
    ASSERT_TRUE(ConnectController(controller));
    // Asks for the status with a type 2 message. Each poll has its own counter, so a late or
    // repeated reply to an earlier poll would be noticed.
    auto poll = [&](std::int32_t counter) {
        const AbbMessage reply = Exchange(AbbMessage(2, counter));
        EXPECT_EQ(reply.Type(), 2);
        EXPECT_EQ(reply.Counter(), counter);
        EXPECT_EQ(reply.Length(), 100);
        return reply;
    };
    AbbMessage point = Message(WithHeader("1c000000", { kCal5, kTool1, kPose, kJoints, { 92, "01000000" } }));

    EXPECT_EQ(Exchange(point).Status(), 0);
    EXPECT_EQ(poll(10).Status(), 0);
    robot->CalibrationMeasurementComplete(true);
    EXPECT_EQ(poll(11).Status(), 1);

    // A new request takes the status from 1 back to 0, so the controller cannot mistake the last
    // point's success for this one's.
    EXPECT_EQ(Exchange(point).Status(), 0);
    robot->CalibrationMeasurementComplete(false);
    EXPECT_EQ(poll(12).Status(), -1);

    // A completion that belongs to no request of this controller changes nothing.
    robot->CalibrationMeasurementComplete(true);
    EXPECT_EQ(poll(13).Status(), -1);

    // A measurement still outstanding when the solve starts cannot overwrite the solve's outcome.
    EXPECT_EQ(Exchange(point).Status(), 0);
    // Starting the solve gives up the open measurement; the completion reported next must
    // therefore leave the status at 0.
    EXPECT_EQ(Exchange(Message(WithHeader("18000000", { kCal5, { 92, "11020000" } }))).Status(), 0);
    robot->CalibrationMeasurementComplete(true);
    EXPECT_EQ(poll(14).Status(), 0);
    robot->SolutionComplete(true, 0.25, 0.125);
    AbbMessage solved = poll(15);
    EXPECT_EQ(solved.Status(), 1);
    // 0.25 and 0.125 are exact in both double and float, so the narrowing for the message loses
    // nothing and plain equality will do.
    EXPECT_EQ(solved.Float(AbbMessage::kValue1), 0.25f);
    EXPECT_EQ(solved.Float(AbbMessage::kValue2), 0.125f);
    robot->CalibrationMeasurementComplete(false);
    // No measurement is open here, so a reported failure must not turn the solve's 1 into -1.
    EXPECT_EQ(poll(16).Status(), 1);

    // Type 29 echoes its whole request, the outcome fields included, and the buffer keeps those values until
    // something else writes them.
    AbbMessage refine = Message(
        WithHeader("1d000000", { kCal5, kTool1, kPose, kJoints, { 76, "0000c842 00004843" }, { 96, "ffffffff" } }));
    // The request carries 100 and 200 at offsets 76 and 80 and -1 at 96, so the echo replaces the
    // solve's 0.25, 0.125 and status 1.
    const AbbMessage refined = Exchange(refine);
    EXPECT_EQ(refined.Status(), -1);
    EXPECT_EQ(refined.Float(AbbMessage::kValue1), 100.0f);
    EXPECT_EQ(refined.Float(AbbMessage::kValue2), 200.0f);
    EXPECT_EQ(refined.Float(AbbMessage::kX), 100.0f);
    // Type 99 writes no fields of its own, so its reply shows the buffer as type 29 left it.
    const AbbMessage later = Exchange(Message(WithHeader("63000000", {})));
    EXPECT_EQ(later.Status(), -1);
    EXPECT_EQ(later.Float(AbbMessage::kValue1), 100.0f);
    EXPECT_EQ(later.Float(AbbMessage::kValue2), 200.0f);
    EXPECT_EQ(later.Float(AbbMessage::kX), 100.0f) << "the buffer keeps what type 29 wrote";

    EXPECT_EQ(Exchange(Message(WithHeader("18000000", { kCal5 }))).Status(), 0);
    // The values 0.5 handed in with a failed solution must not reach the controller: both fields
    // are read back as 0 below, which also clears the 100 and 200 from type 29.
    robot->SolutionComplete(false, 0.5, 0.5);
    const AbbMessage failed = poll(17);
    EXPECT_EQ(failed.Status(), -1);
    EXPECT_EQ(failed.Float(AbbMessage::kValue1), 0.0f);
    EXPECT_EQ(failed.Float(AbbMessage::kValue2), 0.0f);
}

// An exception from a service must stop at the driver: the controller gets error -1002 in a normal
// reply and can go on talking.
TEST_F(AbbRobotTest, AFailingServiceAnswersWithTheGeneralFailureAndKeepsTheConnection)
{
    ASSERT_TRUE(ConnectController(controller));
    robIf.throwOnCall = true;
    EXPECT_EQ(Exchange(Message(WithHeader("16000000", { kCal5 }))).Error(), -1002);
    robIf.throwOnCall = false;
    // The same request again, now succeeding, shows that the error code is cleared and does not
    // stick in the reply buffer.
    const AbbMessage next = Exchange(Message(WithHeader("16000000", { kCal5 })));
    EXPECT_EQ(next.Error(), 0);
    EXPECT_TRUE(robot->IsConnected());
}

// Once a controller is connected the listener is closed, which is what keeps a second one out.
TEST_F(AbbRobotTest, OneControllerAtATime)
{
    QStringList info;
    ASSERT_TRUE(ConnectController(controller, &info));
    EXPECT_EQ(info, QStringList{ QStringLiteral("ABB robot connected") });
    EXPECT_TRUE(robot->IsConnected());
    EXPECT_FALSE(robot->IsListening());
    EXPECT_EQ(robot->ListeningPort(), 0);

    // Connecting again while connected changes nothing.
    QStringList again;
    EXPECT_TRUE(robot->ConnectRobot(again, false));
    EXPECT_TRUE(again.isEmpty());

    // Nothing listens any more: a second controller is refused by the system.
    abbsim::AbbController second;
    // ListeningPort gives 0 by now, so the port has to be the one the fixture noted while the
    // driver was still listening.
    EXPECT_FALSE(second.Connect("127.0.0.1", lastPort, 0ms));
    EXPECT_EQ(Exchange(AbbMessage(2, 1)).Counter(), 1) << "the first controller still works";
}

// Losing the controller is reported to the program, and the driver does not listen again by
// itself: that takes another ConnectRobot call.
TEST_F(AbbRobotTest, ControllerCloseReportsAndTheDriverListensAgain)
{
    ASSERT_TRUE(ConnectController(controller));
    robIf.ok = true;
    // Gives the old connection a request and an outcome, so that anything carried over would show
    // in the reply compared at the end.
    Exchange(Message(WithHeader("1c000000", { kCal5 })));
    robot->SolutionComplete(true, 0.25, 0.125);

    controller.Close();
    ASSERT_TRUE(PumpUntil([&] { return !services.PostedMessages().empty(); }));
    EXPECT_EQ(services.PostedMessages(), std::vector<unsigned>{ WM_USER + 103 });
    EXPECT_EQ(services.LastStatusText(), QStringLiteral("Connection to ABB robot terminated"));
    EXPECT_FALSE(robot->IsConnected());
    EXPECT_FALSE(robot->IsListening());

    // What the main dialog's reconnect does: connect again; the new connection starts from a clear reply buffer.
    abbsim::AbbController next;
    QStringList info;
    // The fixture still holds the same driver and reuses it, so a clear buffer here comes from the
    // new connection and not from a new object.
    ASSERT_TRUE(ConnectController(next, &info));
    EXPECT_EQ(info, QStringList{ QStringLiteral("ABB robot connected") });
    AbbMessage reply;
    ASSERT_TRUE(next.RoundTrip(AbbMessage(2, 9), reply, 5s, &Pump)) << next.LastError();
    // Beyond type 2, length 100 and counter 9 all bytes are zero, so calibration id, status and
    // outcome values of the old connection are gone.
    EXPECT_EQ(Raw(reply).toHex(' '), Bytes({ { 0, "02000000 64000000 09000000" } }).toHex(' '));
}


TEST_F(AbbRobotTest, CancelInTheWaitStopsListening)
{
    robot = std::make_unique<AbbRobot>(&robIf, services);
    QStringList info;
    {
        // Has to exist while ConnectRobot waits, and the block ends it before the checks that
        // follow.
        CancellingFactory cancelling;
        EXPECT_FALSE(robot->ConnectRobot(info, false));
    }
    // StopNow is global, so it is set back here and the cancellation does not reach later tests in
    // the same process.
    StopNow = 0;
    // A cancelled wait has its own text, unlike a wait that ended through a quit or a disconnect.
    EXPECT_EQ(info, QStringList{ QStringLiteral("ABB robot connection aborted by user") });
    EXPECT_FALSE(robot->IsListening());
    EXPECT_EQ(robot->ListeningPort(), 0);
}

namespace {

// A quit ends every event loop of the process until the application's own loop has run again; the tests after
// one that quits need theirs, so it runs once when the test ends.
struct QuitReset
{
    ~QuitReset()
    {
        QObject context;
        // Queued before exec is entered, because exec does not return until something tells it to
        // exit; the zero timer does that on the loop's first turn.
        QTimer::singleShot(0, &context, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
};

} // namespace

// ConnectRobot waits in an event loop of its own, which must end when the program does. Both ways
// of quitting have to give a plain failure, a closed listener and no service call.
TEST_F(AbbRobotTest, AQuitEndsTheWaitForAControllerWhoeverAskedForIt)
{
    // Declared first so that it is destroyed last in this body, after the timers and the late
    // controller of each round.
    QuitReset reset;
    struct Way
    {
        const char* name;
        std::function<void(RobInterfaceServices&)> quit;
    };
    // The application's quit leaves its flag set for the rest of the test: it comes last.
    const Way ways[] = {
        { "every event loop told to exit", [](RobInterfaceServices&) { QCoreApplication::exit(0); } },
        { "the application's quit", [](RobInterfaceServices& app) { app.RequestQuit(); } },
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Replaces the driver of the previous round, so each way starts from one that has not
        // listened yet.
        robot = std::make_unique<AbbRobot>(&robIf, services);
        // Context object for the timers below. Their functions refer to this round's locals, and
        // destroying it at the end of the round cancels those that have not fired, the ten-second
        // one among them.
        QObject guard;
        abbsim::AbbController late;
        // Tries again every millisecond until the driver has a port, so the quit arrives during
        // the wait and not before it.
        std::function<void()> quit = [&]() {
            if (robot->ListeningPort() == 0) {
                QTimer::singleShot(1, &guard, quit);
                return;
            }
            // Noted before the quit, since the port reads 0 afterwards and is needed for the late
            // connection attempt.
            lastPort = robot->ListeningPort();
            way.quit(services);
            // A wait the quit did not end lasts until a controller connects and sends its first message; without
            // this the test would hang instead of failing.
            QTimer::singleShot(10s, &guard, [&] {
                if (late.Connect("127.0.0.1", lastPort, 2s))
                    late.Send(Message(WithHeader("02000000", {})));
            });
        };
        // Nothing runs yet: the timer fires once ConnectRobot, called below on this same thread,
        // turns the event loop.
        QTimer::singleShot(0, &guard, quit);
        QStringList info;
        EXPECT_FALSE(robot->ConnectRobot(info, false));
        EXPECT_EQ(info, QStringList{ QStringLiteral("ABB robot connection attempt failed") });
        EXPECT_FALSE(robot->IsListening());
        EXPECT_FALSE(robot->IsConnected());
        EXPECT_EQ(robot->ListeningPort(), 0);
        // Had the ten-second fallback connected, the wait would not have been ended by the quit.
        EXPECT_FALSE(late.IsConnected());
        // Nothing listens any more: a controller that comes late is refused by the system.
        EXPECT_FALSE(late.Connect("127.0.0.1", lastPort, 0ms));
        EXPECT_TRUE(robIf.calls.empty());
    }
}

// After a quit request the driver closes the connection instead of dispatching what still comes
// in, so no calibration work starts while the program shuts down.
TEST_F(AbbRobotTest, AMessageThatArrivesWhileTheProgramEndsIsNotServed)
{
    QuitReset reset;
    ASSERT_TRUE(ConnectController(controller));
    // Requested before the message is sent, so the driver finds the quit already in force when the
    // bytes arrive.
    services.RequestQuit();
    ASSERT_TRUE(controller.Send(Message(WithHeader("16000000", { kCal5 }))));
    EXPECT_TRUE(controller.WaitForPeerClose(5s, &Pump)) << "the message was answered";
    EXPECT_TRUE(robIf.calls.empty());
    EXPECT_FALSE(robot->IsConnected());
    // In the other tests a lost connection posts WM_USER + 103; here it has to stay silent.
    EXPECT_TRUE(services.PostedMessages().empty()) << "a program that ends asks for no reconnect";
}

// The allow list is tested from both sides, first without the loopback address the simulated
// controller uses and then with it.
TEST_F(AbbRobotTest, PeersOutsideTheAllowListAreRefused)
{
    SetNetworkSetting(QStringLiteral("Robot Allowed Peers"), QStringLiteral("10.1.2.3"));
    robot = std::make_unique<AbbRobot>(&robIf, services);
    abbsim::AbbController stranger;
    bool strangerClosed = false;
    std::function<void()> attempt = [&]() {
        if (robot->ListeningPort() == 0) {
            QTimer::singleShot(1, attempt);
            return;
        }
        // The connection itself succeeds even for an unwanted peer, since the system completes it;
        // the refusal shows as the close awaited on the next line.
        ASSERT_TRUE(stranger.Connect("127.0.0.1", robot->ListeningPort(), 2s));
        strangerClosed = stranger.WaitForPeerClose(5s, &Pump);
        robot->DisconnectRobot(); // ends the wait
    };
    QTimer::singleShot(0, attempt);
    QStringList info;
    // A refused peer does not end the wait, so ConnectRobot returns just because the function
    // above disconnects the driver.
    EXPECT_FALSE(robot->ConnectRobot(info, false));
    EXPECT_TRUE(strangerClosed);
    EXPECT_EQ(info, QStringList{ QStringLiteral("ABB robot connection attempt failed") });

    // Two entries with a blank after the comma: the second must be recognised without that blank.
    SetNetworkSetting(QStringLiteral("Robot Allowed Peers"), QStringLiteral("10.1.2.3, 127.0.0.1"));
    robot = std::make_unique<AbbRobot>(&robIf, services);
    ASSERT_TRUE(ConnectController(controller));
    EXPECT_EQ(Exchange(AbbMessage(2, 4)).Counter(), 4);
}

// When the port cannot be opened ConnectRobot fails without waiting, so no client is needed here,
// and it leaves the text list empty.
TEST_F(AbbRobotTest, APortInUseFailsWithoutText)
{
    QTcpServer occupant;
    // Port 0 lets the system pick a free port, which the setting below then names as the driver's.
    ASSERT_TRUE(occupant.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    SetNetworkSetting(QStringLiteral("Robot Port"), occupant.serverPort());
    robot = std::make_unique<AbbRobot>(&robIf, services);
    QStringList info;
    EXPECT_FALSE(robot->ConnectRobot(info, false));
    EXPECT_TRUE(info.isEmpty());
    EXPECT_FALSE(robot->IsListening());
}

// Reads the settings once from an empty profile and once from a filled one. It does not use the
// driver fixture, so it redirects the profile itself.
TEST(AbbRobotSettings, DefaultsAndConfiguredValues)
{
    QTemporaryDir dir;
    // Sends the user's ini files to an empty temporary folder for the whole process, so the first
    // read finds no values and a real profile is not touched.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    AbbRobot::ListenSettings s = AbbRobot::ReadListenSettings();
    EXPECT_EQ(s.address, QHostAddress(QHostAddress::AnyIPv4));
    EXPECT_EQ(s.port, 6008);
    EXPECT_TRUE(s.allowedPeers.isEmpty());
    {
        // Held in a block of its own: destroying the QSettings object writes its values out before
        // they are read again.
        const std::unique_ptr<QSettings> profile =
            QorProfile::Open(QStringLiteral("Network Connections"), QStringLiteral("Tarvix"));
        QSettings& settings = *profile;
        settings.setValue(QStringLiteral("IP Address"), QStringLiteral("192.168.1.20"));
        settings.setValue(QStringLiteral("Robot Port"), 7000);
        settings.setValue(QStringLiteral("Robot Allowed Peers"), QStringLiteral("192.168.1.5, 192.168.1.6"));
    }
    s = AbbRobot::ReadListenSettings();
    EXPECT_EQ(s.address, QHostAddress(QStringLiteral("192.168.1.20")));
    EXPECT_EQ(s.port, 7000);
    // The comma-separated text comes back as two entries without the blank between them.
    EXPECT_EQ(s.allowedPeers, (QStringList{ QStringLiteral("192.168.1.5"), QStringLiteral("192.168.1.6") }));
    // The path is process-wide and the temporary folder goes away with this test, so it is set
    // back to the usual configuration folder.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

// Lets the simulated controller do its own polling, as a robot program would after requesting a
// point, until the status is no longer 0.
TEST_F(AbbRobotTest, SimulatedControllerPollsUntilTheMeasurementEnds)
{
    ASSERT_TRUE(ConnectController(controller));
    EXPECT_EQ(Exchange(Message(WithHeader("1c000000", { kCal5, kTool1, { 92, "01000000" } }))).Status(), 0);
    bool completed = false;
    // Called while the controller waits. It keeps the driver running and reports the measurement
    // once; the flag stops a second report, which would belong to no request.
    auto idle = [&] {
        Pump();
        if (!completed) {
            completed = true;
            robot->CalibrationMeasurementComplete(true);
        }
    };
    AbbMessage reply;
    int polls = 0;
    ASSERT_TRUE(controller.PollStatus(reply, 5s, idle, &polls)) << controller.LastError();
    EXPECT_EQ(reply.Status(), 1);
    EXPECT_EQ(reply.Type(), 2);
    // How many polls it takes depends on whether the first one is answered before or after the
    // completion, so just a lower bound is checked.
    EXPECT_GE(polls, 1);
}

/*
 * Pins the byte layout of the wire frames and the behaviour of the stream reader. SampleMsg and
 * SampleBytes describe the same record, once as a structure and once as hand-written bytes, so
 * encoder and decoder are each checked against fixed data and not just against each other. The
 * reader tests then feed such frames through FrameReader, piece by piece or as bare headers. A
 * change to the record layout has to be made in both sample functions.
 */
#include "components/halvrin/HalvrinWire.h"

#include <QList>

#include <gtest/gtest.h>

using namespace Halvrin;
using Halvrin::Wire::FrameReader;

namespace {

// Every field distinct, so a swapped or shifted field shows.
QorFanucMsg SampleMsg()
{
    QorFanucMsg m;
    m.MsgType = 28;
    m.CalId = 5;
    m.ToolId = -1;
    // All the sample's real numbers are exact in binary floating point, so the expected bytes
    // involve no rounding.
    const float pos[6] = {1.0f, -2.0f, 0.5f, 3.0f, 4.0f, 8.0f};
    const float joints[6] = {-1.0f, 0.25f, 2.5f, 10.0f, 100.0f, -0.5f};
    std::copy(pos, pos + 6, m.PosData);
    std::copy(joints, joints + 6, m.JointData);
    m.Velocity = 1.5f;
    m.Acceleration = 6.0f;
    m.JointVel = 12.0f;
    m.JointAcc = 16.0f;
    m.AtHome = 1;
    m.AtStart = 2;
    // Four different bytes expose the byte order: little-endian puts this on the wire as 04 03 02
    // 01.
    m.MsgCount = 0x01020304;
    m.ErrorCode = -1002;
    m.Measurement = -1;
    m.Solution = 1;
    m.StatusOK = 3;
    m.RealVal1 = 0.125f;
    m.RealVal2 = -4.0f;
    m.RealVal3 = 32.0f;
    m.RealVal4 = 64.0f;
    m.IntVal1 = 0x0211;
    m.IntVal2 = 7;
    // A character outside ASCII shows which encoding is used: one byte, e9, in Windows-1252 but
    // two in UTF-8.
    m.ErrorStr = QStringLiteral("N\u00e9");
    return m;
}

// The sample record's frame, field by field.
QByteArray SampleBytes()
{
    // The numbers take 128 bytes and the text field 44, which gives the 172 (hex ac) in the
    // header. Integers are in two's complement, so -1002 is fffffc16 and appears as 16fcffff.
    return QByteArray::fromHex("01000000" "ac000000"                              // record frame, 172 bytes
                               "1c000000" "05000000" "ffffffff"                   // MsgType 28, CalId 5, ToolId -1
                               "0000803f" "000000c0" "0000003f"                   // PosData 1, -2, 0.5
                               "00004040" "00008040" "00000041"                   //         3, 4, 8
                               "000080bf" "0000803e" "00002040"                   // JointData -1, 0.25, 2.5
                               "00002041" "0000c842" "000000bf"                   //           10, 100, -0.5
                               "0000c03f" "0000c040" "00004041" "00008041"        // Velocity .. JointAcc
                               "01000000" "02000000" "04030201" "16fcffff"        // AtHome, AtStart, count, -1002
                               "ffffffff" "01000000" "03000000"                   // Measurement, Solution, StatusOK
                               "0000003e" "000080c0" "00000042" "00008042"        // RealVal1 .. RealVal4
                               "11020000" "07000000"                              // IntVal1, IntVal2
                               "4ee9")                                            // "Né" in Windows-1252
        + QByteArray(42, '\0');
}

void ExpectSame(const QorFanucMsg& a, const QorFanucMsg& b)
{
    // Equal frames mean equal numbers, bit for bit; the text is compared on its own.
    EXPECT_EQ(Wire::EncodeRecord(a), Wire::EncodeRecord(b));
    // Frames alone could hide a difference here, because encoding narrows the text: an omega and a
    // question mark give the same byte.
    EXPECT_EQ(a.ErrorStr, b.ErrorStr);
}

} // namespace

TEST(HalvrinWire, RecordEncodesFieldByField)
{
    const QByteArray bytes = Wire::EncodeRecord(SampleMsg());
    // Eight header bytes and 172 of record make 180.
    ASSERT_EQ(bytes.size(), Wire::kHeaderBytes + Wire::kRecordBytes);
    EXPECT_EQ(bytes.toHex(), SampleBytes().toHex());

    QorFanucMsg decoded;
    QString error;
    // DecodeRecord takes the payload alone, so the header is cut off first.
    ASSERT_TRUE(Wire::DecodeRecord(SampleBytes().mid(Wire::kHeaderBytes), decoded, error)) << qPrintable(error);
    ExpectSame(decoded, SampleMsg());
}

TEST(HalvrinWire, ErrorTextIsCutAndNarrowedToTheCodePage)
{
    QorFanucMsg m;
    m.ErrorStr = QString(50, QLatin1Char('x'));
    QByteArray text = Wire::EncodeRecord(m).right(Wire::kErrorStrBytes);
    // Of the 50 characters 43 are kept, because the last of the field's 44 bytes is reserved for
    // the terminating zero.
    EXPECT_EQ(text, QByteArray(43, 'x') + '\0');

    m.ErrorStr = QStringLiteral("a\u03a9\u20acb"); // omega is not in the code page; the euro sign is (0x80)
    text = Wire::EncodeRecord(m).right(Wire::kErrorStrBytes);
    // The literal is split after \x80 because a following b would be read as another hex digit.
    // The explicit length 5 keeps the zero in the comparison.
    EXPECT_EQ(text.left(5), QByteArray("a?\x80" "b\0", 5));

    m.ErrorStr = QString(); // a null text is an empty field
    EXPECT_EQ(Wire::EncodeRecord(m).right(Wire::kErrorStrBytes), QByteArray(44, '\0'));

    // 43 characters fill the field up to its zero and come back whole.
    m.ErrorStr = QString(43, QLatin1Char('e'));
    QorFanucMsg back;
    QString error;
    ASSERT_TRUE(Wire::DecodeRecord(Wire::EncodeRecord(m).mid(Wire::kHeaderBytes), back, error));
    EXPECT_EQ(back.ErrorStr, m.ErrorStr);
}

TEST(HalvrinWire, RecordWithoutTerminatedTextIsRefused)
{
    QByteArray payload = SampleBytes().mid(Wire::kHeaderBytes);
    // The text field is the last 44 bytes, from offset 128. Filling it with z leaves no zero
    // anywhere in it.
    payload.replace(Wire::kRecordBytes - Wire::kErrorStrBytes, Wire::kErrorStrBytes, QByteArray(44, 'z'));
    QorFanucMsg untouched;
    // A marker value: a refused decode must leave the caller's record as it was.
    untouched.MsgType = 99;
    QString error;
    EXPECT_FALSE(Wire::DecodeRecord(payload, untouched, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(untouched.MsgType, 99);
    // One byte short of the 172 a record needs.
    EXPECT_FALSE(Wire::DecodeRecord(payload.left(171), untouched, error));
}

TEST(HalvrinWire, AlarmEncodesAsUtf8AndIsCutOnACharacter)
{
    // Kind 2, then length 4: the length counts UTF-8 bytes, not characters, and the last of these
    // three characters takes two.
    EXPECT_EQ(Wire::EncodeAlarm(QStringLiteral("Hi\u00e9")).toHex(), QByteArray("02000000" "04000000" "4869c3a9"));

    // 511 ASCII bytes then a two-byte character that would straddle the limit: it goes whole.
    const QString text = QString(511, QLatin1Char('a')) + QStringLiteral("\u00e9");
    // The whole text would be 511 + 2 = 513 bytes against a limit of 512. Cutting at 512 would
    // leave half a character, so the frame ends at 511.
    const QByteArray frame = Wire::EncodeAlarm(text);
    EXPECT_EQ(frame.size(), Wire::kHeaderBytes + 511);
    EXPECT_EQ(Wire::DecodeAlarm(frame.mid(Wire::kHeaderBytes)), QString(511, QLatin1Char('a')));
}

TEST(HalvrinWire, ReaderAssemblesFramesFromPiecesOfAnySize)
{
    // The alarm between two records makes the reader switch kind and length in both directions.
    const QByteArray stream = SampleBytes() + Wire::EncodeAlarm(QStringLiteral("overtravel")) + SampleBytes();
    FrameReader reader;
    QList<Wire::Frame> frames;
    // One byte per call is the hardest split: each header and payload arrives in parts, over 180 +
    // 18 + 180 bytes.
    for (char byte : stream) {
        reader.Append(&byte, 1);
        Wire::Frame frame;
        QString error;
        FrameReader::Result result;
        // Take is repeated until it yields no frame, since one Append may complete several. What
        // ends the loop must be NeedMore; Malformed would fail the test at that byte.
        while ((result = reader.Take(frame, error)) == FrameReader::Result::Frame)
            frames.append(frame);
        ASSERT_EQ(result, FrameReader::Result::NeedMore) << qPrintable(error);
    }
    ASSERT_EQ(frames.size(), 3);
    EXPECT_EQ(frames[0].kind, quint32(Wire::kRecordFrame));
    EXPECT_EQ(frames[0].payload, SampleBytes().mid(Wire::kHeaderBytes));
    EXPECT_EQ(frames[1].kind, quint32(Wire::kAlarmFrame));
    EXPECT_EQ(frames[1].payload, QByteArray("overtravel"));
    EXPECT_EQ(frames[2].payload, frames[0].payload);
    // Nothing is left over once the last frame has been taken.
    EXPECT_EQ(reader.Pending(), 0);
}

TEST(HalvrinWire, ReaderRefusesABadHeaderBeforeItsPayloadArrives)
{
    const struct
    {
        const char* name;
        const char* header;
    } cases[] = {
        {"unknown kind", "03000000" "00000000"},
        {"kind zero", "00000000" "ac000000"},
        {"short record", "01000000" "ab000000"},
        {"long record", "01000000" "ad000000"},
        {"alarm above the limit", "02000000" "01020000"},
        {"huge length", "02000000" "ffffffff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameReader reader;
        const QByteArray header = QByteArray::fromHex(c.header);
        // Only the eight header bytes are given, so the refusal cannot depend on the payload.
        // Waiting for more would let a huge length hold up the stream.
        reader.Append(header.constData(), std::size_t(header.size()));
        Wire::Frame frame;
        QString error;
        EXPECT_EQ(reader.Take(frame, error), FrameReader::Result::Malformed);
        EXPECT_FALSE(error.isEmpty());
    }
    // The largest alarm and an empty one are frames.
    FrameReader reader;
    // 00020000 is 512, exactly the limit. Both frames go in with one Append, so the first Take
    // must leave the second intact.
    const QByteArray ok = QByteArray::fromHex("02000000" "00020000") + QByteArray(512, 'a') +
                          QByteArray::fromHex("02000000" "00000000");
    reader.Append(ok.constData(), std::size_t(ok.size()));
    Wire::Frame frame;
    QString error;
    EXPECT_EQ(reader.Take(frame, error), FrameReader::Result::Frame);
    EXPECT_EQ(frame.payload.size(), 512);
    EXPECT_EQ(reader.Take(frame, error), FrameReader::Result::Frame);
    // A frame of length zero is complete as soon as its header is there.
    EXPECT_TRUE(frame.payload.isEmpty());
}

// Wire forms of the link's messages, checked against bytes written out by hand, and the decoder's handling of
// streams that a peer may send.
#include "LinkTestUtil.h"

#include "qorcore/link/messages/KVIPSignOn.h"
#include "qorcore/link/messages/KVIPUserName.h"
#include "qorcore/link/messages/MPResult.h"
#include "qorcore/link/transport/PacketBatchCodec.h"
#include "qorcore/link/transport/QuickHeader.h"
#include "qorcore/link/messages/QuickSockMessage.h"
#include "qorcore/link/messages/ZKMeasurementResult.h"
#include "qorcore/link/messages/ZKRequestFrame.h"
#include "qorcore/link/messages/ZKRequestMeasurement.h"

#include <QBuffer>
#include "ArchiveBytes.h"

#include <gtest/gtest.h>

using namespace linktest;

namespace {

// Identity rotation, translation (100, 0, 2.5).
const char* kShiftedTransform =
    "ea 35 7d 34 64 2f a9 7c 01 "
    "00 00 00 00 00 00 f0 3f  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  00 00 00 00 00 00 59 40 "
    "00 00 00 00 00 00 00 00  00 00 00 00 00 00 f0 3f  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  00 00 00 00 00 00 f0 3f  00 00 00 00 00 00 04 40";

// Checks the link's encoder and decoder against bytes written by hand, in both directions, and
// then feeds the decoder broken, refused and altered streams. Single messages are stored and
// loaded on their own, while batches go through PacketBatchCodec, which adds an element count and
// class tags. Classes and objects share one index sequence starting at 1, and later tags refer
// back to it. Decode reports a complete batch, a need for more bytes or a malformed stream, and
// the tests also check who owns the resulting objects. This helper builds the request whose stored
// form is spelled out in the constants around it.
ZKRequestMeasurement filledRequest()
{
    ZKRequestMeasurement r;
    r.m_calibrationId = 3;
    r.m_toolId = 1;
    r.m_poseIndex = 7;
    // A scale of 1 makes the scaling test easy to follow, since the new scale is then the factor
    // itself. It also differs from the default of 25.4.
    r.m_unitsScale = 1.0;
    r.m_requestedFrame.SetTranslation(Vector(100, 0, 2.5));
    // The array needs its size before elements are assigned by index.
    r.m_jointValues.SetSize(2, 1);
    r.m_jointValues[0] = 1.0;
    r.m_jointValues[1] = 2.5;
    return r;
}

// The version byte, then 3, 1 and 7 as four-byte integers, then the units scale 1.0 as a double.
// The transform comes between these bytes and the joint values, so the whole form is joined from
// three pieces.
const char* kFilledRequest = "00 03 00 00 00 01 00 00 00 07 00 00 00 00 00 00 00 00 00 f0 3f";
// Five leading bytes carry the size 2; the doubles 1.0 and 2.5 follow.
const char* kFilledJoints = "00 02 00 00 00 00 00 00 00 00 00 f0 3f 00 00 00 00 00 00 04 40";

} // namespace

TEST(PacketFormat, LogOnBatchMatchesTheClassLibraryStream)
{
    QuickHeader header(SockAddress(QStringLiteral("127.0.0.1"), 5000));
    KVIPUserName name(QStringLiteral("KV"));
    // The batch starts with a two-byte count of 2. A first use of a class is tagged ff ff,
    // followed by a two-byte schema, the name's length and the name: 0b 00 for the 11 letters of
    // QuickHeader. Port 5000 is 0x1388, stored as 88 13 00 00.
    const QByteArray expected = hex("02 00") + hex("ff ff 00 00 0b 00") + ascii("QuickHeader") + hex("00") + hex("00")
                                + ustr(QStringLiteral("127.0.0.1")) + hex("88 13 00 00") + hex("ff ff 00 00 0c 00")
                                + ascii("KVIPUserName") + hex("00") + ustr(QStringLiteral("KV"));
    EXPECT_EQ(PacketBatchCodec::Encode(std::vector<const CObject*>{ &header, &name }).toHex(' '), expected.toHex(' '));

    PacketBatch batch;
    qint64 consumed = 0;
    QString error;
    // An empty class list places no limit on the classes, as the rejection cases further down also
    // show.
    ASSERT_EQ(PacketBatchCodec::Decode(expected, {}, batch, consumed, error), PacketBatchCodec::Result::Complete);
    // The consumed count must cover the batch exactly, because a caller reading a stream needs to
    // know where the next data begins.
    EXPECT_EQ(consumed, expected.size());
    ASSERT_EQ(batch.size(), 2u);
    auto* h = dynamic_cast<QuickHeader*>(batch[0].get());
    // The type is established here before the fields are read through the pointer.
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->GetAddress().GetComputer(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(h->GetAddress().GetPort(), 5000u);
    ASSERT_NE(dynamic_cast<KVIPUserName*>(batch[1].get()), nullptr);
    EXPECT_EQ(static_cast<KVIPUserName&>(*batch[1]).GetName(), QStringLiteral("KV"));
}

TEST(PacketFormat, RepeatedClassesAndObjectsUseTheirIndexes)
{
    // Index 1 is the class, 2 the first object, so the second object of the class is tagged 0x8001 and the
    // repeated object is the back reference 2.
    QuickSockMessage a{ QString() }, b{ QStringLiteral("x") };
    // Listing the first object again at the end puts two kinds of reference in one batch: one to a
    // class, followed by a new body, and one to an object, with no body at all.
    const QByteArray bytes = PacketBatchCodec::Encode(std::vector<const CObject*>{ &a, &b, &a });
    const QByteArray expected = hex("03 00 ff ff 00 00 10 00") + ascii("QuickSockMessage") + hex("00 ff fe ff 00")
                                + hex("01 80 00") + ustr(QStringLiteral("x")) + hex("02 00");
    EXPECT_EQ(bytes.toHex(' '), expected.toHex(' '));
}

TEST(PacketFormat, CalibrationLinkMessagesAtTheirDefaults)
{
    ZKRequestMeasurement request;
    // The three integers default to -1, and the eight bytes after them are 25.4 as a double. An
    // identity transform and an empty joint array follow.
    const QByteArray requestBytes =
        hex("00 ff ff ff ff ff ff ff ff ff ff ff ff 66 66 66 66 66 66 39 40") + identity() + hex("00 00 00 00 00");
    // The parts add up as 21 bytes of version, integers and scale, 105 for the transform and 5 for
    // the empty array, 131 in all. The size check catches a slip in the hand-written bytes before
    // they are compared.
    EXPECT_EQ(requestBytes.size(), 131);
    EXPECT_EQ(TestBytes::StoreObject(request).toHex(' '), requestBytes.toHex(' '));

    ZKMeasurementResult result;
    // Seven bytes come first: the version, the valid flag, four for an empty text and the frame
    // flag. The whole request is nested next without a class tag, then three zero doubles for the
    // point and the measured frame: 7 + 131 + 24 + 105 = 267.
    const QByteArray resultBytes = hex("00 00 ff fe ff 00 00") + requestBytes + QByteArray(24, '\0') + identity();
    EXPECT_EQ(resultBytes.size(), 267);
    EXPECT_EQ(TestBytes::StoreObject(result).toHex(' '), resultBytes.toHex(' '));

    ZKRequestFrame frame;
    const QByteArray frameBytes = hex("00 66 66 66 66 66 66 39 40") + identity();
    EXPECT_EQ(TestBytes::StoreObject(frame).toHex(' '), frameBytes.toHex(' '));

    ZKMessageBase base;
    // The base adds no bytes, not even a version, so derived messages begin with their own version
    // byte.
    EXPECT_TRUE(TestBytes::StoreObject(base).isEmpty());
}

TEST(PacketFormat, CalibrationLinkMessagesFilled)
{
    const ZKRequestMeasurement request = filledRequest();
    const QByteArray requestBytes = hex(kFilledRequest) + hex(kShiftedTransform) + hex(kFilledJoints);
    // The cast is needed because the storing helper does not accept a const object; the test
    // relies on storing to leave the request as it was.
    EXPECT_EQ(TestBytes::StoreObject(const_cast<ZKRequestMeasurement&>(request)).toHex(' '), requestBytes.toHex(' '));

    // The result carries the request it answers, so the expected bytes below contain the request's
    // bytes unchanged in the middle.
    ZKMeasurementResult result(request);
    result.m_valid = true;
    result.m_pointName = QStringLiteral("calPose7");
    result.m_frameFlag = true;
    result.m_measuredPoint = Vector(100, 0, 2.5);
    result.m_measuredFrame = request.m_requestedFrame;
    const QByteArray resultBytes = hex("00 01") + ustr(QStringLiteral("calPose7")) + hex("01") + requestBytes
                                   + hex("00 00 00 00 00 00 59 40 00 00 00 00 00 00 00 00 00 00 00 00 00 00 04 40")
                                   + hex(kShiftedTransform);
    EXPECT_EQ(TestBytes::StoreObject(result).toHex(' '), resultBytes.toHex(' '));

    // Loading into a fresh result shows that the values come from the bytes and not from the
    // object that was stored.
    ZKMeasurementResult back;
    EXPECT_TRUE(TestBytes::LoadObject(resultBytes, back));
    EXPECT_TRUE(back.m_valid);
    EXPECT_TRUE(back.m_frameFlag);
    EXPECT_EQ(back.m_pointName, QStringLiteral("calPose7"));
    EXPECT_EQ(back.m_request.m_poseIndex, 7);
    EXPECT_EQ(back.m_request.m_unitsScale, 1.0);
    EXPECT_TRUE(back.m_request.m_jointValues == request.m_jointValues);
    EXPECT_TRUE(back.m_measuredPoint == Vector(100, 0, 2.5));

    ZKRequestFrame frame;
    // The scale is set away from its default, so its eight bytes differ from those in the default
    // test above.
    frame.m_unitsScale = 1.0;
    frame.m_frame.SetTranslation(Vector(100, 0, 2.5));
    EXPECT_EQ(TestBytes::StoreObject(frame).toHex(' '),
              (hex("00 00 00 00 00 00 00 f0 3f") + hex(kShiftedTransform)).toHex(' '));
}

TEST(PacketFormat, ScalingTheCalibrationLinkMessages)
{
    ZKRequestMeasurement request;
    request.m_requestedFrame.SetTranslation(Vector(25.4, 50.8, -254));
    // The factor is the new scale divided by the old one. From the default 25.4 to 1.0, an x of
    // 25.4 becomes 1 and a z of -254 becomes -10.
    request.Scale(1.0);
    EXPECT_EQ(request.m_unitsScale, 1.0);
    EXPECT_NEAR(request.m_requestedFrame.GetTranslation().x, 1.0, 1e-12);
    EXPECT_NEAR(request.m_requestedFrame.GetTranslation().z, -10.0, 1e-12);

    ZKMeasurementResult result(filledRequest()); // units scale 1
    result.m_measuredPoint = Vector(1, 2, 3);
    result.m_measuredFrame.SetTranslation(Vector(1, 2, 3));
    // A rejected scale must leave both the lengths and the recorded scale alone. If just one of
    // them changed, the next conversion would start from a wrong ratio.
    result.Scale(1e-7); // too small: nothing changes
    EXPECT_TRUE(result.m_measuredPoint == Vector(1, 2, 3));
    EXPECT_EQ(result.m_request.m_unitsScale, 1.0);
    // From scale 1 the factor is 25.4: the measured y of 2 becomes 50.8, and the nested request's
    // x of 100 becomes 2540. The request is scaled along with the result and records the new
    // scale.
    result.Scale(25.4);
    EXPECT_NEAR(result.m_measuredPoint.y, 50.8, 1e-12);
    EXPECT_EQ(result.m_request.m_unitsScale, 25.4);
    EXPECT_NEAR(result.m_request.m_requestedFrame.GetTranslation().x, 2540.0, 1e-9);
    EXPECT_TRUE(result.m_measuredFrame.GetTranslation() == Vector(1, 2, 3)); // the measured frame stays

    // A units scale of 0 from a peer cannot be divided by: the message keeps its values.
    ZKRequestFrame frame;
    frame.m_unitsScale = 0.0;
    frame.m_frame.SetTranslation(Vector(1, 2, 3));
    frame.Scale(25.4);
    // The recorded scale stays 0 too, so the message does not claim units that its values were
    // never converted to.
    EXPECT_EQ(frame.m_unitsScale, 0.0);
    EXPECT_TRUE(frame.m_frame.GetTranslation() == Vector(1, 2, 3));
}

TEST(PacketFormat, SignOnAndResultMessages)
{
    KVIPSignOn signOn;
    signOn.instrumentTypeId = 4;
    signOn.instrumentArrayIndex = 1;
    signOn.mainWindowHandle = 0x01020304;
    signOn.collectionName = QStringLiteral("C");
    signOn.languageFlag = 1;
    signOn.languageFile = QStringLiteral("de");
    // Version 5, then the type and the array index in two bytes each and the window handle in
    // four, low byte first. The texts left unset are still stored, as ff fe ff 00.
    const QByteArray signOnBytes = hex("05 04 00 01 00 04 03 02 01") + ustr(QStringLiteral("C")) + hex("ff fe ff 00")
                                   + hex("01") + ustr(QStringLiteral("de")) + hex("ff fe ff 00");
    EXPECT_EQ(TestBytes::StoreObject(signOn).toHex(' '), signOnBytes.toHex(' '));

    // Version 2 ends after the window handle; the later fields keep their defaults.
    KVIPSignOn old;
    // A version 2 body brings no language flag, so the test gives it a known value first and then
    // expects the load to leave it.
    old.languageFlag = 0;
    EXPECT_TRUE(TestBytes::LoadObject(hex("02 04 00 01 00 04 03 02 01"), old));
    EXPECT_EQ(old.instrumentTypeId, 4);
    EXPECT_EQ(old.mainWindowHandle, 0x01020304);
    EXPECT_TRUE(old.collectionName.isEmpty());
    EXPECT_TRUE(old.fullName.isEmpty());
    EXPECT_EQ(old.GetLanguageKind(), 0);
    EXPECT_TRUE(old.GetLanguageFilePath().isEmpty());

    MPResult result;
    // The last four bytes are ff because that field starts at -1, while the seven bytes before it
    // start at zero.
    EXPECT_EQ(TestBytes::StoreObject(result).toHex(' '), hex("00 00 00 00 00 00 00 ff ff ff ff").toHex(' '));

    // Status 1 lies between named values and 5 lies beyond them; both must give an empty text.
    const std::pair<int, const char*> statuses[] = { { 0, "Undone" },          { 1, "" },
                                                     { 2, "Success" },         { 3, "Failure" },
                                                     { 4, "Partial Success" }, { 5, "" } };
    for (const auto& [status, text] : statuses) {
        result.m_status = status;
        EXPECT_EQ(result.GetStatusText(), QString::fromLatin1(text)) << status;
    }
}

TEST(PacketFormat, DecodingRejectsWhatAPeerMustNotSend)
{
    // A complete header element at its defaults: the new class tag, schema and name, then two zero
    // bytes, an empty text and a zero port. The cases below cut it, repeat it or put other tags in
    // its place.
    const QByteArray header = hex("ff ff 00 00 0b 00") + ascii("QuickHeader") + hex("00 00 ff fe ff 00 00 00 00 00");
    struct Case
    {
        const char* what;
        QByteArray bytes;
        // Left empty, the list allows any known class; otherwise an element's class must be in it.
        std::vector<const CRuntimeClass*> accepted;
        PacketBatchCodec::Result result;
    };
    // NeedMore is for input that further bytes could still complete, such as a missing end of the
    // port or a count of 5 with one element present. Malformed is for input that no further bytes
    // can repair. With one header read, index 1 is its class and index 2 the object, so tag 2 is a
    // valid repeat, while tag 1 names a class where an object is needed.
    const Case cases[] = {
        { "complete", hex("01 00") + header, {}, PacketBatchCodec::Result::Complete },
        { "cut short", hex("01 00") + header.left(header.size() - 2), {}, PacketBatchCodec::Result::NeedMore },
        { "count beyond the bytes", hex("05 00") + header, {}, PacketBatchCodec::Result::NeedMore },
        { "back reference to an earlier element",
          hex("02 00") + header + hex("02 00"),
          {},
          PacketBatchCodec::Result::Complete },
        { "back reference to itself", hex("01 00 02 00"), {}, PacketBatchCodec::Result::Malformed },
        { "class reference before any class", hex("01 00 01 80"), {}, PacketBatchCodec::Result::Malformed },
        { "object tag naming a class", hex("02 00") + header + hex("01 00"), {}, PacketBatchCodec::Result::Malformed },
        { "unknown class",
          hex("01 00 ff ff 00 00 05 00") + ascii("NoSuc") + hex("00"),
          {},
          PacketBatchCodec::Result::Malformed },
        { "schema differs",
          hex("01 00 ff ff 01 00 0b 00") + ascii("QuickHeader"),
          {},
          PacketBatchCodec::Result::Malformed },
        { "class name of 64 characters",
          hex("01 00 ff ff 00 00 40 00") + QByteArray(64, 'A'),
          {},
          PacketBatchCodec::Result::Malformed },
        { "class not accepted here",
          hex("01 00") + header,
          { RUNTIME_CLASS(KVIPUserName) },
          PacketBatchCodec::Result::Malformed },
        { "accepted class",
          hex("01 00") + header,
          { RUNTIME_CLASS(KVIPUserName), RUNTIME_CLASS(QuickHeader) },
          PacketBatchCodec::Result::Complete },
        // Refused by its class tag, before its body arrives: built, the array's elements would have no owner.
        { "container not accepted here",
          hex("01 00 ff ff 00 00 08 00") + ascii("CObArray"),
          { RUNTIME_CLASS(QuickHeader) },
          PacketBatchCodec::Result::Malformed },
    };
    for (const Case& c : cases) {
        PacketBatch batch;
        qint64 consumed = 0;
        QString error;
        EXPECT_EQ(PacketBatchCodec::Decode(c.bytes, c.accepted, batch, consumed, error), c.result) << c.what;
        if (c.result != PacketBatchCodec::Result::Complete) {
            // Elements decoded before the failure must not be handed out, so a caller never sees
            // part of a batch.
            EXPECT_TRUE(batch.empty()) << c.what;
        }
    }
}

TEST(PacketFormat, ARepeatedObjectArrivesAsACopyOfItsOwn)
{
    // The writer's form of an object listed twice: the second slot refers back to the first (index 2: the class
    // took index 1). The receiver gets two objects with the same contents, each owned once; a null slot is dropped.
    QuickSockMessage a(QStringLiteral("a"));
    const QByteArray bytes = hex("03 00 ff ff 00 00 10 00") + ascii("QuickSockMessage") + hex("00 ff fe ff 01 61 00")
                             + hex("02 00") + hex("00 00");
    // A null pointer is still counted and is written as the tag 00 00, so the count is 3 although
    // the receiver ends up with two objects.
    EXPECT_EQ(PacketBatchCodec::Encode(std::vector<const CObject*>{ &a, &a, nullptr }).toHex(' '), bytes.toHex(' '));

    PacketBatch batch;
    qint64 consumed = 0;
    QString error;
    ASSERT_EQ(PacketBatchCodec::Decode(bytes, {}, batch, consumed, error), PacketBatchCodec::Result::Complete)
        << error.toStdString();
    EXPECT_EQ(consumed, bytes.size());
    ASSERT_EQ(batch.size(), 2u);
    // Two different addresses show that the back reference produced a second object. A shared
    // pointer would be deleted twice when the batch is destroyed.
    EXPECT_NE(batch[0].get(), batch[1].get());
    for (const auto& object : batch) {
        ASSERT_NE(dynamic_cast<QuickSockMessage*>(object.get()), nullptr);
        EXPECT_EQ(static_cast<QuickSockMessage&>(*object).GetText(), QStringLiteral("a"));
    }

    // The copies obey the same class list as the elements, and a few bytes of back reference may not make the
    // receiver build more than it allows.
    EXPECT_EQ(PacketBatchCodec::Decode(bytes, { RUNTIME_CLASS(QuickHeader) }, batch, consumed, error),
              PacketBatchCodec::Result::Malformed);
    // With a limit of 40 the single copy in this batch still passes; the four copies in the next
    // one do not.
    EXPECT_EQ(PacketBatchCodec::Decode(bytes, {}, batch, consumed, error, 40), PacketBatchCodec::Result::Complete);
    // Dropping the first two and last two bytes removes the old count and the null slot, leaving
    // the full object and one back reference. Three more references make five elements, which
    // matches the new count.
    QByteArray many = hex("05 00") + bytes.mid(2, bytes.size() - 4) + hex("02 00 02 00 02 00");
    EXPECT_EQ(PacketBatchCodec::Decode(many, {}, batch, consumed, error, 40), PacketBatchCodec::Result::Malformed);
    // The batch still held two objects from the successful call before, so this also shows that a
    // refusal clears earlier contents.
    EXPECT_TRUE(batch.empty());
    // Under the default limit the same bytes are accepted, so the refusal above came from the
    // limit and not from the form of the stream.
    EXPECT_EQ(PacketBatchCodec::Decode(many, {}, batch, consumed, error), PacketBatchCodec::Result::Complete);
    EXPECT_EQ(batch.size(), 5u);
}

TEST(PacketFormat, CopyGivesEveryElementItsOwnObject)
{
    QuickSockMessage a(QStringLiteral("a"));
    // The same pointer is given twice, the case in which copying by identity would give two owners
    // to one object.
    PacketBatch copy = PacketBatchCodec::Copy(std::vector<const CObject*>{ &a, &a });
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_NE(copy[0].get(), copy[1].get());
    EXPECT_EQ(static_cast<QuickSockMessage&>(*copy[1]).GetText(), QStringLiteral("a"));
}

TEST(PacketFormat, MutatedBatchesNeverCrashTheDecoder)
{
    // Every byte of real batches is changed in turn, and every prefix is tried: each input must decode to a
    // complete batch, a request for more bytes, or a refusal, and nothing read may leak or be owned twice.
    ZKMeasurementResult result(filledRequest());
    result.m_pointName = QStringLiteral("p");
    QuickHeader header(SockAddress(QStringLiteral("h"), 1));
    KVIPUserName name(QStringLiteral("KV"));
    // Repeating an element puts a back reference in both inputs, so the changed bytes also reach
    // the tags that lead to copying. The second input adds nested values, a transform and an array
    // size.
    const QByteArray inputs[] = { PacketBatchCodec::Encode({ &header, &name, &name }),
                                  PacketBatchCodec::Encode({ &result, &result }) };
    // The values lie at the edges of a byte's range. Among them, 80 sets the high bit that marks a
    // class reference, and ff and fe occur in new class tags and text prefixes.
    const char replacements[] = { '\x00', '\x01', '\x7f', '\x80', '\xfe', '\xff' };
    for (const QByteArray& input : inputs) {
        for (qsizetype i = 0; i < input.size(); ++i) {
            for (char r : replacements) {
                // Starting from the original each time keeps the input to one changed byte, so
                // damage from earlier rounds does not build up.
                QByteArray bytes = input;
                bytes[i] = r;
                PacketBatch batch;
                qint64 consumed = 0;
                QString error;
                const auto outcome = PacketBatchCodec::Decode(bytes, {}, batch, consumed, error);
                // A changed byte may still leave a valid batch, for instance when it falls inside
                // a coordinate, so no particular outcome is required. A complete batch must just
                // not claim more bytes than it was given.
                if (outcome == PacketBatchCodec::Result::Complete) {
                    EXPECT_LE(consumed, bytes.size());
                }
            }
            PacketBatch batch;
            qint64 consumed = 0;
            QString error;
            // The index stays below the full size, so these are the proper prefixes, starting with
            // empty input. The leading count promises elements that have not all arrived, and
            // reporting a complete batch would lose the rest.
            EXPECT_NE(PacketBatchCodec::Decode(input.left(i), {}, batch, consumed, error),
                      PacketBatchCodec::Result::Complete)
                << "prefix of " << i << " bytes";
        }
    }
}

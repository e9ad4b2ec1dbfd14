// The measurement-process messages: stored forms against bytes worked out by hand and the older versions.
#include "MeasurementTestBytes.h"
#include "StoredFormTable.h"

#include "qorcore/link/messages/KVIPCribSheet.h"
#include "qorcore/link/messages/KVIPMeasureCommands.h"

#include <gtest/gtest.h>
#include <memory>

using namespace linktest;
using namespace meastest;
using TestBytes::ExpectStoredForms;
using TestBytes::LoadObject;

namespace {

// The unit vectors along the three axes, each as three eight-byte doubles, lowest byte first.
// Their 1.0 sits in a different place in each, so swapped vectors or components change the bytes.
const char* kX = "000000000000f03f 0000000000000000 0000000000000000";
const char* kY = "0000000000000000 000000000000f03f 0000000000000000";
const char* kZ = "0000000000000000 0000000000000000 000000000000f03f";

QString s(const char* text)
{
    return QString::fromLatin1(text);
}

QByteArray texts(std::initializer_list<const char*> values)
{
    QByteArray out;
    // Each text brings its own length, so the results can be joined without separators. The list
    // must follow the stored order of the fields.
    for (const char* v : values)
        out += ustr(s(v));
    return out;
}

} // namespace

// Most rows give the fields different values, so that two fields exchanged in the stored order
// can't go unnoticed. The rows built from defaults pin the initial values instead, and these
// matter when an older version leaves fields out.
TEST(MeasurementProcessMessages, StoredFormsAndRoundTrips)
{
    ExpectStoredForms({
        { "group target",
          [] {
              auto m = std::make_unique<KVIPGroupTarget>();
              m->m_groupName = s("g");
              m->m_targetName = s("t");
              m->m_collectionName = s("c");
              return m;
          },
          hex("01") + texts({ "g", "t", "c" }) },
        { "measurement mode",
          [] {
              auto m = std::make_unique<KVIPSetMeasMode>();
              m->m_modeName = s("m");
              m->m_result = 5;
              m->m_message = s("ok");
              return m;
          },
          hex("00") + ustr(s("m")) + hex("05000000") + ustr(s("ok")) },
        { "crib sheet",
          [] {
              auto m = std::make_unique<KVIPCribSheet>();
              m->m_value = 2;
              // Unset ids are -1, which is why the row with the defaults has ffffffff twice after
              // m_value.
              m->m_firstId = 10;
              m->m_secondId = 11;
              m->m_target.m_groupName = s("g");
              // The mode is stored with its own version byte 00 and all three of its fields, so
              // m_result and m_message appear as zero and an empty text although they are not set
              // here.
              m->m_measMode.m_modeName = s("m");
              m->m_strings.Add(s("x"));
              // The default is 1, so 0 is the value that shows the field being written.
              m->m_lastValue = 0;
              // The row with the defaults ends in 0000000000002e40, which is 15.0; 0.5 replaces it
              // here.
              m->m_double = 0.5;
              return m;
          },
          hex("01 02000000 0a000000 0b000000") + hex("01") + ustr(s("g")) + emptyText() + emptyText() + hex("00")
              + ustr(s("m")) + hex("00000000") + emptyText() + hex("0100") + ustr(s("x"))
              + hex("00000000 000000000000e03f") },
        { "crib sheet at its defaults", [] { return std::make_unique<KVIPCribSheet>(); },
          hex("01 00000000 ffffffff ffffffff 01 fffeff00 fffeff00 fffeff00 00 fffeff00 00000000 fffeff00 0000 "
              "01000000 0000000000002e40") },
        { "measurement done",
          [] {
              auto m = std::make_unique<KVIPOnMeasDone>();
              m->m_firstId = 10;
              // The status is stored between the two ids. The numbers have the same width, so a
              // changed order would still load, but into the wrong fields.
              m->m_status = 3;
              m->m_secondId = 11;
              return m;
          },
          hex("00 0a000000 03000000 0b000000") },
        { "measure request",
          [] {
              // The flag takes one byte, in contrast to the four-byte flag of the
              // context-sensitive measurement.
              auto m = std::make_unique<KVIPMeasRequest>();
              m->m_flag = 1;
              m->m_text = s("r");
              return m;
          },
          hex("00 01") + ustr(s("r")) },
        { "single point here, laid out as a group target",
          [] {
              auto m = std::make_unique<KVIPMeasureSinglePointHere>();
              // The message writes no version byte of its own: the leading 01 is that of the
              // target, and the bytes equal those of a plain group target. Adding a version in
              // front would break this layout.
              m->m_target.m_groupName = s("g");
              m->m_target.m_targetName = s("t");
              m->m_target.m_collectionName = s("c");
              return m;
          },
          hex("01") + texts({ "g", "t", "c" }) },
        { "specified geometry",
          [] {
              auto m = std::make_unique<KVIPMeasureSpecifiedGeometry>();
              m->m_text1 = s("a");
              m->m_text2 = s("b");
              m->m_text3 = s("c");
              return m;
          },
          hex("00") + texts({ "a", "b", "c" }) },
        { "edge",
          [] {
              auto m = std::make_unique<KVIPMeasureEdge>();
              m->m_text1 = s("a");
              // The second and third texts are left empty, and each still takes its four bytes, so
              // the position of the fourth text is fixed.
              m->m_text4 = s("d");
              m->m_vector1 = Vector(1.0, 0.0, 0.0);
              m->m_vector2 = Vector(0.0, 1.0, 0.0);
              return m;
          },
          hex("01") + ustr(s("a")) + emptyText() + emptyText() + ustr(s("d")) + hex(kX) + hex(kY) },
        { "tracked tape: the later vectors before the lasting two",
          [] {
              auto m = std::make_unique<KVIPMeasureTrackTape>();
              m->m_text1 = s("a");
              m->m_text2 = s("b");
              m->m_text3 = s("c");
              m->m_text4 = s("d");
              m->m_vector1 = Vector(1.0, 0.0, 0.0);
              m->m_vector2 = Vector(0.0, 1.0, 0.0);
              // The fourth vector stays at zero. The stored order is 1, 2, 3, 4, but 1 and 2 are
              // the ones missing from version 1, so the third and fourth are the pair that both
              // versions have.
              m->m_vector3 = Vector(0.0, 0.0, 1.0);
              return m;
          },
          hex("02") + texts({ "a", "b", "c", "d" }) + hex(kX) + hex(kY) + hex(kZ) + zeroVector() },
        { "distance measure",
          [] {
              auto m = std::make_unique<KVIPDMSMeasure>();
              m->m_value = 4;
              m->m_vector = Vector(0, 0, 1);
              return m;
          },
          hex("00 04000000") + hex(kZ) },
        { "measure button at its default", [] { return std::make_unique<KVIPHitMeasureButton>(); },
          hex("00 01000000") },
        { "remove measurement",
          [] {
              auto m = std::make_unique<KVIPRemoveMeasurement>();
              m->m_flag = true;
              return m;
          },
          hex("01 01") },
        { "context-sensitive measurement",
          [] {
              auto m = std::make_unique<KVIPContextSensitiveMeasurement>();
              m->m_notify = 1;
              m->m_lastGeometryRequest = 1;
              m->m_text1 = s("a");
              m->m_text2 = s("b");
              // This number is the last field and takes four bytes. Version 0 ends before it.
              m->m_flag = 9;
              return m;
          },
          hex("01 01000000 01000000") + texts({ "a", "b" }) + hex("09000000") },
        { "targeting status",
          [] {
              auto m = std::make_unique<KVIPTargetingStatus>();
              m->m_flag = true;
              m->m_text = s("t");
              m->m_value1 = 2;
              // The flag is a single byte, while the two numbers after the text take four each,
              // with -1 stored as ffffffff.
              m->m_value2 = -1;
              return m;
          },
          hex("00 01") + ustr(s("t")) + hex("02000000 ffffffff") },
        { "beam recovery",
          [] {
              auto m = std::make_unique<KVIPBeamRecovery>();
              m->m_value = 6;
              m->m_vectors[0] = Vector(1.0, 0.0, 0.0);
              // Setting the first and the last of the six vectors shows that the array is written
              // in full and in index order, with four zero vectors between them. No count is
              // stored.
              m->m_vectors[5] = Vector(0.0, 0.0, 1.0);
              return m;
          },
          hex("00 06000000") + hex(kX) + zeroVector() + zeroVector() + zeroVector() + zeroVector() + hex(kZ) },
        { "azimuth offset",
          [] {
              auto m = std::make_unique<KVIPOffsetAzimuthMeasurements>();
              // -1.0 sets the sign bit, which is in the last stored byte: bf where 1.0 would have
              // 3f.
              m->m_azimuthOffset = -1.0;
              return m;
          },
          hex("00 000000000000f0bf") },
        { "servo view at its defaults", [] { return std::make_unique<KVIPServoView>(); },
          hex("00 00000000 fffeff00 000000000000d03f 01 0000000000002840") + zeroVector() },
        { "scan perimeter",
          [] {
              auto m = std::make_unique<KVIPScanPerimeter>();
              m->m_value1 = 1;
              m->m_value2 = 2;
              m->m_value3 = 3;
              m->m_value4 = 4;
              m->m_text1 = s("a");
              m->m_text2 = s("b");
              m->m_text3 = s("c");
              m->m_value5 = 5;
              m->m_text4 = s("d");
              // The list has a 00 byte of its own before the 16-bit count, and its vectors are
              // stored as objects, so the first one carries the class definition. A Vector held as
              // a plain member, as in the rows above, has neither.
              m->m_perimeter.Add(Vector(1.0, 0.0, 0.0));
              return m;
          },
          hex("03 01000000 02000000 03000000 04000000") + texts({ "a", "b", "c" }) + hex("05000000") + ustr(s("d"))
              + hex("00 0100") + newClass("Vector") + hex(kX) },
    });
}

TEST(MeasurementProcessMessages, OlderVersionsKeepLaterFieldsAtTheirDefaults)
{
    // Every item of a crib sheet is read whatever its version.
    KVIPCribSheet sheet;
    // The nested target is at version 0 as well and has two texts, so its collection name stays
    // empty. The sheet itself leaves nothing out: m_lastValue is 2 and m_double 0.5, neither being
    // the default of 1 or 15.0, which shows that both are read.
    ASSERT_TRUE(LoadObject(hex("00 07000000 0a000000 0b000000 00") + texts({ "g", "t" })
                               + hex("00 fffeff00 00000000 fffeff00 0000 02000000 000000000000e03f"),
                           sheet));
    EXPECT_EQ(sheet.m_value, 7);
    EXPECT_EQ(sheet.m_firstId, 10);
    EXPECT_EQ(sheet.m_secondId, 11);
    EXPECT_EQ(sheet.m_target.m_targetName, s("t"));
    EXPECT_TRUE(sheet.m_target.m_collectionName.isEmpty());
    EXPECT_EQ(sheet.m_lastValue, 2);
    EXPECT_EQ(sheet.m_double, 0.5);

    KVIPMeasureTrackTape tape;
    // Version 1 stores two vectors, and they belong in m_vector3 and m_vector4, not in the first
    // two. Reading them in member order would put X and Y into m_vector1 and m_vector2, which must
    // stay zero.
    ASSERT_TRUE(LoadObject(hex("01") + texts({ "a", "b", "c", "d" }) + hex(kX) + hex(kY), tape));
    EXPECT_EQ(tape.m_text4, s("d"));
    EXPECT_EQ(tape.m_vector1, Vector());
    EXPECT_EQ(tape.m_vector2, Vector());
    EXPECT_EQ(tape.m_vector3, Vector(1.0, 0.0, 0.0));
    EXPECT_EQ(tape.m_vector4, Vector(0.0, 1.0, 0.0));

    KVIPScanPerimeter perimeter;
    // After the three texts comes the list at once: its own 00 byte and a count of 0. m_value5 and
    // the fourth text are not stored at version 1 and keep 1 and empty.
    ASSERT_TRUE(LoadObject(hex("01 01000000 02000000 03000000 04000000") + texts({ "a", "b", "c" }) + hex("00 0000"),
                           perimeter));
    EXPECT_EQ(perimeter.m_text3, s("c"));
    EXPECT_EQ(perimeter.m_value5, 1);
    EXPECT_TRUE(perimeter.m_text4.isEmpty());

    KVIPRemoveMeasurement remove;
    // The flag is set before loading because version 0 consists of the version byte alone. It must
    // still be true afterwards, so loading leaves a field it doesn't find as it was and does not
    // reset it.
    remove.m_flag = true;
    ASSERT_TRUE(LoadObject(hex("00"), remove));
    EXPECT_TRUE(remove.m_flag);

    KVIPContextSensitiveMeasurement context;
    // Version 0 ends after the two texts. m_notify is read as 1, while m_flag stays at 0.
    ASSERT_TRUE(LoadObject(hex("00 01000000 00000000") + texts({ "a", "b" }), context));
    EXPECT_EQ(context.m_notify, 1);
    EXPECT_EQ(context.m_flag, 0);
}

TEST(MeasurementProcessMessages, DamagedInputIsRefused)
{
    KVIPScanPerimeter perimeter;
    // The count ff7f is 0x7FFF, or 32767 vectors, but the bytes hold a single one. Everything
    // before the list is valid, so the refusal has to come from the list.
    EXPECT_TRUE(refused(hex("03 01000000 02000000 03000000 04000000") + texts({ "a", "b", "c" }) + hex("05000000")
                            + ustr(s("d")) + hex("00 ff7f") + newClass("Vector") + hex(kX),
                        perimeter));
    KVIPCribSheet sheet;
    // The target inside the sheet claims version 1, which needs three texts, and the bytes end
    // after two. With a target version of 0 the same two texts would be complete, as in the older
    // crib sheet above.
    EXPECT_TRUE(refused(hex("01 00000000 ffffffff ffffffff 01") + texts({ "g", "t" }), sheet));
}

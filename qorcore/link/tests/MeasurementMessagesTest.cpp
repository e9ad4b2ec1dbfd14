// Measurements, the messages that wrap them, updates, weather and the two group messages: stored forms against
// bytes worked out by hand, the older versions, deep copies and damaged input.
#include "MeasurementTestBytes.h"
#include "StoredFormTable.h"

#include "qorcore/link/messages/KVIPMeasGroup.h"
#include "qorcore/link/messages/KVIPMeasurement.h"

#include <gtest/gtest.h>
#include <memory>

using namespace linktest;
using namespace meastest;
using TestBytes::ExpectStoredForms;
using TestBytes::LoadObject;
using TestBytes::StoreObject;

namespace {

// Eight zero bytes stand for a 64-bit number at 0, as used for m_value1 and m_value2.
const char* kZero8 = "0000000000000000";

std::unique_ptr<KVIPMeasDataXYZ> point123()
{
    auto p = std::make_unique<KVIPMeasDataXYZ>();
    // The default stamp is the current time and would make the bytes differ from run to run.
    p->m_timeStamp = stamp();
    p->m_point = Vector(1.0, 2.0, 3.0);
    return p;
}
QByteArray point123Bytes()
{
    // The class tag is left out because it depends on the position in the list: the first element
    // of a class needs newClass, a later one the short reference 0180.
    return baseBytes() + hex("00") + vector123();
}

// A measurement with every field filled and one point.
void fill(KVIPMeasurement& m)
{
    m.m_value1 = 1;
    m.m_text1 = QStringLiteral("a");
    m.m_text2 = QStringLiteral("b");
    m.m_value2 = -1;
    m.m_text3 = QStringLiteral("c");
    // The default is 1, so 2 shows that the field is really stored and read back.
    m.m_int = 2;
    m.m_weather = weather();
    m.m_measData.Add(point123());
    m.m_strings.Add(QStringLiteral("s"));
}
QByteArray filledBytes()
{
    // Version 3 is laid out as m_value1, two texts, m_value2, the third text, m_int, the weather,
    // the measured values and the list of texts. The numbers called value take eight bytes, so -1
    // becomes sixteen f digits, while m_int takes four. Both lists start with a 16-bit count.
    return hex("03 0100000000000000") + ustr(QStringLiteral("a")) + ustr(QStringLiteral("b")) + hex("ffffffffffffffff")
           + ustr(QStringLiteral("c")) + hex("02000000") + weatherBytes() + hex("0100") + newClass("KVIPMeasDataXYZ")
           + point123Bytes() + hex("0100") + ustr(QStringLiteral("s"));
}
// A measurement at its defaults but for the fixture's weather.
QByteArray emptyBytes()
{
    // An empty text takes the four bytes fffeff00. m_int appears as 01000000 because its default
    // is 1, and the closing 0000 0000 are the counts of the two empty lists.
    return hex("03") + hex(kZero8) + hex("fffeff00 fffeff00") + hex(kZero8) + hex("fffeff00 01000000") + weatherBytes()
           + hex("0000 0000");
}

std::unique_ptr<KVIPMeasGroupPt> groupPoint(const QString& name)
{
    auto p = std::make_unique<KVIPMeasGroupPt>();
    p->m_text1 = name;
    return p;
}

} // namespace

// Nested messages keep their own version bytes, so a wrapper's bytes are its own version followed
// by a complete measurement starting with 03. A new measurement version therefore changes the
// expected bytes of the wrappers too.
TEST(MeasurementMessages, StoredFormsAndRoundTrips)
{
    ExpectStoredForms({
        { "measurement",
          [] {
              auto m = std::make_unique<KVIPMeasurement>();
              fill(*m);
              return m;
          },
          filledBytes() },
        { "auxiliary-data measurement: the measurement, then its own version",
          [] {
              auto m = std::make_unique<KVIPAuxDataWhammy>();
              // emptyBytes() contains the fixture's weather, so the message needs the same one to
              // match.
              m->m_weather = weather();
              return m;
          },
          emptyBytes() + hex("00") },
        { "measure there",
          [] {
              auto m = std::make_unique<KVIPMeasureSinglePointThere>();
              fill(m->m_measurement);
              return m;
          },
          hex("00") + filledBytes() },
        { "capture another instrument's measurements",
          [] {
              auto m = std::make_unique<KVIPCaptureAnotherInstsMeasurements>();
              m->m_name = QStringLiteral("c");
              m->m_value1 = 1;
              m->m_value2 = 2;
              m->m_value3 = 3;
              // The measurement comes last, after the name and three four-byte numbers, and keeps
              // its version byte although it is a member and not a list element.
              m->m_measurement.m_weather = weather();
              return m;
          },
          hex("00") + ustr(QStringLiteral("c")) + hex("01000000 02000000 03000000") + emptyBytes() },
        { "update",
          [] {
              auto m = std::make_unique<KVIPUpdate>();
              m->m_value1 = 5;
              m->m_value2 = 6;
              m->m_weather = weather();
              m->m_strings.Add(QStringLiteral("u"));
              auto t = std::make_unique<KVIPTemperature>();
              t->m_timeStamp = stamp();
              // The update stores its texts before the measured values, the reverse of the order
              // in a measurement. The temperature is left at its default of 68.0, which is
              // 0x4051000000000000 and gives the closing 0000000000005140.
              m->m_measData.Add(std::move(t));
              return m;
          },
          hex("01 0500000000000000 0600000000000000") + weatherBytes() + hex("0100") + ustr(QStringLiteral("u"))
              + hex("0100") + newClass("KVIPTemperature") + baseBytes() + hex("00 0000000000005140") },
        { "weather",
          [] {
              auto m = std::make_unique<KVIPWeatherWrap>();
              m->m_weather = weather();
              m->m_value1 = 3;
              m->m_value2 = 4;
              return m;
          },
          hex("00") + weatherBytes() + hex("03000000 04000000") },
        { "group of two points: the second names the class by reference",
          [] {
              auto m = std::make_unique<KVIPMeasGroup>();
              m->m_text1 = QStringLiteral("g");
              m->m_text2 = QStringLiteral("h");
              m->m_int = 7;
              // This number takes eight bytes, whereas m_int before it takes four.
              m->m_value = 8;
              m->m_double = 0.5;
              auto p = groupPoint(QStringLiteral("p"));
              p->m_text2 = QStringLiteral("q");
              p->m_text3 = QStringLiteral("r");
              p->m_nominal = Vector(1.0, 2.0, 3.0);
              m->m_points.Add(std::move(p));
              // The class was already defined by the first point, so this one starts with the tag
              // 0180, that is 0x8001: the high bit marks a class and 1 is its number. What follows
              // is a default point: version 1, three empty texts and a zero vector.
              m->m_points.Add(std::make_unique<KVIPMeasGroupPt>());
              return m;
          },
          hex("03") + ustr(QStringLiteral("g")) + ustr(QStringLiteral("h")) + hex("07000000 0800000000000000")
              + hex("000000000000e03f 0200") + newClass("KVIPMeasGroupPt") + hex("01") + ustr(QStringLiteral("p"))
              + ustr(QStringLiteral("q")) + ustr(QStringLiteral("r")) + vector123() + hex("0180")
              + hex("01 fffeff00 fffeff00 fffeff00") + zeroVector() },
        { "batch of vectors",
          [] {
              auto m = std::make_unique<KVIPMeasBatchVectors>();
              auto item = std::make_unique<KVIPMeasBatchVectorsItem>();
              item->m_text1 = QStringLiteral("x");
              item->m_text2 = QStringLiteral("y");
              item->m_text3 = QStringLiteral("z");
              // The three doubles after this point in the expected bytes, 0, 0 and 1, come from a
              // field that the builder leaves at its default.
              item->m_point = Vector(1.0, 2.0, 3.0);
              m->m_items.Add(std::move(item));
              return m;
          },
          hex("00 0100") + newClass("KVIPMeasBatchVectorsItem") + hex("00") + ustr(QStringLiteral("x"))
              + ustr(QStringLiteral("y")) + ustr(QStringLiteral("z")) + vector123()
              + hex("0000000000000000 0000000000000000 000000000000f03f") },
    });
}

TEST(MeasurementMessages, OlderVersionsKeepLaterFieldsAtTheirDefaults)
{
    KVIPMeasurement v0;
    // Version 0 goes from the two texts straight to the weather. m_value2, the third text and
    // m_int are not in the bytes and keep 0, empty and 1. m_value1 is 9 here, a value no default
    // would give.
    ASSERT_TRUE(LoadObject(hex("00 0900000000000000") + ustr(QStringLiteral("a")) + ustr(QStringLiteral("b"))
                               + weatherBytes() + hex("0100") + newClass("KVIPMeasDataXYZ") + point123Bytes()
                               + hex("0100") + ustr(QStringLiteral("s")),
                           v0));
    EXPECT_EQ(v0.m_value1, 9);
    EXPECT_EQ(v0.m_value2, 0);
    EXPECT_TRUE(v0.m_text3.isEmpty());
    EXPECT_EQ(v0.m_int, 1);
    EXPECT_TRUE(v0.m_weather.ValidTemperature());
    // The size is asserted and not just expected, because the next check indexes the first
    // element.
    ASSERT_EQ(v0.m_measData.GetSize(), 1u);
    EXPECT_TRUE(v0.m_measData[0].IsKindOf(RUNTIME_CLASS(KVIPMeasDataXYZ)));
    EXPECT_EQ(v0.m_strings.GetSize(), 1);

    KVIPUpdate update;
    // After the two eight-byte numbers comes just one empty list. The weather and the texts are
    // not part of version 0, so no weather value is valid and the list of texts is empty.
    ASSERT_TRUE(LoadObject(hex("00 0100000000000000 0200000000000000 0000"), update));
    EXPECT_EQ(update.m_value2, 2);
    EXPECT_FALSE(update.m_weather.AnyValid());
    EXPECT_TRUE(update.m_strings.IsEmpty());

    KVIPMeasGroup group;
    // The group and its point are both at version 0. The group lacks its three numbers, so m_int
    // stays at 0 and m_double at 12.0. The point has two texts instead of three, followed by its
    // vector.
    ASSERT_TRUE(LoadObject(hex("00 fffeff00 fffeff00 0100") + newClass("KVIPMeasGroupPt") + hex("00 fffeff00 fffeff00")
                               + zeroVector(),
                           group));
    EXPECT_EQ(group.m_int, 0);
    EXPECT_EQ(group.m_double, 12.0);
    ASSERT_EQ(group.m_points.GetSize(), 1u);
    EXPECT_TRUE(group.m_points[0].m_text3.isEmpty());
}

TEST(MeasurementMessages, CopiesAreDeepAndOutliveTheirSource)
{
    // The source lives on the heap so that it can be destroyed before the copies are examined. A
    // copy that still shared any element with it would then refer to freed memory.
    auto source = std::make_unique<KVIPMeasurement>();
    fill(*source);
    auto aux = std::make_unique<KVIPMeasDataAux>();
    aux->m_timeStamp = stamp();
    // This puts an owned item inside an owned value, so a copy has to reach two levels down.
    aux->m_items.Add(std::make_unique<AuxiliaryDataItem>());
    source->m_measData.Add(std::move(aux));
    // The bytes are taken now because the source no longer exists when the copies are compared.
    const QByteArray sourceBytes = StoreObject(*source);

    KVIPMeasurement assigned;
    // The target starts with a value of its own. Assignment has to replace it: if the new values
    // were appended, the list count and the bytes would differ.
    assigned.m_measData.Add(point123());
    assigned = *source;
    KVIPAuxDataWhammy whammy;
    // Assigning through a base reference copies the measurement part into the derived message. Its
    // stored form is then the source's bytes plus the derived level's own version byte, 00.
    static_cast<KVIPMeasurement&>(whammy) = *source;
    source.reset();
    EXPECT_EQ(StoreObject(assigned).toHex(), sourceBytes.toHex());
    EXPECT_EQ(StoreObject(whammy).toHex(), (sourceBytes + hex("00")).toHex());

    KVIPMeasBatchVectors batch;
    batch.m_items.Add(std::make_unique<KVIPMeasBatchVectorsItem>());
    batch.m_items[0].m_text1 = QStringLiteral("v");
    const KVIPMeasBatchVectors batchCopy(batch);
    ASSERT_EQ(batchCopy.m_items.GetSize(), 1u);
    // Equal text alone would also be true of a shared item, so the addresses are compared as well.
    EXPECT_NE(&batchCopy.m_items[0], &batch.m_items[0]);
    EXPECT_EQ(batchCopy.m_items[0].m_text1, QStringLiteral("v"));
}

TEST(MeasurementMessages, GroupAssignmentReplacesThePointsWithCopies)
{
    KVIPMeasGroup source;
    source.m_text1 = QStringLiteral("g");
    source.m_double = 3.0;
    for (const char* name : { "a", "b", "c" })
        source.m_points.Add(groupPoint(QString::fromLatin1(name)));
    KVIPMeasGroup target;
    // Five old points against three new ones: an assignment that overwrote elements in place
    // without shortening the list would leave two behind, and one that appended would give eight.
    for (int i = 0; i < 5; ++i)
        target.m_points.Add(groupPoint(QStringLiteral("old")));

    target = source;
    EXPECT_EQ(target.m_text1, QStringLiteral("g"));
    EXPECT_EQ(target.m_double, 3.0);
    ASSERT_EQ(target.m_points.GetSize(), 3u);
    for (quint64 i = 0; i < 3; ++i) {
        EXPECT_NE(&target.m_points[i], &source.m_points[i]);
        EXPECT_EQ(target.m_points[i].m_text1, source.m_points[i].m_text1);
    }
    // Clearing the target also checks ownership from the other side, as the source must keep its
    // three points.
    target.ClearPoints();
    EXPECT_EQ(target.m_points.GetSize(), 0u);
    EXPECT_EQ(source.m_points.GetSize(), 3u);
}

TEST(MeasurementMessages, DamagedInputIsRefused)
{
    // This is emptyBytes() without the two list counts, so the cases can supply the lists
    // themselves.
    const QByteArray head =
        hex("03") + hex(kZero8) + hex("fffeff00 fffeff00") + hex(kZero8) + hex("fffeff00 01000000") + weatherBytes();
    struct Case
    {
        const char* what;
        QByteArray bytes;
    };
    // Object tags decide several cases. 0000 is a null object, 0200 after the first value refers
    // back to that same object, and 0180 starts a new object of the class already defined. Vector
    // is a class that can be stored in a list, as a scan perimeter does, but it is not measurement
    // data. In the last case the 0000 is a valid empty value list, and the count for the texts is
    // what is absent.
    const Case cases[] = {
        { "a value count beyond the bytes", head + hex("ffff") + newClass("KVIPMeasDataXYZ") + point123Bytes() },
        { "a value that is no measurement data", head + hex("0100") + newClass("Vector") + vector123() },
        { "a null value", head + hex("0100 0000") },
        { "the same value twice", head + hex("0200") + newClass("KVIPMeasDataXYZ") + point123Bytes() + hex("0200") },
        { "cut inside the second value",
          head + hex("0200") + newClass("KVIPMeasDataXYZ") + point123Bytes() + hex("0180") + baseBytes() },
        { "cut before the list of texts", head + hex("0000") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new target for each case keeps anything read before one refusal from affecting the
        // next.
        KVIPMeasurement m;
        EXPECT_TRUE(refused(c.bytes, m));
    }
}

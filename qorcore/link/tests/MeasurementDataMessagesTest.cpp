// The measurement-data family: stored forms against bytes worked out by hand, the older versions, time stamps,
// Scale through the family's virtual slot, copies that keep each kind's fields, and damaged input.
#include "MeasurementTestBytes.h"
#include "StoredFormTable.h"

#include "qorcore/link/messages/KVIPMeasData.h"

#include <gtest/gtest.h>
#include <memory>

using namespace linktest;
using namespace meastest;
using TestBytes::ExpectStoredForms;
using TestBytes::LoadObject;
using TestBytes::StoreObject;

namespace {

// Doubles are given as the hex of their eight IEEE 754 bytes, lowest byte first. 1.0 is
// 0x3FF0000000000000, so its text ends in f03f. -1.0 differs from it only in the sign bit, which
// turns the last byte from 3f into bf.
const char* kD0 = "0000000000000000";
const char* kD1 = "000000000000f03f";
const char* kD2 = "0000000000000040";
const char* kD4 = "0000000000001040";
const char* kHalf = "000000000000e03f";
const char* kMinus1 = "000000000000f0bf";
// A new value of the family carrying the fixture's time stamp.
template <class T>
std::unique_ptr<T> stamped()
{
    auto m = std::make_unique<T>();
    // A new value starts with the current time, so the stamp has to be replaced before its stored
    // bytes can be compared with a fixed expectation.
    m->m_timeStamp = stamp();
    return m;
}

// A joint-offset item at its defaults (no transform), as it stands inside a list.
QByteArray defaultJointItem()
{
    // The levels follow one another from base to most derived, with a version byte of their own
    // after the base. The point level is 00 and three zeros. The next is 00 and an empty GenVec,
    // itself a 00 byte and a four-byte count of 0. The last is 00, a four-byte "holds a transform"
    // number of 0, and the transform, which is written even when it is not held. Callers put the
    // class tag in front.
    return baseBytes() + hex("00") + zeroVector() + hex("00 00 00000000") + hex("00 00000000") + identity();
}

} // namespace

// Each row gives a label, a function that builds the message and the bytes expected for it. A
// change to a field's width, order or default shows up here as different bytes, and such a change
// would also stop existing stored data from being read.
TEST(MeasurementDataMessages, StoredFormsAndRoundTrips)
{
    ExpectStoredForms({
        { "base with a probing direction",
          [] {
              auto m = stamped<KVIPMeasData>();
              // This departs from the default of 1, so the single byte after the time stamp
              // becomes 00 and shows that the field itself is written.
              m->m_flag = 0;
              m->m_probingDirection.SetProbingDirection(Vector(0.0, 0.0, 1.0));
              return m;
          },
          hex("02") + stampBytes() + hex("00 00 01") + hex(kD0) + hex(kD0) + hex(kD1) },
        { "point",
          [] {
              auto m = stamped<KVIPMeasDataXYZ>();
              m->m_point = Vector(1.0, 2.0, 3.0);
              return m;
          },
          baseBytes() + hex("00") + vector123() },
        { "point with uncertainty",
          [] {
              auto m = stamped<KVIPMeasDataUncertXYZ>();
              m->m_point = Vector(1.0, 2.0, 3.0);
              m->m_values.Add(7);
              // A value with two different bytes pins the byte order: 0x0102 is stored as 02 01.
              // The whole list reads 0200 for the count of two, then 0700 and 0201, so both the
              // count and the values are 16-bit words.
              m->m_values.Add(0x0102);
              m->m_uncertainty = Vector(0.5, 0.5, 0.5);
              return m;
          },
          baseBytes() + hex("00") + vector123() + hex("01 0200 0700 0201") + hex(kHalf) + hex(kHalf) + hex(kHalf) },
        { "machine point",
          [] {
              auto m = stamped<KVIPMeasDataCMM>();
              m->m_point = Vector(1.0, 2.0, 3.0);
              // One element gives a four-byte count of 01000000 followed by a single double. An
              // empty GenVec ends after the count.
              m->m_additional = GenVec(1, 1);
              m->m_additional[0] = 4.0;
              return m;
          },
          baseBytes() + hex("00") + vector123() + hex("00") + hex("00 01000000") + hex(kD4) },
        { "joint-offset item holding a transform",
          [] {
              auto m = stamped<JointOffsetCalItem>();
              m->m_point = Vector(1.0, 2.0, 3.0);
              // Even an identity transform counts as held once it goes through SetTransform. The
              // stored number before it becomes 1, while the transform bytes are the same as those
              // of an item that holds none.
              m->SetTransform(Transform());
              return m;
          },
          baseBytes() + hex("00") + vector123() + hex("00 00 00000000") + hex("00 01000000") + identity() },
        { "theodolite readings",
          [] {
              auto m = stamped<KVIPMeasDataTheo>();
              m->m_reading1 = 0.5;
              m->m_reading2 = -1.0;
              m->m_value1 = 7;
              // Negative numbers are stored in two's complement, so -2 becomes feffffff.
              m->m_value2 = -2;
              return m;
          },
          baseBytes() + hex("01") + hex(kHalf) + hex(kMinus1) + hex("07000000 feffffff") },
        { "theodolite with distance",
          [] {
              auto m = stamped<KVIPMeasDataEDMTheo>();
              // The readings and the two integers stay at their defaults, so the expected bytes
              // also pin these: 0.0 for both readings and -1, stored as ffffffff, for both
              // integers. The distance comes after a version byte of its own.
              m->m_distance = 2.0;
              return m;
          },
          baseBytes() + hex("01") + hex(kD0) + hex(kD0) + hex("ffffffff ffffffff") + hex("00") + hex(kD2) },
        { "auxiliary data: the list follows the base at once",
          [] {
              auto m = stamped<KVIPMeasDataAux>();
              auto item = std::make_unique<AuxiliaryDataItem>();
              item->m_name = QStringLiteral("n");
              // Eight different bytes make the width and order visible: the highest byte, 01, is
              // stored last.
              item->m_value = 0x0102030405060708;
              item->m_text = QStringLiteral("t");
              item->m_strings.Add(QStringLiteral("s"));
              // Nothing in the expected bytes stands for this 9. If the field were ever written,
              // the row would no longer match.
              item->m_unstored = 9;
              m->m_items.Add(std::move(item));
              return m;
          },
          baseBytes() + hex("0100") + newClass("AuxiliaryDataItem") + ustr(QStringLiteral("n"))
              + hex("0807060504030201") + ustr(QStringLiteral("t")) + hex("0100") + ustr(QStringLiteral("s")) },
        { "temperature",
          [] {
              auto m = stamped<KVIPTemperature>();
              // 20.5 is 0x4034800000000000, which gives 0000000000803440 when stored lowest byte
              // first.
              m->m_temperature = 20.5;
              return m;
          },
          baseBytes() + hex("00 0000000000803440") },
        { "auxiliary item at its defaults, without a version byte",
          [] { return std::make_unique<AuxiliaryDataItem>(); }, hex("fffeff00 0000000000000000 fffeff00 0000") },
        { "joint-offset data",
          [] {
              auto m = std::make_unique<KVIPJointOffsetData>();
              m->m_name = QStringLiteral("J");
              // The container has no time stamp, but its item does, so the item must come from
              // stamped() to match defaultJointItem().
              m->m_items.Add(stamped<JointOffsetCalItem>());
              return m;
          },
          hex("01") + ustr(QStringLiteral("J")) + hex("0100") + newClass("JointOffsetCalItem") + defaultJointItem() },
    });
}

// Versions are kept per level and per nested object, so a current base can be followed by an older
// derived level. The inputs are written by hand because storing produces just the newest layout.
TEST(MeasurementDataMessages, OlderVersionsKeepLaterFieldsAtTheirDefaults)
{
    KVIPMeasData timeOnly;
    // Version 0 of the base ends right after the time stamp. The flag therefore stays at 1 and the
    // probing direction at None.
    ASSERT_TRUE(LoadObject(hex("00") + stampBytes(), timeOnly));
    EXPECT_EQ(timeOnly.m_timeStamp.GetTime(), stamp().GetTime());
    EXPECT_EQ(timeOnly.m_flag, 1);
    EXPECT_EQ(timeOnly.m_probingDirection.GetKind(), ProbingDirection::None);

    KVIPMeasData withFlag;
    // Version 1 adds the flag byte and stops before the probing direction. The byte is 0 because
    // the default of 1 would not show that it had been read.
    ASSERT_TRUE(LoadObject(hex("01") + stampBytes() + hex("00"), withFlag));
    EXPECT_EQ(withFlag.m_flag, 0);
    EXPECT_EQ(withFlag.m_probingDirection.GetKind(), ProbingDirection::None);

    KVIPMeasDataUncertXYZ noWords;
    // The base here has its current version, and the last version byte, 00, belongs to the
    // uncertainty level alone. At that version no word list is stored, so the three doubles follow
    // at once and become (0.5, 1.0, 2.0).
    ASSERT_TRUE(
        LoadObject(baseBytes() + hex("00") + vector123() + hex("00") + hex(kHalf) + hex(kD1) + hex(kD2), noWords));
    EXPECT_TRUE(noWords.m_values.IsEmpty());
    EXPECT_EQ(noWords.m_uncertainty, Vector(0.5, 1.0, 2.0));

    KVIPJointOffsetData listOnly;
    // Version 0 has no name: the list count 0100 comes directly after the version byte.
    ASSERT_TRUE(LoadObject(hex("00 0100") + newClass("JointOffsetCalItem") + defaultJointItem(), listOnly));
    EXPECT_TRUE(listOnly.m_name.isEmpty());
    EXPECT_EQ(listOnly.m_items.GetSize(), 1u);
}

TEST(MeasurementDataMessages, NewValuesAreStampedNowAndCopiesKeepTheSourceStamp)
{
    // Reading the clock on both sides of the construction keeps the check independent of when the
    // test runs. CTime counts whole seconds, so all three readings may be equal and the
    // comparisons have to include equality.
    const std::int64_t before = CTime::GetCurrentTime().GetTime();
    KVIPMeasDataXYZ fresh;
    const std::int64_t after = CTime::GetCurrentTime().GetTime();
    EXPECT_GE(fresh.m_timeStamp.GetTime(), before);
    EXPECT_LE(fresh.m_timeStamp.GetTime(), after);

    fresh.m_timeStamp = stamp();
    const KVIPMeasDataXYZ copied(fresh);
    // This object already carries its own construction time, which the assignment has to overwrite
    // with the source's stamp.
    KVIPMeasDataXYZ assigned;
    assigned = fresh;
    EXPECT_EQ(copied.m_timeStamp.GetTime(), stamp().GetTime());
    EXPECT_EQ(assigned.m_timeStamp.GetTime(), stamp().GetTime());
}

TEST(MeasurementDataMessages, ScaleConvertsPointsAndOnlyTransformsTheItemHolds)
{
    Transform shifted;
    shifted.SetTranslation(Vector(1.0, 1.0, 1.0));

    JointOffsetCalItem without;
    without.m_point = Vector(1.0, 2.0, 3.0);
    // Writing the member directly bypasses SetTransform, so the item has a shifted transform
    // without being marked as holding it. GetTransform then returns false and Scale leaves the
    // translation at (1, 1, 1).
    without.m_transform = shifted;
    // The call goes through a base reference to show that the derived Scale is reached. Without
    // virtual dispatch the point would not become (2, 4, 6).
    static_cast<KVIPMeasData&>(without).Scale(2.0);
    EXPECT_EQ(without.m_point, Vector(2.0, 4.0, 6.0));
    EXPECT_EQ(without.m_transform.GetTranslation(), Vector(1.0, 1.0, 1.0));
    Transform out;
    EXPECT_FALSE(without.GetTransform(out));

    KVIPJointOffsetData data;
    auto held = std::make_unique<JointOffsetCalItem>();
    held->m_point = Vector(1.0, 0.0, 0.0);
    held->SetTransform(shifted);
    data.m_items.Add(std::move(held));
    // The copy starts from the point already scaled to (2, 4, 6). Halving it through the container
    // gives (1, 2, 3), and its unheld transform keeps (1, 1, 1). The item before it holds its
    // transform, whose translation goes from 1 to 0.5 on each axis.
    data.m_items.Add(std::make_unique<JointOffsetCalItem>(without));
    data.Scale(0.5);
    EXPECT_EQ(data.m_items[0].m_point, Vector(0.5, 0.0, 0.0));
    ASSERT_TRUE(data.m_items[0].GetTransform(out));
    EXPECT_EQ(out.GetTranslation(), Vector(0.5, 0.5, 0.5));
    EXPECT_EQ(data.m_items[1].m_point, Vector(1.0, 2.0, 3.0));
    EXPECT_EQ(data.m_items[1].m_transform.GetTranslation(), Vector(1.0, 1.0, 1.0));

    // Kinds without a point have nothing to convert.
    KVIPTemperature temperature;
    // 68.0 is the default temperature, and a factor of 10 leaves it alone.
    static_cast<KVIPMeasData&>(temperature).Scale(10.0);
    EXPECT_EQ(temperature.m_temperature, 68.0);
}

TEST(MeasurementDataMessages, ClonesThroughTheBaseKeepEveryKindsFields)
{
    QorObArray<KVIPMeasData> source;
    auto uncert = stamped<KVIPMeasDataUncertXYZ>();
    uncert->m_point = Vector(1.0, 2.0, 3.0);
    uncert->m_values.Add(5);
    uncert->m_uncertainty = Vector(0.5, 0.5, 0.5);
    source.Add(std::move(uncert));
    auto joint = stamped<JointOffsetCalItem>();
    joint->m_additional = GenVec(2, 1);
    joint->SetTransform(Transform(0.1, 0.2, 0.3, 4.0, 5.0, 6.0));
    source.Add(std::move(joint));
    auto edm = stamped<KVIPMeasDataEDMTheo>();
    edm->m_reading1 = 1.25;
    edm->m_distance = 7.0;
    source.Add(std::move(edm));
    auto aux = stamped<KVIPMeasDataAux>();
    // The default is 1, so a clone that dropped the base level's fields would differ in its bytes.
    aux->m_flag = 0;
    auto item = std::make_unique<AuxiliaryDataItem>();
    item->m_name = QStringLiteral("a");
    item->m_unstored = 3;
    aux->m_items.Add(std::move(item));
    source.Add(std::move(aux));

    // Copying the array has to clone the elements by their actual class, although the array knows
    // them just as KVIPMeasData. The loop checks this in three ways: different addresses, the same
    // runtime class and the same stored bytes.
    auto copy = std::make_unique<QorObArray<KVIPMeasData>>(source);
    ASSERT_EQ(copy->GetSize(), source.GetSize());
    for (quint64 i = 0; i < source.GetSize(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(&copy->Get(i), &source.Get(i));
        EXPECT_EQ(copy->Get(i).GetRuntimeClass(), source.Get(i).GetRuntimeClass());
        EXPECT_EQ(StoreObject(copy->Get(i)).toHex(), StoreObject(source.Get(i)).toHex());
    }
    // The field that is never stored travels with a copy too.
    EXPECT_EQ(static_cast<KVIPMeasDataAux&>(copy->Get(3)).m_items[0].m_unstored, 3);

    // Assigning across kinds copies the levels the two share and keeps the rest.
    KVIPMeasDataCMM cmm;
    cmm.m_additional = GenVec(3, 1);
    KVIPMeasData& target = cmm;
    // The source is a KVIPMeasDataUncertXYZ and the target a KVIPMeasDataCMM. They share the
    // levels down to the point, so the point is copied, while the target's own three-element
    // GenVec stays as it was.
    target = source.Get(0);
    EXPECT_EQ(cmm.m_point, Vector(1.0, 2.0, 3.0));
    EXPECT_EQ(cmm.m_additional.GetSize(), 3);
}

TEST(MeasurementDataMessages, DamagedInputIsRefused)
{
    // The item includes its class definition. In the archive's numbering the class becomes 1 and
    // the object 2, so a later tag 0180 (0x8001) means "a new object of class 1" and a tag 0200
    // means "object 2 again".
    const QByteArray item = newClass("JointOffsetCalItem") + defaultJointItem();
    struct Case
    {
        const char* what;
        QByteArray bytes;
    };
    // The rows start with version 1 and an empty name, so reading gets as far as the list before
    // it meets the damage. In the row that repeats an element, the first 0200 is the count of two
    // and the last is the tag pointing back to the first object.
    const Case cases[] = {
        { "a list count beyond the bytes", hex("01 fffeff00 ffff") + item },
        { "an element of another class",
          hex("01 fffeff00 0100") + newClass("KVIPMeasDataXYZ") + baseBytes() + hex("00") + vector123() },
        { "the same element twice", hex("01 fffeff00 0200") + item + hex("0200") },
        { "cut inside the second element", hex("01 fffeff00 0200") + item + hex("0180") + baseBytes() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KVIPJointOffsetData data;
        EXPECT_TRUE(refused(c.bytes, data));
    }

    KVIPMeasDataAux aux;
    // The count announces three items, but the bytes end after the first item's empty name, before
    // its eight-byte number.
    EXPECT_TRUE(refused(baseBytes() + hex("0300") + newClass("AuxiliaryDataItem") + hex("fffeff00"), aux));
    KVIPMeasDataUncertXYZ uncert;
    // The count ff7f is 0x7FFF, or 32767 words, and no bytes follow it.
    EXPECT_TRUE(refused(baseBytes() + hex("00") + vector123() + hex("01 ff7f"), uncert));
}

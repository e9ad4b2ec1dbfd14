// Stored forms of the remote-control packets against bytes written out by hand, their version fall-backs, their
// assignments and their refusal of damaged input.
#include "LinkTestUtil.h"
#include "StoredFormTable.h"

#include "qorcore/link/messages/KVIRCActionArm.h"
#include "qorcore/link/messages/KVIRCActionProbing.h"
#include "qorcore/link/messages/KVIRCActionTheodolite.h"
#include "qorcore/link/messages/KVIRCActionTracker.h"
#include "qorcore/link/messages/KVIRCAttributesArm.h"
#include "qorcore/link/messages/KVIRCAttributesProbing.h"
#include "qorcore/link/messages/KVIRCAttributesTheodolite.h"
#include "qorcore/link/messages/KVIRCAttributesTracker.h"
#include "qorcore/link/messages/KVIRCBusy.h"
#include "qorcore/link/messages/KVIRCInitialization.h"
#include "qorcore/link/messages/KVIRCMeasure.h"
#include "qorcore/link/messages/KVIRCNaming.h"
#include "qorcore/link/messages/KVIRCStatusTheodolite.h"
#include "qorcore/link/messages/KVIRCStatusTracker.h"
#include "qorcore/link/messages/KVIRCVisibility.h"

#include <gtest/gtest.h>

using namespace linktest;
using TestBytes::ExpectStoredForms;
using TestBytes::LoadDamaged;
using TestBytes::LoadObject;

namespace {

// Builds the stored form of a string from a Latin-1 literal, so the rows below can splice text
// between runs of hex bytes. An empty string is the four bytes fffeff00, as kDefaultItem shows.
QByteArray str(const char* text)
{
    return ustr(QString::fromLatin1(text));
}

// An attribute item with every field set, and its stored form.
void FillItem(KVIRCAttributeItem& item, const char* name)
{
    // No field keeps the value that kDefaultItem expects of a fresh item, so a field lost in
    // storing or copying shows up. FilledItemBytes spells out these same values and has to change
    // with them.
    item.m_name = QString::fromLatin1(name);
    item.m_value = 1;
    item.m_value2 = 2;
    item.m_data1 = 3;
    // Minus one fills all eight bytes with ff, which shows that the field is stored at its full
    // 64-bit width.
    item.m_data2 = -1;
    item.m_flag1 = true;
    item.m_flag2 = true;
}

// Version byte 3, the name, two 32-bit values, two 64-bit values and two one-byte flags, numbers
// in little-endian order. Only the name varies; the rest mirrors FillItem.
QByteArray FilledItemBytes(const char* name)
{
    return hex("03") + str(name) + hex("01000000 02000000 0300000000000000 ffffffffffffffff 01 01");
}

// The same layout as FilledItemBytes with an empty name and zeros, 31 bytes in all. It serves both
// as the expected form of an untouched item and as a building block for damaged input.
const char* kDefaultItem = "03 fffeff00 00000000 00000000 0000000000000000 0000000000000000 00 00";

// The attributes level with both values set and empty lists, ahead of each device level.
void FillAttributesLevel(KVIRCAttributes& attributes)
{
    // The two values differ so that a swap would show. They appear as 01000000 02000000 in
    // kAttributesLevel, so the two must be edited together.
    attributes.m_firstListValue = 1;
    attributes.m_secondListValue = 2;
}

// One version byte for the packet level, one for the attributes level, the two values, then a
// 16-bit zero count for each list. The version byte of the device level comes next and is added by
// each user.
const char* kAttributesLevel = "00  00 01000000 02000000 0000 0000";

// A tracker status with every value set; the weather station read 68 F at the epoch.
std::unique_ptr<KVIRCStatusTracker> FilledTrackerStatus()
{
    auto s = std::make_unique<KVIRCStatusTracker>();
    s->m_statusText = QStringLiteral("ok");
    s->m_state = 1;
    s->m_stateText = QStringLiteral("x");
    // 68.0f is 0x42880000, which gives the little-endian bytes 00008842 in kWeather68F.
    s->m_weather.SetTemperature(68.0f);
    // A fixed time keeps the expected bytes independent of the clock.
    s->m_weather.SetTimeStamp(CTime(0));
    s->m_value1 = 1;
    s->m_value2 = 2;
    s->m_code = 3;
    s->m_codeText = QStringLiteral("y");
    s->m_value3 = 4;
    s->m_value4 = 5;
    s->m_flag1 = true;
    s->m_flag2 = true;
    // This flag and m_flag5 are true in a fresh status, as the version 1 test below expects, so
    // false here proves that they are really stored.
    s->m_flag3 = false;
    s->m_flag4 = true;
    s->m_flagText = QStringLiteral("z");
    s->m_flag5 = false;
    return s;
}

// The weather reading is nested in the tracker status and carries a version byte of its own, the
// leading 00.
const char* kWeather68F = "00 00008842 00000000 00000000 0000000000000000 01";

} // namespace

TEST(RemoteControlPackets, StoredFormsAndRoundTrips)
{
    // Each row gives a label, a maker of the object and its expected bytes. Every class level
    // writes its own version byte ahead of its own fields, base level first. The arm action 00 00
    // 07000000 00 2a000000 thus reads: packet version, action version, base value 7, arm version,
    // arm value 42.
    ExpectStoredForms({
        { "packet", [] { return std::make_unique<KVIRCPacket>(); }, hex("00") },
        { "action",
          [] {
              auto m = std::make_unique<KVIRCAction>();
              m->m_actionValue = 5;
              return m;
          },
          hex("00 00 05000000") },
        { "arm action",
          [] {
              auto m = std::make_unique<KVIRCActionArm>();
              // The base value and the arm's own action are separate fields, so they get different
              // numbers, 7 and 42.
              m->m_actionValue = 7;
              m->SetArmAction(42);
              return m;
          },
          hex("00 00 07000000 00 2a000000") },
        { "probing action",
          [] {
              auto m = std::make_unique<KVIRCActionProbing>();
              // The base value is left alone and is stored as zero; -2 becomes feffffff in two's
              // complement.
              m->SetProbingAction(-2);
              return m;
          },
          hex("00 00 00000000 00 feffffff") },
        { "theodolite action",
          [] {
              auto m = std::make_unique<KVIRCActionTheodolite>();
              m->SetAction(4);
              m->SetActionName(QStringLiteral("aim"));
              // The integer is what version 1 adds after the name; the version 0 input in the next
              // test ends before it.
              m->SetActionIntValue(2);
              return m;
          },
          hex("00 00 00000000 01 04000000") + str("aim") + hex("02000000") },
        { "tracker action",
          [] {
              auto m = std::make_unique<KVIRCActionTracker>();
              m->m_actionValue = 7;
              m->SetTkrAction(3);
              m->SetTkrActionName(QStringLiteral("go"));
              // 1.5 is 0x3ff8000000000000 and is stored as 000000000000f83f. The -2.0 below is
              // 0xc000000000000000, so only its last stored byte is nonzero.
              m->SetTkrActionDoubleValue(1.5);
              m->SetTkrActionBoolValue(true);
              m->SetTkrActionIntValue(9);
              m->SetTkrActionStringValue(QStringLiteral("s"));
              m->SetTkrActionDouble2Value(-2.0);
              m->SetTkrActionBool2Value(true);
              return m;
          },
          hex("00 00 07000000 05 03000000") + str("go") + hex("000000000000f83f 01 09000000") + str("s")
              + hex("00000000000000c0 01") },
        { "attribute item",
          [] {
              auto m = std::make_unique<KVIRCAttributeItem>();
              FillItem(*m, "n");
              return m;
          },
          FilledItemBytes("n") },
        { "attributes with two items in the first list",
          [] {
              auto m = std::make_unique<KVIRCAttributes>();
              FillAttributesLevel(*m);
              auto a = std::make_unique<KVIRCAttributeItem>();
              FillItem(*a, "a");
              // The list takes over the item, so it has to be filled before the move.
              m->m_firstList.Add(std::move(a));
              // An untouched item after a filled one makes the order of the list visible in the
              // bytes.
              m->m_firstList.Add(std::make_unique<KVIRCAttributeItem>());
              return m;
          },
          // Count 2; the first item names its class (new-class tag, schema 0, 18 name bytes), the second refers to
          // it by index 1 (class tag 0x8001); then the empty second list.
          hex("00 00 01000000 02000000 0200 ffff 0000 1200") + ascii("KVIRCAttributeItem") + FilledItemBytes("a")
              + hex("0180") + hex(kDefaultItem) + hex("0000") },
        { "arm attributes",
          [] {
              auto m = std::make_unique<KVIRCAttributesArm>();
              FillAttributesLevel(*m);
              // Stored as the 00 straight after the arm's version byte. The 01 that follows is a
              // flag this row leaves at its default.
              m->SetHasScanner(false);
              m->SetActiveMeasMode(3);
              m->SetArmButtonFunctions(QStringLiteral("b"));
              m->SetProbeDiaInches(0.5);
              return m;
          },
          hex(kAttributesLevel) + hex("00 00 01 03000000") + str("b") + hex("000000000000e03f") },
        { "probing attributes",
          [] {
              auto m = std::make_unique<KVIRCAttributesProbing>();
              FillAttributesLevel(*m);
              // Two of the three flags are cleared, giving 01 00 00 after the version byte. The
              // remaining one stays at its default of true.
              m->SetNeedsScannerMeasButton(false);
              m->SetCanStreamPts(false);
              m->SetActiveMeasMode(3);
              m->SetProbeButtonFunctions(QStringLiteral("b"));
              m->SetProbeDiaInches(0.5);
              return m;
          },
          hex(kAttributesLevel) + hex("00 01 00 00 03000000") + str("b") + hex("000000000000e03f") },
        { "theodolite attributes",
          [] {
              auto m = std::make_unique<KVIRCAttributesTheodolite>();
              FillAttributesLevel(*m);
              // In 01 01 the first byte is the version and the second is this flag, which version
              // 0 did not hold.
              m->SetHasSensorBattery(true);
              return m;
          },
          hex(kAttributesLevel) + hex("01 01") },
        { "tracker attributes",
          [] {
              auto m = std::make_unique<KVIRCAttributesTracker>();
              FillAttributesLevel(*m);
              m->SetHasCamera(true);
              m->SetHasHome(true);
              m->SetCanScan(true);
              m->SetHasSensorBattery(true);
              // The one false among five flags is the last of them in the bytes, 01 01 01 01 00,
              // which fixes its place.
              m->SetHasControllerBattery(false);
              // Filling only index 1, the second of the four items, shows that they are stored in
              // index order.
              FillItem(m->GetItem(1), "i");
              m->SetActiveTargetIs6D(true);
              return m;
          },
          // The four items follow the flags with no class tag and no count.
          hex(kAttributesLevel) + hex("05 01 01 01 01 00") + hex(kDefaultItem) + FilledItemBytes("i")
              + hex(kDefaultItem) + hex(kDefaultItem) + hex("01") },
        { "busy",
          [] {
              auto m = std::make_unique<KVIRCBusy>();
              // This flag takes four bytes in the stored form, unlike the one-byte flags of the
              // attribute packets.
              m->m_busy = true;
              return m;
          },
          hex("00 00 01000000") },
        { "initialization",
          [] {
              auto m = std::make_unique<KVIRCInitialization>();
              m->m_firstCapability = 1;
              m->m_secondCapability = 2;
              return m;
          },
          hex("00 00 01000000 02000000") },
        { "measure",
          [] {
              auto m = std::make_unique<KVIRCMeasure>();
              m->m_text = QStringLiteral("m");
              m->m_flag = true;
              return m;
          },
          hex("00 02") + str("m") + hex("01") },
        { "naming",
          [] {
              auto m = std::make_unique<KVIRCNaming>();
              // The two numbers and the three one-letter strings all differ, so fields stored in
              // the wrong order would not match.
              m->m_requestFlag = 1;
              m->m_secondFlag = 2;
              m->m_collection = QStringLiteral("c");
              m->m_group = QStringLiteral("g");
              m->m_target = QStringLiteral("t");
              return m;
          },
          hex("00 00 01000000 02000000") + str("c") + str("g") + str("t") },
        { "visibility at its defaults", [] { return std::make_unique<KVIRCVisibility>(); },
          hex("00 00 01000000 00000000 00000000") },
        { "visibility",
          [] {
              auto m = std::make_unique<KVIRCVisibility>();
              // All three fields are the reverse of the defaults 1, 0, 0 in the row above, so a
              // field that is never written would be noticed.
              m->m_toolbarVisible = 0;
              m->m_apply = 1;
              m->m_visible = 1;
              return m;
          },
          hex("00 00 00000000 01000000 01000000") },
        { "status",
          [] {
              auto m = std::make_unique<KVIRCStatus>();
              m->m_statusText = QStringLiteral("ok");
              return m;
          },
          hex("00 00") + str("ok") },
        { "theodolite status",
          [] {
              auto m = std::make_unique<KVIRCStatusTheodolite>();
              m->m_statusText = QStringLiteral("ok");
              m->m_text = QStringLiteral("t");
              // Eight different bytes make the byte order visible: they are stored from 08 down to
              // 01.
              m->m_value = 0x0102030405060708;
              m->m_code = 5;
              m->m_codeText = QStringLiteral("c");
              m->m_value2 = -1;
              return m;
          },
          hex("00 00") + str("ok") + hex("02") + str("t") + hex("0807060504030201 05000000") + str("c")
              + hex("ffffffffffffffff") },
        { "tracker status", [] { return FilledTrackerStatus(); },
          hex("00 00") + str("ok") + hex("09 01000000") + str("x") + hex(kWeather68F)
              + hex("0100000000000000 0200000000000000 0000 03000000") + str("y")
              + hex("0400000000000000 0500000000000000 01 01 00 01") + str("z") + hex("00") },
    });
}

// Each block loads bytes whose device level carries an older version number and ends where that
// version ended. The reader has to pick its fields by that number: reading on would run past the
// input, and fields it passes over must keep their constructed values.
TEST(RemoteControlPackets, OlderVersionsKeepTheLaterFieldsAtTheirDefaults)
{
    {
        SCOPED_TRACE("tracker action at version 2");
        KVIRCActionTracker action;
        // Version 2 ends after the integer 9. The string, the second double and the second flag
        // belong to later versions, hence the three default checks at the end of this block.
        ASSERT_TRUE(
            LoadObject(hex("00 00 07000000 02 03000000") + str("go") + hex("000000000000f83f 01 09000000"), action));
        EXPECT_EQ(action.m_actionValue, 7);
        EXPECT_EQ(action.GetTkrActionName(), QStringLiteral("go"));
        EXPECT_EQ(action.GetTkrActionDoubleValue(), 1.5);
        EXPECT_TRUE(action.GetTkrActionBoolValue());
        EXPECT_EQ(action.GetTkrActionIntValue(), 9);
        EXPECT_TRUE(action.GetTkrActionStringValue().isEmpty());
        EXPECT_EQ(action.GetTkrActionDouble2Value(), 0.0);
        EXPECT_FALSE(action.GetTkrActionBool2Value());
    }
    {
        SCOPED_TRACE("theodolite action at version 0");
        KVIRCActionTheodolite action;
        ASSERT_TRUE(LoadObject(hex("00 00 00000000 00 04000000") + str("aim"), action));
        EXPECT_EQ(action.GetAction(), 4);
        // The default is -1 rather than 0, so a value that was never stored differs from a stored
        // zero.
        EXPECT_EQ(action.GetActionIntValue(), -1);
    }
    {
        SCOPED_TRACE("tracker attributes at version 3");
        KVIRCAttributesTracker attributes;
        // Version 3 holds the five flags but neither the four items nor the final 6D flag.
        ASSERT_TRUE(LoadObject(hex(kAttributesLevel) + hex("03 01 01 01 01 01"), attributes));
        EXPECT_TRUE(attributes.GetHasControllerBattery());
        // Comparing the stored form of an item checks all of its fields at once against their
        // defaults.
        for (int i = 0; i < KVIRCAttributesTracker::kItemCount; ++i)
            EXPECT_EQ(TestBytes::StoreObject(attributes.GetItem(i)), hex(kDefaultItem)) << "item " << i;
        EXPECT_FALSE(attributes.GetActiveTargetIs6D());
    }
    {
        SCOPED_TRACE("theodolite attributes at version 0");
        KVIRCAttributesTheodolite attributes;
        ASSERT_TRUE(LoadObject(hex(kAttributesLevel) + hex("00"), attributes));
        EXPECT_FALSE(attributes.GetHasSensorBattery());
    }
    {
        SCOPED_TRACE("measure at version 0: two version bytes only");
        KVIRCMeasure measure;
        ASSERT_TRUE(LoadObject(hex("00 00"), measure));
        EXPECT_TRUE(measure.m_text.isEmpty());
        EXPECT_FALSE(measure.m_flag);
    }
    {
        SCOPED_TRACE("theodolite status at version 0");
        KVIRCStatusTheodolite status;
        // Version 0 ends after the 64-bit value, so the code, its text and the second value are
        // not in the input.
        ASSERT_TRUE(LoadObject(hex("00 00") + str("ok") + hex("00") + str("t") + hex("0807060504030201"), status));
        EXPECT_EQ(status.m_value, 0x0102030405060708);
        // An absent code stays at -1 here, whereas the tracker status below starts its code at 0.
        EXPECT_EQ(status.m_code, -1);
        EXPECT_EQ(status.m_value2, 0);
    }
}

TEST(RemoteControlPackets, TrackerStatusReadsOnlyWhatItsVersionHolds)
{
    // The packet and status levels are the same for every tracker version. The cases put the
    // tracker's version byte between this head and the fields that follow.
    const QByteArray head = hex("00 00") + str("ok");
    const QByteArray firstFive =
        hex("01000000") + str("x") + hex(kWeather68F) + hex("0100000000000000 0200000000000000");
    {
        SCOPED_TRACE("version 1: the first five values and nothing after");
        KVIRCStatusTracker status;
        ASSERT_TRUE(LoadObject(head + hex("01") + firstFive, status));
        EXPECT_EQ(status.m_state, 1);
        EXPECT_EQ(status.m_stateText, QStringLiteral("x"));
        // The reading comes back through this argument and the return value says whether there is
        // one. 68 is exact in both float and double, so plain equality holds below.
        double fahrenheit = 0;
        EXPECT_TRUE(status.m_weather.GetTemperature(fahrenheit));
        EXPECT_EQ(fahrenheit, 68.0);
        EXPECT_EQ(status.m_value2, 2);
        EXPECT_EQ(status.m_code, 0);
        // True is the constructed value. Version 1 holds no flags, so a reader that cleared them
        // or took them from elsewhere would fail here.
        EXPECT_TRUE(status.m_flag3);
        EXPECT_TRUE(status.m_flag5);
    }
    {
        // Whatever the reserved bytes hold is skipped, and exactly two of them: one more or less would misread the
        // next object of the batch.
        SCOPED_TRACE("version 2: two reserved bytes skipped");
        KVIRCStatusTracker status;
        // The reserved pair is written as 0000 in the current stored form. A nonzero pair here
        // shows that the reader skips it without looking at its content.
        ASSERT_TRUE(LoadObject(head + hex("02") + firstFive + hex("abcd"), status));
        EXPECT_EQ(status.m_value2, 2);
        EXPECT_EQ(status.m_code, 0);
    }
}

// Assignment through the level above is decided by the class of the target. A source of the same
// class is copied whole; any other source passes on only the level both share and leaves the
// target's own fields as they were.
TEST(RemoteControlPackets, DeviceAssignmentsFromTheLevelAboveCopyTheWholeObjectOnlyWhenTheClassMatches)
{
    // Status: the virtual assignment reached through a base reference.
    const std::unique_ptr<KVIRCStatusTracker> source = FilledTrackerStatus();
    KVIRCStatusTracker target;
    KVIRCStatus& base = target;
    // The left side is a KVIRCStatus reference, so a plain base assignment would copy the status
    // text alone. The equal stored forms prove that the tracker's fields came across too.
    base = *source;
    EXPECT_EQ(TestBytes::StoreObject(target), TestBytes::StoreObject(*source));

    KVIRCStatus plain;
    plain.m_statusText = QStringLiteral("plain");
    base = plain;
    EXPECT_EQ(target.m_statusText, QStringLiteral("plain"));
    EXPECT_EQ(target.m_codeText, QStringLiteral("y")); // the tracker's readings stay

    KVIRCStatusTheodolite theodolite;
    theodolite.m_value = 9;
    // Theodolite and tracker share only the status level, so the text arrives and the value 9 set
    // above survives.
    static_cast<KVIRCStatus&>(theodolite) = *source;
    EXPECT_EQ(theodolite.m_statusText, QStringLiteral("ok"));
    EXPECT_EQ(theodolite.m_value, 9);

    // Attributes: a probing device's attributes given to an arm bring their lists, not their capabilities.
    KVIRCAttributesProbing probing;
    probing.m_firstListValue = 4;
    probing.m_firstList.Add(std::make_unique<KVIRCAttributeItem>());
    // A fresh arm has this capability set, so clearing it on the source makes a wrongly copied
    // flag visible.
    probing.SetHasScanner(false);
    KVIRCAttributesArm arm;
    arm = static_cast<const KVIRCAttributes&>(probing);
    EXPECT_EQ(arm.m_firstListValue, 4);
    EXPECT_EQ(arm.m_firstList.GetSize(), 1u);
    EXPECT_TRUE(arm.GetHasScanner());

    KVIRCAttributesArm otherArm;
    otherArm.SetHasScanner(false);
    otherArm.SetArmButtonFunctions(QStringLiteral("f"));
    // Without the cast the compiler would choose the arm's ordinary copy assignment, and the path
    // through the attributes level would go untested.
    arm = static_cast<const KVIRCAttributes&>(otherArm);
    EXPECT_FALSE(arm.GetHasScanner());
    EXPECT_EQ(arm.GetArmButtonFunctions(), QStringLiteral("f"));
    // The arm still held the item it got from the probing device. A size of zero shows that
    // assignment replaces a list and does not append to it.
    EXPECT_EQ(arm.m_firstList.GetSize(), 0u);
}

// The copy constructor and the assignment both have to duplicate the listed items, which the lists
// hold by pointer, as well as the four items of the tracker itself.
TEST(RemoteControlPackets, CopiesOfTrackerAttributesOutliveTheirSource)
{
    auto source = std::make_unique<KVIRCAttributesTracker>();
    FillAttributesLevel(*source);
    auto item = std::make_unique<KVIRCAttributeItem>();
    FillItem(*item, "listed");
    source->m_secondList.Add(std::move(item));
    FillItem(source->GetItem(3), "own");
    source->SetActiveTargetIs6D(true);
    // The bytes are taken while the source still exists, since it is destroyed before the
    // comparison.
    const QByteArray expected = TestBytes::StoreObject(*source);

    KVIRCAttributesTracker copy(*source);
    KVIRCAttributesTracker assigned;
    assigned = *source;
    // Destroying the source first means that a copy sharing its items would be left with dangling
    // pointers when it is stored below.
    source.reset();
    EXPECT_EQ(TestBytes::StoreObject(copy), expected);
    EXPECT_EQ(TestBytes::StoreObject(assigned), expected);
}

// Every case starts with a well-formed beginning and then breaks at one chosen point. The loader
// has to report this by throwing CArchiveException, not by returning a partly filled object as if
// it were complete.
TEST(RemoteControlPackets, DamagedInputEndsInTheArchiveException)
{
    struct Case
    {
        const char* what;
        // Returning the common base lets one loop load objects of unrelated classes. A new object
        // is made for each case, so nothing carries over.
        std::function<std::unique_ptr<CObject>()> make;
        QByteArray bytes;
    };
    // The cuts fall at different depths. The tracker action promises a name of five characters and
    // supplies one, 6700. The weather reading stops after two of the temperature's four bytes. The
    // third tracker item has only its version byte, 03. In the second case the bytes of the listed
    // object are complete, and it is the class, KVIRCStatus with its 11-byte name (0b00), that
    // does not belong.
    const std::vector<Case> cases = {
        { "a list count larger than the bytes", [] { return std::make_unique<KVIRCAttributes>(); },
          hex("00 00 00000000 00000000 ffff") },
        { "a status where an attribute item belongs", [] { return std::make_unique<KVIRCAttributes>(); },
          hex("00 00 00000000 00000000 0100 ffff 0000 0b00") + ascii("KVIRCStatus") + hex("00 00") + str("x") },
        { "an item list cut short after its first item", [] { return std::make_unique<KVIRCAttributesArm>(); },
          hex("00 00 00000000 00000000 0200 ffff 0000 1200") + ascii("KVIRCAttributeItem") + hex(kDefaultItem) },
        { "a tracker action cut inside its name", [] { return std::make_unique<KVIRCActionTracker>(); },
          hex("00 00 00000000 05 03000000 fffeff05 6700") },
        { "a tracker status cut inside its weather reading", [] { return std::make_unique<KVIRCStatusTracker>(); },
          hex("00 00 fffeff00 09 00000000 fffeff00 00 0000") },
        { "tracker attributes cut inside their third item", [] { return std::make_unique<KVIRCAttributesTracker>(); },
          hex(kAttributesLevel) + hex("05 00 00 00 00 00") + hex(kDefaultItem) + hex(kDefaultItem) + hex("03") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CObject> object = c.make();
        // The half-loaded object is destroyed right after the throw, so a load that fails must
        // still leave it fit for destruction.
        EXPECT_THROW(LoadDamaged(c.bytes, *object), CArchiveException);
    }
}

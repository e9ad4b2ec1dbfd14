/*
 * Checks a map of calibrations, one of them active, both in memory and in stored form, against a
 * default calibration shared by the whole process. The tests fill a map with copies of that
 * default, then store, load, open, close or delete entries and look at the active entry, the count
 * and the saved copy. With nothing active the map supplies a copy of the default under id 65535,
 * so some counts are one higher than the calibrations a test put in. Loading leaves the process
 * default alone until another map adopts the result. Closing with 0 keeps an opened calibration,
 * while -1 takes back what was done since the opening.
 */
#include "tarvix/ZKCalDataMap.h"

#include "qorcore/link/messages/ZKMeasurementResult.h"

#include "ArchiveBytes.h"
#include "TarvixTestSupport.h"

#include <gtest/gtest.h>

using TestBytes::Hex;

namespace {

class ZKCalDataMapTest : public ::testing::Test
{
protected:
    // Starts from the process default as it is at the moment of the call, so a test that changes
    // the default before calling gets the change in its calibration too. The poses carry only
    // names, P0, P1 and so on, which is enough for tests that count them.
    static std::unique_ptr<ZKCalibration> calibration(quint16 id, int poses = 0)
    {
        auto cal = std::make_unique<ZKCalibration>(ZKCalDataMap::DefaultCal());
        cal->m_calibrationId = id;
        for (int i = 0; i < poses; ++i) {
            auto pose = std::make_unique<ManipCalPose>();
            pose->Name = QStringLiteral("P%1").arg(i);
            cal->poses.Add(std::move(pose));
        }
        return cal;
    }

    // Fills only what decides whether a pose is accepted: the valid flag, the calibration id and
    // the name under which the pose is filed. The id is 32 bits wide here but 16 bits in the
    // calibration.
    static ZKMeasurementResult result(qint32 calId, const QString& name)
    {
        ZKMeasurementResult r;
        r.m_valid = true;
        r.m_pointName = name;
        r.m_request.m_calibrationId = calId;
        return r;
    }

    // As a fixture member it saves the default before the test body and restores it afterwards,
    // even when a failed ASSERT leaves the body early. Without it a changed outlier count or model
    // would leak into the next test.
    DefaultCalGuard m_defaultGuard;
};

TEST_F(ZKCalDataMapTest, StoredFormHeaderThenCalibrationsInIdOrderThenDefaultAndSavedCopy)
{
    ZKCalDataMap map;
    map.m_robotType = 1;
    // Id 4 goes in before id 2, so the expected bytes, with 2 first, show that storing follows the
    // ids and not the order of adding.
    map.AddCalData(calibration(4, 2));
    map.AddCalData(calibration(2));
    ASSERT_TRUE(map.SetActiveCal(4));
    map.SaveCalibration();
    ZKCalibration* four = nullptr;
    ASSERT_TRUE(map.GetCalData(4, four));
    four->buildOffsetTable = true; // never stored set

    // The expected calibrations are separate objects, so writing them cannot disturb the map under
    // test. The copy of number 4 has its offset table flag cleared, because the map must write
    // false although the live entry holds true.
    ZKCalibration two = *calibration(2);
    ZKCalibration fourStored = *four;
    fourStored.buildOffsetTable = false;
    ZKCalibration saved = map.m_savedCal;
    // One archive for the whole map, as the models' links are written with class tags that later ones refer to.
    const QByteArray expected = TestBytes::Store([&](CArchive& ar) {
        const QByteArray header = Hex("01"         // version
                                      "01000000"   // robot type ABB
                                      "04000000"   // active id
                                      "02000000"); // two calibrations
        ar.Write(header.constData(), header.size());
        two.Serialize(ar);
        fourStored.Serialize(ar);
        ZKCalDataMap::DefaultCal().Serialize(ar);
        saved.Serialize(ar);
    });
    EXPECT_EQ(TestBytes::StoreObject(map).toHex(), expected.toHex());

    ZKCalDataMap loaded;
    ASSERT_TRUE(TestBytes::LoadObject(expected, loaded));
    EXPECT_EQ(loaded.m_robotType, 1);
    EXPECT_EQ(loaded.GetCount(), 2);
    EXPECT_EQ(loaded.ActiveCal().m_calibrationId, 4);
    EXPECT_EQ(loaded.ActiveCal().poses.GetSize(), 2u);
    EXPECT_EQ(loaded.m_savedCal.m_calibrationId, 4);
}

// Storing is not a read-only step here: with nothing active, the map first makes and files a copy
// of the default. The 13 header bytes are version 1, robot type 2, active id ff ff 00 00 (65535,
// low byte first) and a count of 1.
TEST_F(ZKCalDataMapTest, SavingAnEmptyMapWritesTheDefaultCopyItMakes)
{
    ZKCalDataMap map;
    map.m_robotType = 2;
    const QByteArray bytes = TestBytes::StoreObject(map);
    EXPECT_EQ(bytes.left(13).toHex(), Hex("01 02000000 ffff0000 01000000").toHex());
    EXPECT_EQ(map.GetCount(), 1);
    EXPECT_EQ(map.ActiveCal().m_calibrationId, 0xFFFF);
}

TEST_F(ZKCalDataMapTest, StoredActiveIdNotAmongTheCalibrationsMakesADefaultCopyFromBeforeTheLoad)
{
    ZKCalDataMap source;
    source.AddCalData(calibration(3));
    source.SetActiveCal(3);
    QByteArray bytes = TestBytes::StoreObject(source);
    // The active id begins at offset 5, after one version byte and four bytes of robot type. Only
    // calibration 3 is stored, so id 9 matches nothing.
    bytes.replace(5, 4, Hex("09000000")); // active id 9

    // The file's default calibration differs from the process's: the active copy comes from the one held
    // before the load, and the file's default replaces it only when the loaded map is adopted.
    ZKCalDataMap::DefaultCal().maxOutlierCount = 11;
    ZKCalDataMap loaded;
    ASSERT_TRUE(TestBytes::LoadObject(bytes, loaded));
    // Two entries: the stored calibration 3 and the default copy made because id 9 was not found.
    EXPECT_EQ(loaded.GetCount(), 2);
    EXPECT_EQ(loaded.ActiveCal().m_calibrationId, 0xFFFF);
    EXPECT_EQ(loaded.ActiveCal().maxOutlierCount, 11);
    EXPECT_EQ(ZKCalDataMap::DefaultCal().maxOutlierCount, 11);

    ZKCalDataMap inUse;
    inUse.Adopt(loaded);
    EXPECT_EQ(inUse.ActiveCal().m_calibrationId, 0xFFFF);
    // The source was stored before the default was set to 11, so the stream still holds an outlier
    // count of 1, and adopting the map brings that value into the process.
    EXPECT_EQ(ZKCalDataMap::DefaultCal().maxOutlierCount, 1);
}

// A load must take effect completely or not at all. The same map is used for every cut, so
// anything left behind by one failed load would show in the checks of that round or the next.
TEST_F(ZKCalDataMapTest, DamagedStreamLeavesMapAndDefaultAsTheyWere)
{
    ZKCalDataMap source;
    source.AddCalData(calibration(3, 4));
    source.SetActiveCal(3);
    const QByteArray bytes = TestBytes::StoreObject(source);

    ZKCalDataMap map;
    map.AddCalData(calibration(8));
    map.SetActiveCal(8);
    ZKCalDataMap::DefaultCal().maxOutlierCount = 5;
    // Ten bytes end inside the 13-byte header, one byte into the count. Half the length breaks off
    // further in, and three bytes short breaks off in the last object, when nearly everything has
    // already been read.
    for (qsizetype cut : { qsizetype(10), bytes.size() / 2, bytes.size() - 3 }) {
        EXPECT_THROW(TestBytes::LoadDamaged(bytes.left(cut), map), CArchiveException) << cut;
        EXPECT_EQ(map.GetCount(), 1);
        EXPECT_EQ(map.ActiveCal().m_calibrationId, 8);
        EXPECT_EQ(ZKCalDataMap::DefaultCal().maxOutlierCount, 5);
    }
}

TEST_F(ZKCalDataMapTest, LookupsOfUnknownIdsChangeNothing)
{
    ZKCalDataMap map;
    map.AddCalData(calibration(1));
    map.AddCalData(calibration(2));
    map.SetActiveCal(2);
    ZKCalibration* out = nullptr;
    EXPECT_FALSE(map.GetCalData(7, out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(map.SetActiveCal(7));
    // -1 must not alias the default copy's id 65535.
    EXPECT_FALSE(map.SetActiveCal(-1));
    EXPECT_EQ(map.GetCount(), 2);
    EXPECT_EQ(map.ActiveCal().m_calibrationId, 2);
}

TEST_F(ZKCalDataMapTest, ReplacingTheActiveCalibrationHandsOverTheActiveRole)
{
    ZKCalDataMap map;
    map.AddCalData(calibration(1));
    map.SetActiveCal(1);
    // The entry for id 1 is replaced by one with three poses. The active calibration must then be
    // the new entry, since a reference still held to the old one would show no poses.
    map.CopyCalData(*calibration(1, 3));
    EXPECT_EQ(map.GetCount(), 1);
    EXPECT_EQ(map.ActiveCal().poses.GetSize(), 3u);

    map.DeleteCal(1);
    // This check and the count come before ActiveCal, which answers with a default copy when
    // nothing is active.
    EXPECT_FALSE(map.HasActiveCal());
    EXPECT_EQ(map.GetCount(), 0);
    EXPECT_EQ(map.ActiveCal().m_calibrationId, 0xFFFF);
}

TEST_F(ZKCalDataMapTest, OpeningANewIdCopiesTheActiveCalibrationWithItsPoses)
{
    ZKCalDataMap map;
    auto solved = calibration(1, 3);
    solved->m_valid = true;
    // A tool is added so that the copy made by opening can be seen to carry the tools as well as
    // the poses. The valid flag is set for the opposite reason: it must not be carried over.
    solved->m_toolDataMap.AddToolData(ZKToolData());
    map.AddCalData(std::move(solved));
    map.SetActiveCal(1);

    ASSERT_TRUE(map.OpenCalibration(6));
    ZKCalibration& opened = map.ActiveCal();
    EXPECT_EQ(opened.m_calibrationId, 6);
    EXPECT_EQ(opened.poses.GetSize(), 3u);
    EXPECT_EQ(opened.m_toolDataMap.GetCount(), 1);
    EXPECT_TRUE(opened.IsOpen());
    EXPECT_FALSE(opened.IsValid());
    EXPECT_EQ(map.GetCount(), 2);

    // Clearing 6 must leave the three poses of 1 in place, which holds only if opening made copies
    // of the poses and did not share them.
    map.ClearCalibration(6);
    EXPECT_EQ(map.ActiveCal().poses.GetSize(), 0u);
    ZKCalibration* first = nullptr;
    ASSERT_TRUE(map.GetCalData(1, first));
    EXPECT_EQ(first->poses.GetSize(), 3u);

    // Ids outside 16 bits open nothing.
    EXPECT_FALSE(map.OpenCalibration(70000));
    // Cut to 16 bits, 70000 would become 4464 and -1 would become 65535, the id of the default
    // copy, so the range has to be checked on the full number.
    EXPECT_FALSE(map.OpenCalibration(-1));
    EXPECT_EQ(map.ActiveCal().m_calibrationId, 6);
}

// Calibration 6 starts as a copy of the valid calibration 1. Aborting must not hand that validity
// to 6, which was itself never completed.
TEST_F(ZKCalDataMapTest, AbortingANewIdNeverBringsBackAValidCalibration)
{
    ZKCalDataMap map;
    auto solved = calibration(1, 2);
    solved->m_valid = true;
    map.AddCalData(std::move(solved));
    map.SetActiveCal(1);

    map.OpenCalibration(6);
    map.CloseCalibration(6, -1);
    EXPECT_EQ(map.ActiveCal().m_calibrationId, 6);
    EXPECT_FALSE(map.ActiveCal().IsValid());
    EXPECT_FALSE(map.ActiveCal().IsOpen());
}

TEST_F(ZKCalDataMapTest, AbortBringsBackThePosesOfTheOpeningAndTheValidFlagBeforeIt)
{
    ZKCalDataMap map;
    auto solved = calibration(4, 2);
    solved->m_valid = true;
    map.AddCalData(std::move(solved));
    map.SetActiveCal(4);

    // Opening an id that already exists keeps its two poses but drops the valid flag. Both the
    // poses and the earlier flag have to be remembered for the abort.
    map.OpenCalibration(4);
    EXPECT_FALSE(map.ActiveCal().IsValid());
    ASSERT_TRUE(map.ActiveCal().AddCalibrationPose(result(4, QStringLiteral("New"))));
    EXPECT_EQ(map.ActiveCal().poses.GetSize(), 3u);

    map.CloseCalibration(4, -1);
    ZKCalibration& restored = map.ActiveCal();
    EXPECT_EQ(restored.m_calibrationId, 4);
    EXPECT_EQ(restored.poses.GetSize(), 2u);
    EXPECT_TRUE(restored.IsValid());
    EXPECT_FALSE(restored.IsOpen());
    EXPECT_EQ(map.GetCount(), 1);
    // Not open again until the controller opens it.
    EXPECT_FALSE(restored.AddCalibrationPose(result(4, QStringLiteral("Late"))));
    EXPECT_EQ(restored.poses.GetSize(), 2u);
}

TEST_F(ZKCalDataMapTest, ClosingStampsValidatesAndSavesTheCopy)
{
    ZKCalDataMap map;
    map.OpenCalibration(3);
    map.CloseCalibration(3, 0);
    ZKCalibration& closed = map.ActiveCal();
    EXPECT_TRUE(closed.IsValid());
    EXPECT_FALSE(closed.IsOpen());
    // The stamp is taken from the clock at closing, so only a lower bound can be checked.
    EXPECT_GE(closed.m_timestamp.year, 2024);
    EXPECT_TRUE(map.m_savedCal.IsValid());
    EXPECT_EQ(map.m_savedCal.m_calibrationId, 3);
}

TEST_F(ZKCalDataMapTest, AResultForAnotherIdLeavesTheActiveCalibrationFiledUnderItsOwn)
{
    ZKCalDataMap map;
    map.OpenCalibration(5);
    EXPECT_FALSE(map.ActiveCal().AddCalibrationPose(result(9, QStringLiteral("P"))));
    ZKCalibration* found = nullptr;
    ASSERT_TRUE(map.GetCalData(5, found));
    EXPECT_EQ(found, &map.ActiveCal());
    // The map was empty, so opening 5 first needed a default copy to start from: that copy and 5
    // make two. Id 9 must not appear as a third.
    EXPECT_EQ(map.GetCount(), 2);
}

TEST_F(ZKCalDataMapTest, LoadModelFromAnUnreadableFileChangesNothing)
{
    QTemporaryDir dir;
    ZKCalDataMap map;
    map.OpenCalibration(2);
    // Closing makes the calibration valid and saves a copy, so the failed load below has two valid
    // flags it could wrongly clear.
    map.CloseCalibration(2, 0);
    const int segments = map.ActiveCal().Model().GetSegmentCount();
    QString error;
    EXPECT_FALSE(map.LoadManipulator(dir.path() + QStringLiteral("/missing.ManipKin"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(map.ActiveCal().IsValid());
    EXPECT_EQ(map.ActiveCal().Model().GetSegmentCount(), segments);
    EXPECT_TRUE(map.m_savedCal.IsValid());

    // A readable model file reaches the default and the active calibration, which is no longer valid.
    Manipulator model;
    model.BuildDefault();
    // The limit of 77 serves as a marker that shows whether the model from the file arrived in
    // both calibrations.
    model.GetSegment(2).JointVar.encoderLimitMax = 77.0;
    const QString file = dir.path() + QStringLiteral("/model.ManipKin");
    ASSERT_TRUE(model.SaveManipulator(file));
    ASSERT_TRUE(map.LoadManipulator(file));
    EXPECT_FALSE(map.ActiveCal().IsValid());
    EXPECT_EQ(map.ActiveCal().Model().GetSegment(2).JointVar.encoderLimitMax, 77.0);
    EXPECT_EQ(ZKCalDataMap::DefaultCal().Model().GetSegment(2).JointVar.encoderLimitMax, 77.0);
}

TEST_F(ZKCalDataMapTest, AssignmentCopiesEntriesAndFindsTheActiveById)
{
    ZKCalDataMap map;
    map.m_robotType = 3;
    map.AddCalData(calibration(1));
    map.AddCalData(calibration(2, 1));
    map.SetActiveCal(2);
    ZKCalDataMap copy;
    copy = map;
    EXPECT_EQ(copy.m_robotType, 3);
    EXPECT_EQ(copy.GetCount(), 2);
    EXPECT_EQ(copy.ActiveCal().m_calibrationId, 2);
    // The copy owns its entries, so its active calibration must be found again by id among them.
    // Taking over the pointer would tie it to the lifetime of the source map.
    EXPECT_NE(&copy.ActiveCal(), &map.ActiveCal());
}

} // namespace

/*
 * Runs the application object on folders under the fixture's root and checks what it leaves there:
 * logs, the context file with its backup and set-aside copies, and calibration archives. The tests
 * change the calibration map the application owns, call a save, load, archive or solve, and read
 * files, log lines and recorded prompts back. A solve works on a thread of its own and posts its
 * result, so those tests register a main window first, run an event loop to receive the message,
 * and unregister the window before it is destroyed.
 */
#include "tarvix/TarvixApp.h"

#include "platform/MessageWindow.h"
#include "tarvix/KukaRobotDefault.h"
#include "tarvix/RobInterface.h"

#include "ArchiveBytes.h"
#include "LockProbe.h"
#include "TarvixTestSupport.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <thread>

using TestBytes::Hex;

namespace {

// ---- Start-up, folders and the purge of old files ----

using TarvixStartup = AppFixture;

TEST_F(TarvixStartup, MakesTheDataFolderTheLogAndKeepsTheNewestTwentyLogs)
{
    // The old files must be in place before startApp(), because the purge is part of the start-up.
    QDir().mkpath(dataFolder());
    // 25 logs of earlier runs, made out of name order; and files the purge must not touch.
    for (int i = 24; i >= 0; --i)
        ASSERT_TRUE(TestFiles::WriteAll(
            dataFolder() + QStringLiteral("Tarvix Log 2020.01.01_00.00.%1.txt").arg(i, 2, 10, QLatin1Char('0')),
            "old"));
    // Two near misses of the pattern "Tarvix Log *.txt": one lacks the "Log" part, the other has a
    // different extension.
    ASSERT_TRUE(TestFiles::WriteAll(dataFolder() + QStringLiteral("Tarvix.spd"), "x"));
    ASSERT_TRUE(TestFiles::WriteAll(dataFolder() + QStringLiteral("Tarvix Log notes.doc"), "x"));

    CTarvixApp& app = startApp();
    // Folder names end with a slash, since file names are appended to them directly.
    EXPECT_EQ(app.DataFolder(), dataFolder());
    EXPECT_EQ(app.ReportFolder(), dataFolder());
    EXPECT_EQ(app.ContextFile(), dataFolder() + QStringLiteral("Tarvix.spd"));
    // The canonical path is compared because the program folder is reported with symbolic links
    // resolved; a root reached through a link would differ otherwise.
    EXPECT_EQ(app.ProgramFolder(), QFileInfo(root() + QStringLiteral("bin")).canonicalFilePath() + '/');

    // 25 old plus the new one: the six first in name order go.
    const QStringList logs = dataFiles(QStringLiteral("Tarvix Log *.txt"));
    // 25 + 1 - 20 = 6, so numbers 00 to 05 are gone and 06 is the first left. The new log counts
    // among the twenty.
    ASSERT_EQ(logs.size(), 20);
    EXPECT_EQ(logs.first(), QStringLiteral("Tarvix Log 2020.01.01_00.00.06.txt"));
    EXPECT_EQ(QFileInfo(app.Log().GetLogFile()).fileName(), logs.last());
    EXPECT_TRUE(QFile::exists(dataFolder() + QStringLiteral("Tarvix.spd")));
    EXPECT_TRUE(QFile::exists(dataFolder() + QStringLiteral("Tarvix Log notes.doc")));

    // The three first lines of the new log.
    EXPECT_EQ(countLogLines(QStringLiteral("Application log initialized.")), 1);
    EXPECT_EQ(countLogLines(app.ContextFile()), 1);
}

// With three old logs the folder would hold 105 MiB, still over the bound; with two it holds 70
// MiB. The count limit of twenty plays no part with so few files.
TEST_F(TarvixStartup, LogPurgeKeepsTheFolderWithinItsByteBound)
{
    QDir().mkpath(dataFolder());
    // Four logs of earlier runs of 35 MiB each (sparse, so the test writes next to nothing): 140 MiB in all.
    for (int i = 0; i < 4; ++i) {
        // Resizing sets the length without writing data, and the length is what the purge adds up.
        QFile old(dataFolder() + QStringLiteral("Tarvix Log 2020.01.01_00.00.0%1.txt").arg(i));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        ASSERT_TRUE(old.resize(qint64(35) << 20));
    }

    CTarvixApp& app = startApp();
    // The two oldest go: the rest and the new log fit in 100 MiB.
    const QString current = QFileInfo(app.Log().GetLogFile()).fileName();
    // Lists the folder anew at each call, so the same lambda serves before and after the second
    // purge.
    const auto logs = [this] { return dataFiles(QStringLiteral("Tarvix Log *.txt")).join(QLatin1Char('|')); };
    EXPECT_EQ(logs(),
              QStringLiteral("Tarvix Log 2020.01.01_00.00.02.txt|Tarvix Log 2020.01.01_00.00.03.txt|") + current);

    // The log being written stays, even alone over the bound.
    app.PurgeLogFiles(CTarvixApp::kSavedLogFiles, 0);
    EXPECT_EQ(logs(), current);
}

TEST_F(TarvixStartup, TheLogBeingWrittenIsArchivedOnceItOutgrowsItsCap)
{
    CTarvixApp& app = startApp();
    const QString path = app.Log().GetLogFile();
    // A single message as long as the cap: with the lines already in the file it must outgrow the
    // cap, and the archiving happens inside this call, as the next check finds the file gone.
    app.Log().InfoF(QString(qsizetype(CTarvixApp::kLogFileBytes), QLatin1Char('x')));
    EXPECT_FALSE(QFile::exists(path));
    const QStringList archives = QDir(dataFolder() + QStringLiteral("archived logs"))
                                     .entryList({ QFileInfo(path).fileName() + QStringLiteral("-archived-*.zip") });
    EXPECT_EQ(archives.size(), 1);
    // The next line starts the file again.
    app.Log().InfoF(QStringLiteral("after the cap"));
    EXPECT_EQ(TestFiles::CountLinesContaining(path, QStringLiteral("after the cap")), 1);
    // A small size shows that the file was begun again and not continued from the archived
    // content.
    EXPECT_LT(QFileInfo(path).size(), 100);
}

TEST_F(TarvixStartup, FallsBackToTheProgramFolderWhenTheDataFolderCannotBeMade)
{
    // A file where the data root's first level should be a folder.
    const QString blocked = root() + QStringLiteral("blocked");
    ASSERT_TRUE(TestFiles::WriteAll(blocked, "file"));
    // Startup() is called directly here so that the blocked path can be passed as the data root.
    m_app = std::make_unique<CTarvixApp>();
    // The fallback is not a failure: start-up still succeeds, and the log and the context file
    // move to the program folder together.
    ASSERT_TRUE(m_app->Startup(programPath(), blocked));
    const QString programFolder = QFileInfo(root() + QStringLiteral("bin")).canonicalFilePath() + '/';
    EXPECT_EQ(m_app->DataFolder(), programFolder);
    EXPECT_EQ(m_app->ContextFile(), programFolder + QStringLiteral("Tarvix.spd"));
    EXPECT_TRUE(m_app->Log().GetLogFile().startsWith(programFolder));
    EXPECT_TRUE(QFile::exists(m_app->Log().GetLogFile()));
}

// ---- The context file ----

using TarvixContext = AppFixture;

TEST_F(TarvixContext, RoundTripThroughTheCurrentForm)
{
    CTarvixApp& app = startApp();
    ZKCalDataMap& map = *app.CalDataMap();
    map.m_robotType = 1;
    map.AddCalData(MeasuredCalibration::Make(5));
    map.AddCalData(MeasuredCalibration::Make(9));
    map.SetActiveCal(9);
    QString error;
    // An empty path stands for the application's own context file.
    ASSERT_TRUE(app.SaveContext({}, &error)) << error.toStdString();
    const QByteArray bytes = TestFiles::ReadAll(app.ContextFile());
    // The leading number is stored low byte first: e8 03 00 00 is 0x3e8. The map's stored form
    // follows directly, with nothing between or after.
    EXPECT_EQ(bytes.left(4).toHex(), Hex("e8030000").toHex()); // 1000
    EXPECT_EQ(bytes.mid(4).toHex(), TestBytes::StoreObject(map).toHex());

    // Emptied first, so that the calibrations checked below can have come only from the file.
    map.Clear();
    ASSERT_TRUE(app.LoadContext());
    EXPECT_EQ(map.m_robotType, 1);
    EXPECT_EQ(map.GetCount(), 2);
    EXPECT_EQ(map.ActiveCal().m_calibrationId, 9);
    EXPECT_EQ(map.ActiveCal().poses.GetSize(), quint64(MeasuredCalibration::kPoses));
}

TEST_F(TarvixContext, OlderFormIsTheRobotTypeAndOneCalibration)
{
    CTarvixApp& app = startApp();
    auto cal = MeasuredCalibration::Make(3);
    // The first number tells the two forms apart: the current one begins with 1000, this one with
    // the robot type, here 1, and no valid type comes near 1000.
    const QByteArray bytes = Hex("01000000") + TestBytes::StoreObject(*cal);
    const QString file = root() + QStringLiteral("old.spd");
    ASSERT_TRUE(TestFiles::WriteAll(file, bytes));

    ZKCalDataMap& map = *app.CalDataMap();
    // A calibration in use that the load must replace: afterwards the count is 1 and the id 3, not
    // 8.
    map.AddCalData(MeasuredCalibration::Make(8));
    ASSERT_TRUE(app.LoadContext(file));
    EXPECT_EQ(map.m_robotType, 1);
    EXPECT_EQ(map.GetCount(), 1);
    EXPECT_EQ(map.ActiveCal().m_calibrationId, 3);
    // The saved calibration is set along with the active one.
    EXPECT_EQ(map.m_savedCal.m_calibrationId, 3);
    // The older form is a normal input, so the user is not told anything.
    EXPECT_TRUE(m_prompts.prompts().shown().empty());
}

TEST_F(TarvixContext, DamagedFileIsRenamedAsideAndTheMapInUseKept)
{
    CTarvixApp& app = startApp();
    ZKCalDataMap& map = *app.CalDataMap();
    map.AddCalData(MeasuredCalibration::Make(5));
    // There is one save and hence no backup yet, so the damaged file has nothing to fall back to.
    ASSERT_TRUE(app.SaveContext());
    QByteArray bytes = TestFiles::ReadAll(app.ContextFile());
    // Cutting off the last third leaves the leading 1000 intact: the file is taken for the current
    // form and fails while the map is being read.
    bytes.chop(bytes.size() / 3);
    ASSERT_TRUE(TestFiles::WriteAll(app.ContextFile(), bytes));

    map.Clear();
    // The map in use holds 7 and the file 5, so a load that let a part of the file through would
    // show.
    map.AddCalData(MeasuredCalibration::Make(7));
    map.SetActiveCal(7);
    QString error;
    EXPECT_FALSE(app.LoadContext({}, &error));
    EXPECT_EQ(map.GetCount(), 1);
    EXPECT_EQ(map.ActiveCal().m_calibrationId, 7);

    const QString aside = app.ContextFile() + QStringLiteral(".damaged-00");
    EXPECT_FALSE(QFile::exists(app.ContextFile()));
    EXPECT_EQ(TestFiles::ReadAll(aside), bytes);
    EXPECT_TRUE(error.contains(aside)) << error.toStdString();
    // One prompt, with the same text that the caller gets back in error.
    ASSERT_EQ(m_prompts.prompts().shown().size(), 1u);
    EXPECT_EQ(m_prompts.prompts().shown()[0].text, error);
    EXPECT_GE(countLogLines(QStringLiteral("could not be read")), 1);

    // The exit's save writes the kept map and leaves the damaged file alone.
    ASSERT_TRUE(app.SaveContext());
    EXPECT_EQ(TestFiles::ReadAll(aside), bytes);
}

// Nothing was added to the map since the start, so here the defaults come in: robot type 2 and one
// calibration. The test above had a calibration in use and kept it.
TEST_F(TarvixContext, DamagedFileAtStartGivesTheDefaultsOfAMissingOne)
{
    CTarvixApp& app = startApp();
    // A robot type no context can hold.
    ASSERT_TRUE(TestFiles::WriteAll(app.ContextFile(), Hex("07000000 0000")));
    EXPECT_FALSE(app.LoadContext());
    EXPECT_EQ(app.CalDataMap()->m_robotType, 2);
    EXPECT_EQ(app.CalDataMap()->GetCount(), 1);
    EXPECT_TRUE(QFile::exists(app.ContextFile() + QStringLiteral(".damaged-00")));
}

// A context the user picks is not the program's own: a damaged one neither moves nor falls back to its backup.
TEST_F(TarvixContext, AChosenDamagedFileChangesNothingEvenWithABackupBesideIt)
{
    CTarvixApp& app = startApp();
    ZKCalDataMap& map = *app.CalDataMap();
    map.m_robotType = 1;
    map.AddCalData(MeasuredCalibration::Make(5));
    map.SetActiveCal(5);
    const QString chosen = dataFolder() + QStringLiteral("chosen.spd");
    ASSERT_TRUE(app.SaveContext(chosen));
    map.AddCalData(MeasuredCalibration::Make(9));
    ASSERT_TRUE(app.SaveContext(chosen)); // chosen.spd.bak now holds calibration 5 alone
    QByteArray damaged = TestFiles::ReadAll(chosen);
    // With one byte missing nearly all of the file can be read before the failure, so the checks
    // below also cover data read but not accepted.
    damaged.chop(1);
    ASSERT_TRUE(TestFiles::WriteAll(chosen, damaged));
    // The map is made unlike both files, with type 2 and calibration 3 against type 1 and
    // calibration 5, so any change to it is visible.
    map.Clear();
    map.m_robotType = 2;
    // The calibration in use goes when a whole file replaces it; a solve may be working on it until then.
    auto inUse = std::make_unique<ProbedCalibration>(*MeasuredCalibration::Make(3));
    // The callback shares ownership of the flag: if the map still holds the calibration when the
    // test body ends, it is deleted later, when a local variable would be gone.
    auto replacedUnderTheLock = std::make_shared<bool>(false);
    // Runs as the calibration is deleted and notes whether the calibration lock is held at that
    // moment. Deleting it without the lock could pull it from under a running solve.
    inUse->onDelete = [replacedUnderTheLock, &lock = app.CalLock()] { *replacedUnderTheLock = HeldHere(lock); };
    map.AddCalData(std::move(inUse));
    map.SetActiveCal(3);

    QString error;
    EXPECT_FALSE(app.LoadChosenContext(chosen, &error));
    EXPECT_EQ(map.m_robotType, 2);
    EXPECT_EQ(map.GetCount(), 1);
    EXPECT_EQ(map.ActiveCal().m_calibrationId, 3);
    EXPECT_EQ(TestFiles::ReadAll(chosen), damaged) << "the user's file stays where it is";
    EXPECT_FALSE(QFile::exists(chosen + QStringLiteral(".damaged-00")));
    EXPECT_TRUE(error.contains(chosen)) << error.toStdString();
    // The damage is still reported to the user once, although nothing was moved or replaced.
    EXPECT_EQ(m_prompts.prompts().shown().size(), 1u);

    // Whole again, it is taken in.
    ASSERT_TRUE(TestFiles::WriteAll(chosen, TestFiles::ReadAll(chosen + QStringLiteral(".bak"))));
    EXPECT_TRUE(app.LoadChosenContext(chosen));
    EXPECT_EQ(map.m_robotType, 1);
    EXPECT_EQ(map.ActiveCal().m_calibrationId, 5);
    // Calibration 3 survived the refused load, so the flag was set by this second load, which must
    // hold the lock while it swaps the content and release it afterwards.
    EXPECT_TRUE(*replacedUnderTheLock);
    EXPECT_FALSE(HeldHere(app.CalLock()));
}

TEST_F(TarvixContext, EachSaveKeepsThePreviousFileAsTheBackupADamagedOneFallsBackTo)
{
    CTarvixApp& app = startApp();
    const QString backup = app.ContextFile() + QStringLiteral(".bak");
    ZKCalDataMap& map = *app.CalDataMap();
    map.m_robotType = 1;
    map.AddCalData(MeasuredCalibration::Make(5));
    map.SetActiveCal(5);
    ASSERT_TRUE(app.SaveContext());
    // The first save finds no earlier file, so there is nothing to keep as a backup.
    EXPECT_FALSE(QFile::exists(backup));
    const QByteArray first = TestFiles::ReadAll(app.ContextFile());
    map.AddCalData(MeasuredCalibration::Make(9));
    ASSERT_TRUE(app.SaveContext());
    // The backup is the previous file byte for byte, holding calibration 5 without 9.
    EXPECT_EQ(TestFiles::ReadAll(backup), first);

    // One byte short.
    QByteArray damaged = TestFiles::ReadAll(app.ContextFile());
    damaged.chop(1);
    ASSERT_TRUE(TestFiles::WriteAll(app.ContextFile(), damaged));
    map.Clear();
    QString error;
    // A load from the backup counts as a success, yet error is filled and a prompt shown, because
    // the latest changes are lost: calibration 9 was in the damaged file alone.
    EXPECT_TRUE(app.LoadContext({}, &error));
    EXPECT_EQ(map.m_robotType, 1);
    EXPECT_EQ(map.GetCount(), 1);
    EXPECT_EQ(map.ActiveCal().m_calibrationId, 5);
    const QString aside = app.ContextFile() + QStringLiteral(".damaged-00");
    EXPECT_EQ(TestFiles::ReadAll(aside), damaged);
    EXPECT_TRUE(error.contains(backup)) << error.toStdString();
    EXPECT_TRUE(error.contains(aside)) << error.toStdString();
    ASSERT_EQ(m_prompts.prompts().shown().size(), 1u);

    // Stopped before the next save: the file is still missing and the backup stands in for it again, silently.
    m_prompts.prompts().clear();
    // The damaged file was moved aside by the load before, so this load meets a missing file with
    // a backup, which is not reported again.
    map.Clear();
    EXPECT_TRUE(app.LoadContext());
    EXPECT_EQ(map.ActiveCal().m_calibrationId, 5);
    EXPECT_TRUE(m_prompts.prompts().shown().empty());

    // The next save writes the file anew; the backup stays the last file that was whole.
    ASSERT_TRUE(app.SaveContext());
    // The context file was missing at the time of this save, so there was no file to turn into a
    // new backup.
    EXPECT_EQ(TestFiles::ReadAll(backup), first);
}

// The robot interface the application builds works through the application: its saves write the application's
// context file, and its status texts reach the application's status line.
TEST_F(TarvixContext, TheRobotInterfaceSavesThroughTheApplication)
{
    CTarvixApp& app = startApp();
    app.CreateRobInterface();
    RobInterface& ri = *app.GetRobInterface();
    // Checked first, so that the file found below is known to come from SolutionComplete().
    ASSERT_FALSE(QFile::exists(app.ContextFile()));
    // The save takes place although the argument is false.
    ri.SolutionComplete(false);
    EXPECT_TRUE(QFile::exists(app.ContextFile()));
}

TEST_F(TarvixContext, DamagedFileAndBackupGiveTheDefaultsWithTheRobotTypeOfTheNewestSettings)
{
    CTarvixApp& app = startApp();
    app.CreateRobInterface();
    const QDateTime now = QDateTime::currentDateTime();
    // Ages in seconds before now: one hour, one minute and two hours. The second file is the
    // newest and stands for robot type 1.
    const std::pair<const char*, int> settings[] = { { "ZKRobotInterface_Kuka.bin", -3600 },
                                                     { "ZKRobotInterface_ABB.bin", -60 },
                                                     { "ZKRobotInterface_Simulation.bin", -7200 } };
    for (const auto& [name, age] : settings) {
        QFile file(dataFolder() + QString::fromLatin1(name));
        // The file stays open because setFileTime() needs an open file. Nothing is written to it,
        // so the choice has to rest on its name and time.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.setFileTime(now.addSecs(age), QFileDevice::FileModificationTime));
    }
    // The context file has the leading 1000 but a single byte after it; the backup below is too
    // short even for the number. Neither can be read.
    ASSERT_TRUE(TestFiles::WriteAll(app.ContextFile(), Hex("e8030000 01")));
    const QString backup = app.ContextFile() + QStringLiteral(".bak");
    ASSERT_TRUE(TestFiles::WriteAll(backup, Hex("e8")));

    QString error;
    EXPECT_FALSE(app.LoadContext({}, &error));
    EXPECT_EQ(app.CalDataMap()->m_robotType, 1);
    // The robot interface existed before the load and must follow the type chosen, or it and the
    // map would disagree.
    EXPECT_EQ(app.GetRobInterface()->GetRobType(), 1);
    EXPECT_EQ(app.CalDataMap()->GetCount(), 1);
    EXPECT_TRUE(error.contains(QStringLiteral("the default context is used. Its backup ") + backup))
        << error.toStdString();
    // The backup stays where it is: the second save from now replaces it.
    EXPECT_EQ(TestFiles::ReadAll(backup), Hex("e8"));
}

TEST_F(TarvixContext, OnlyAnAcceptedFileReplacesTheDefaultCalibration)
{
    CTarvixApp& app = startApp();
    ZKCalDataMap& map = *app.CalDataMap();
    map.AddCalData(MeasuredCalibration::Make(5));
    map.SetActiveCal(5);
    // The default calibration is shared by the whole process and is stored in the context file
    // too, so both files written below carry 9.
    ZKCalDataMap::DefaultCal().maxOutlierCount = 9;
    // Read to its end, then refused for a robot type outside 0-3.
    map.m_robotType = 4;
    const QString refused = root() + QStringLiteral("refused.spd");
    // Saving does not check the robot type; the range is tested on loading, after the default
    // calibration has been read from the file.
    ASSERT_TRUE(app.SaveContext(refused));
    map.m_robotType = 1;
    const QString accepted = root() + QStringLiteral("accepted.spd");
    ASSERT_TRUE(app.SaveContext(accepted));

    // A value different from the files' 9: if the refused load had put the default in place while
    // reading, 9 would show instead of 4.
    ZKCalDataMap::DefaultCal().maxOutlierCount = 4;
    map.m_robotType = 0;
    EXPECT_FALSE(app.LoadContext(refused));
    EXPECT_EQ(ZKCalDataMap::DefaultCal().maxOutlierCount, 4);
    EXPECT_EQ(map.m_robotType, 0);
    EXPECT_EQ(map.ActiveCal().m_calibrationId, 5);

    ASSERT_TRUE(app.LoadContext(accepted));
    EXPECT_EQ(ZKCalDataMap::DefaultCal().maxOutlierCount, 9);
    EXPECT_EQ(map.m_robotType, 1);
}

TEST_F(TarvixContext, MissingFileGivesKukaWithTheEngineModelWhenNoKukaModelFileExists)
{
    CTarvixApp& app = startApp();
    ZKCalDataMap& map = *app.CalDataMap();
    // A missing file is treated unlike a damaged one: calibration 5 is in use, yet the defaults
    // replace it.
    map.AddCalData(MeasuredCalibration::Make(5));
    EXPECT_FALSE(app.LoadContext());
    EXPECT_EQ(map.m_robotType, 2);
    EXPECT_EQ(map.GetCount(), 1);
    ZKCalibration& active = map.ActiveCal();
    EXPECT_EQ(active.m_calibrationId, 0xFFFF);
    // The engine's default model stays usable: a chain with base and tool links.
    EXPECT_EQ(active.Model().GetSegmentCount(), 8);
    EXPECT_NO_THROW(active.Model().GetTool());
    EXPECT_TRUE(active.storedRobotValid);
    EXPECT_EQ(map.m_savedCal.Model().GetSegmentCount(), 8);
    // A missing context is the normal first start and raises no prompt, although LoadContext()
    // returns false.
    EXPECT_TRUE(m_prompts.prompts().shown().empty());
}

TEST_F(TarvixContext, MissingFileGivesTheKukaModelFromTheProgramFolder)
{
    QDir(root()).mkpath(QStringLiteral("bin/Robot Models"));
    Manipulator kuka;
    kuka.BuildDefault();
    // The saved base has its flags cleared, so the full sets found below must have been set after
    // the file was read.
    kuka.GetBase().fullCalFlags.SetAll(false);
    ASSERT_TRUE(kuka.SaveManipulator(root() + QStringLiteral("bin/Robot Models/Kuka KR 5.ManipKin")));

    CTarvixApp& app = startApp();
    EXPECT_FALSE(app.LoadContext());
    Manipulator& model = app.CalDataMap()->ActiveCal().Model();
    ASSERT_EQ(model.GetSegmentCount(), 8);
    // Expected minimum and maximum per joint. They are not the engine's: its second joint, for
    // instance, ends at 180 where this one ends at 65.
    const double limits[6][2] = {
        { -155, 155 }, { -180, 65 }, { -15, 158 }, { -350, 350 }, { -130, 130 }, { -350, 350 }
    };
    // Segment 0 is the base, so joint i is found at segment i + 1.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(model.GetSegment(i + 1).JointVar.encoderLimitMin, limits[i][0]) << i;
        EXPECT_EQ(model.GetSegment(i + 1).JointVar.encoderLimitMax, limits[i][1]) << i;
    }
    // The flags are added up as 0 or 1, so a sum of 6 means that a set is complete. Base and tool
    // have three sets each.
    for (Segment6DOF* link : { &model.GetBase(), &model.GetTool() })
        for (const SixDOFFlags* flags : { &link->fullCalFlags, &link->driftCalFlags, &link->customCalFlags })
            EXPECT_EQ(flags->X + flags->Y + flags->Z + flags->Rx + flags->Ry + flags->Rz, 6);
    EXPECT_EQ(countLogLines(QStringLiteral("KukaRobot::BuildDefault: Default file located")), 1);
}

TEST_F(TarvixContext, KukaModelFileWithTooFewLinksKeepsTheModel)
{
    QDir(root()).mkpath(QStringLiteral("bin/Robot Models"));
    Manipulator shortModel;
    shortModel.BuildDefault();
    // After the first removal the list closes up, so the same index takes out the next link: 8 - 2
    // = 6.
    shortModel.Segments.DeleteAndRemoveAt(3); // base, four arm links and tool: six links
    shortModel.Segments.DeleteAndRemoveAt(3);
    ASSERT_TRUE(shortModel.SaveManipulator(root() + QStringLiteral("bin/Robot Models/Kuka KR 5.ManipKin")));

    CTarvixApp& app = startApp();
    Manipulator model;
    model.BuildDefault();
    // Called directly on a model of the test's own, to see that a refused file leaves it as it
    // was.
    EXPECT_FALSE(KukaRobotDefault::BuildDefault(model, app.ProgramFolder(), app.Log()));
    EXPECT_EQ(model.GetSegmentCount(), 8);
    // Still the engine's limit: the limits that go with an accepted file, 65 for this joint, are
    // not applied either.
    EXPECT_EQ(model.GetSegment(2).JointVar.encoderLimitMax, 180.0);
}

TEST_F(TarvixContext, SaveFailureIsReportedAndLeavesTheOldFile)
{
    CTarvixApp& app = startApp();
    QString error;
    // The parent folder does not exist, and the save does not create it.
    EXPECT_FALSE(app.SaveContext(root() + QStringLiteral("no/such/folder/Tarvix.spd"), &error));
    EXPECT_FALSE(error.isEmpty());

    // A folder in the way of the file: nothing is written, and no partial file replaces anything.
    ASSERT_TRUE(app.SaveContext());
    const QByteArray before = TestFiles::ReadAll(app.ContextFile());
    QDir().mkpath(app.ContextFile() + QStringLiteral(".dir"));
    EXPECT_FALSE(app.SaveContext(app.ContextFile() + QStringLiteral(".dir")));
    EXPECT_EQ(TestFiles::ReadAll(app.ContextFile()), before);
    // The folder made above matches this pattern as well, so the list counts files alone. A
    // temporary file left behind would appear in it.
    EXPECT_TRUE(dataFiles(QStringLiteral("Tarvix.spd.*")).isEmpty());
}

// Caps the size of every file the process writes, for the scope's lifetime; a write beyond it fails (EFBIG)
// instead of raising the signal.
class FileSizeCap
{
public:
    // The signal is ignored before the limit goes down, since its default action would end the
    // process. The limit is process-wide and applies to each file on its own, so the log is
    // subject to it too.
    explicit FileSizeCap(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit capped = m_saved;
        // Lowers the soft limit alone. The hard limit stays, because without privileges it could
        // not be raised again afterwards.
        capped.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &capped);
    }
    // The reverse order: the limit is lifted first, so that no write can meet the cap with the old
    // signal handler back in place.
    ~FileSizeCap()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_previousHandler);
    }

private:
    rlimit m_saved{};
    void (*m_previousHandler)(int) = nullptr;
};

TEST_F(TarvixContext, SaveThatFailsPartWayLeavesTheOldFileWhole)
{
    CTarvixApp& app = startApp();
    ASSERT_TRUE(app.SaveContext());
    const QByteArray before = TestFiles::ReadAll(app.ContextFile());
    // Four more calibrations make the new content outgrow the cap set below.
    for (quint16 id = 1; id <= 4; ++id)
        app.CalDataMap()->AddCalData(MeasuredCalibration::Make(id));

    QString error;
    {
        // The cap lies 1024 bytes beyond the old file's size, so the write gets under way and
        // fails before its end. The scope lifts it again.
        FileSizeCap cap(rlim_t(before.size()) + 1024);
        EXPECT_FALSE(app.SaveContext({}, &error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(TestFiles::ReadAll(app.ContextFile()), before);
    // The same save succeeds without the cap, so the failure left nothing behind that blocks later
    // ones.
    ASSERT_TRUE(app.SaveContext());
    EXPECT_GT(TestFiles::ReadAll(app.ContextFile()).size(), before.size());
}

// ---- Archives ----

using TarvixArchive = AppFixture;

TEST_F(TarvixArchive, NamesCarryStampIdValidityAndTheFirstFreeSerial)
{
    CTarvixApp& app = startApp();
    ZKCalDataMap& map = *app.CalDataMap();
    map.AddCalData(MeasuredCalibration::Make(7));
    map.SetActiveCal(7);
    // Both archives have the same stamp, id and validity, so the serial alone keeps the second
    // from replacing the first.
    app.ArchiveCalibration();
    app.ArchiveCalibration();
    EXPECT_EQ(dataFiles(QStringLiteral("CAL_*.rcal")),
              (QStringList{ QStringLiteral("CAL_0000-00-00_00-00-00_ID-7-Not Valid-00.rcal"),
                            QStringLiteral("CAL_0000-00-00_00-00-00_ID-7-Not Valid-01.rcal") }));
    // The content is the calibration's stored form, no header.
    EXPECT_EQ(TestFiles::ReadAll(dataFolder() + QStringLiteral("CAL_0000-00-00_00-00-00_ID-7-Not Valid-00.rcal")),
              TestBytes::StoreObject(map.ActiveCal()));

    ZKCalibration& cal = map.ActiveCal();
    cal.m_valid = true;
    // The third value is the day of the week and does not appear in the name: year 2014, month 6,
    // day 27, then 13:05:09.
    cal.m_timestamp = { 2014, 6, 5, 27, 13, 5, 9, 0 };
    cal.m_calibrationId = 12;
    app.ArchiveCalibration();
    // The serial starts at 00 again, as no archive with this stamp and id exists yet.
    EXPECT_TRUE(QFile::exists(dataFolder() + QStringLiteral("CAL_2014-06-27_13-05-09_ID-12-Valid-00.rcal")));
}

TEST_F(TarvixArchive, PurgeKeepsTwoHundredBeforeEachNewArchive)
{
    CTarvixApp& app = startApp();
    // The names run from 00-00-00 to 00-03-19, one second apart, since 199 = 3 * 60 + 19. Their
    // name order is their age.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(TestFiles::WriteAll(dataFolder()
                                            + QStringLiteral("CAL_2013-01-01_00-%1-%2_ID-1-Valid-00.rcal")
                                                  .arg(i / 60, 2, 10, QLatin1Char('0'))
                                                  .arg(i % 60, 2, 10, QLatin1Char('0')),
                                        "x"));
    // A later stamp than those of the 200 files, so the new archive sorts last. The third value is
    // again the weekday.
    app.CalDataMap()->ActiveCal().m_timestamp = { 2015, 1, 0, 1, 0, 0, 0, 0 };
    app.ArchiveCalibration();
    QStringList archives = dataFiles(QStringLiteral("CAL_*.rcal"));
    // The purge comes before the write: it finds 200, removes none, and the new archive makes 201.
    EXPECT_EQ(archives.size(), 201);
    EXPECT_EQ(archives.first(), QStringLiteral("CAL_2013-01-01_00-00-00_ID-1-Valid-00.rcal"));

    // Now 201 are found, the oldest is removed, and the new one brings the count back to 201.
    app.ArchiveCalibration();
    archives = dataFiles(QStringLiteral("CAL_*.rcal"));
    EXPECT_EQ(archives.size(), 201);
    EXPECT_EQ(archives.first(), QStringLiteral("CAL_2013-01-01_00-00-01_ID-1-Valid-00.rcal"));
    // The active calibration is the default one with id 65535; the stamp is unchanged, so the
    // serial moves on to 01.
    EXPECT_EQ(archives.last(), QStringLiteral("CAL_2015-01-01_00-00-00_ID-65535-Not Valid-01.rcal"));
}

TEST_F(TarvixArchive, AWriteCutShortLeavesNoArchiveAndTheNextOneTakesTheFirstSerial)
{
    CTarvixApp& app = startApp();
    ZKCalDataMap& map = *app.CalDataMap();
    map.AddCalData(MeasuredCalibration::Make(7));
    map.SetActiveCal(7);
    const QByteArray whole = TestBytes::StoreObject(map.ActiveCal());
    {
        // Half the size of the archive, so the write must stop in the middle.
        FileSizeCap cap(rlim_t(whole.size() / 2));
        app.ArchiveCalibration();
    }
    // The pattern leaves out the extension so that a partial file would be found as well.
    EXPECT_TRUE(dataFiles(QStringLiteral("CAL_*")).isEmpty());

    // What a kill inside a write leaves goes with the next archive.
    ASSERT_TRUE(
        TestFiles::WriteAll(dataFolder() + QStringLiteral("CAL_2020-01-01_00-00-00_ID-7-Valid.rcal.part-42"), "short"));
    app.ArchiveCalibration();
    // The list is exactly one file: the leftover part is gone, and the attempt that failed did not
    // use up serial 00.
    EXPECT_EQ(dataFiles(QStringLiteral("CAL_*")),
              QStringList{ QStringLiteral("CAL_0000-00-00_00-00-00_ID-7-Not Valid-00.rcal") });
    EXPECT_EQ(TestFiles::ReadAll(dataFolder() + QStringLiteral("CAL_0000-00-00_00-00-00_ID-7-Not Valid-00.rcal")),
              whole);
}

// ---- The solve thread ----

// Receives the application's posted messages on the test's thread.
class MessageCatcher
{
public:
    // The handler stores the message before it ends the loop, so WaitForMessage() finds it as soon
    // as exec() returns. The last message parameter is dropped.
    MessageCatcher()
        : m_window(QStringLiteral("main"), [this](unsigned message, quint64 wParam, qint64) {
              m_received.push_back({ message, wParam });
              m_loop.quit();
          })
    {}

    // Runs the event loop until a message arrived; the time-out only ends a test that would otherwise hang.
    bool WaitForMessage()
    {
        // A message already received has called quit() on a loop that was not running, which has
        // no effect; entering the loop then would wait for the time-out.
        if (m_received.empty()) {
            // Two minutes. Tied to the loop, so the timer is dropped if the catcher is destroyed
            // earlier.
            QTimer::singleShot(120000, &m_loop, &QEventLoop::quit);
            m_loop.exec();
        }
        return !m_received.empty();
    }

    // Handed to the application by address, so a test has to call SetMainWindow(nullptr) before
    // the catcher goes out of scope.
    MessageWindow m_window;
    std::vector<std::pair<unsigned, quint64>> m_received;

private:
    QEventLoop m_loop;
};

// One configuration of the outlier test with its expected outcome. In the cases used, runs is
// removed plus one, because a removal is followed by another solve.
struct OutlierCase
{
    const char* name;
    double maxTolerance;
    double avgTolerance;
    // How many poses may be removed. 0 switches the test off, while a negative value leaves it on
    // with no removal possible.
    int allowance;
    double noise;
    // Index from 0 of the pose given the gross error; -1 for none. Index 6 is pose 7.
    int grossPose;
    int runs;
    int removed;
    bool success;
};

class TarvixSolve : public AppFixture, public ::testing::WithParamInterface<OutlierCase>
{};

using TarvixSolveThread = AppFixture;

TEST_P(TarvixSolve, OutlierLoopRunsRemovesAndPostsAsConfigured)
{
    const OutlierCase& c = GetParam();
    CTarvixApp& app = startApp();
    MessageCatcher catcher;
    // Set before the solve starts, as the result is posted to this window.
    app.SetMainWindow(&catcher.m_window);

    auto cal = MeasuredCalibration::Make(7, c.noise, c.grossPose, 5.0);
    cal->maxTolerance = c.maxTolerance;
    cal->avgTolerance = c.avgTolerance;
    cal->maxOutlierCount = c.allowance;
    cal->poses.Get(3).Active = false; // every pose takes part again
    app.CalDataMap()->AddCalData(std::move(cal));
    app.CalDataMap()->SetActiveCal(7);

    app.StartSolveThread();
    ASSERT_TRUE(catcher.WaitForMessage());
    // One message for the whole solve, also when it took four runs.
    ASSERT_EQ(catcher.m_received.size(), 1u);
    EXPECT_EQ(catcher.m_received[0].first, ManipulatorCalibration::MANIPULATOR_CALIBRATION_DONE);
    EXPECT_EQ(catcher.m_received[0].second, c.success ? 1u : 0u);

    // A run logs one RMS line and a removal one line of its own, so the log shows how the loop
    // went.
    EXPECT_EQ(countLogLines(QStringLiteral("RMS: ")), c.runs);
    EXPECT_EQ(countLogLines(QStringLiteral("Eliminated Outlier: ")), c.removed);
    // The map is shared with the solve thread, so it is read under the lock.
    CriticalSectionLock lock(app.CalLock());
    ZKCalibration& solved = app.CalDataMap()->ActiveCal();
    int inactive = 0;
    for (quint64 i = 0; i < solved.poses.GetSize(); ++i)
        inactive += solved.poses.Get(i).Active ? 0 : 1;
    // Pose 3 was switched off before the solve. Had it stayed off, this count would be one too
    // high in the cases where it is not itself removed.
    EXPECT_EQ(inactive, c.removed);
    if (c.grossPose >= 0 && c.removed > 0) {
        EXPECT_FALSE(solved.poses.Get(quint64(c.grossPose)).Active);
    }
    EXPECT_TRUE(solved.showProgress);
    // One archive per solve, not per run, and it is there by the time the message arrives. Failed
    // solves are archived too.
    EXPECT_EQ(dataFiles(QStringLiteral("CAL_*.rcal")),
              QStringList{ QStringLiteral("CAL_0000-00-00_00-00-00_ID-7-Not Valid-00.rcal") });
    // The catcher is a local and is destroyed before the fixture's application, which must not
    // keep its address.
    app.SetMainWindow(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, TarvixSolve,
                         ::testing::Values(
                             // Both tolerances 0 (the engine's defaults): one run, its result stands.
                             OutlierCase{ "NoTestConfigured", 0.0, 0.0, 3, 0.5, -1, 1, 0, true },
                             // An allowance of 0 switches the test off too.
                             OutlierCase{ "NoAllowance", 0.001, 0.001, 0, 0.5, -1, 1, 0, true },
                             // A test that never passes: three removals, four runs, failure.
                             OutlierCase{ "NeverPasses", 0.001, 0.001, 3, 0.5, -1, 4, 3, false },
                             // A gross error on pose 7: the second run passes.
                             OutlierCase{ "PassesAfterOneRemoval", 0.05, 0.02, 2, 0.0, 6, 2, 1, true },
                             // A negative allowance counts as configured and fails at the first failed test.
                             OutlierCase{ "NegativeAllowance", 0.001, 0.001, -1, 0.5, -1, 1, 0, false }),
                         [](const ::testing::TestParamInfo<OutlierCase>& param) {
                             // The name becomes part of the test's name, so it must be unique and
                             // made of letters and digits.
                             return std::string(param.param.name);
                         });

TEST_F(TarvixSolveThread, CleanUpJoinsASolveStillWaitingForTheLock)
{
    CTarvixApp& app = startApp();
    MessageCatcher catcher;
    app.SetMainWindow(&catcher.m_window);
    app.CalDataMap()->AddCalData(MeasuredCalibration::Make(7));
    app.CalDataMap()->SetActiveCal(7);

    // Another user holds the calibration lock until the exit has begun.
    std::atomic<bool> held{ false };
    // The holder lets go once IsShuttingDown() is true. CleanUp() must therefore announce the exit
    // before it joins the solve thread; the other way round, all three threads would wait for one
    // another.
    std::thread holder([&] {
        CriticalSectionLock lock(app.CalLock());
        held = true;
        while (!app.IsShuttingDown())
            std::this_thread::yield();
    });
    // The solve may start only when the lock is taken, or it could run through before the exit
    // begins.
    while (!held)
        std::this_thread::yield();
    app.StartSolveThread();
    app.CleanUp();
    holder.join();

    EXPECT_EQ(app.CalDataMap(), nullptr);
    // The waiting solve was dropped: no archive, no result for a main window that is going.
    EXPECT_TRUE(dataFiles(QStringLiteral("CAL_*.rcal")).isEmpty());
    // Delivers anything already posted, so that an empty list means nothing was sent, not that it
    // is still queued.
    QCoreApplication::processEvents();
    EXPECT_TRUE(catcher.m_received.empty());
    // No solve starts after the exit began.
    app.StartSolveThread();
    app.SetMainWindow(nullptr);
}

TEST_F(TarvixSolveThread, ASolveOnAModelTheEngineCannotUseFailsAndIsArchived)
{
    CTarvixApp& app = startApp();
    MessageCatcher catcher;
    app.SetMainWindow(&catcher.m_window);
    // Unlike the other tests, which use measured calibrations, this one gives the solve nothing it
    // can compute.
    auto cal = std::make_unique<ZKCalibration>(); // an empty chain: no base or tool link
    cal->m_calibrationId = 4;
    app.CalDataMap()->AddCalData(std::move(cal));
    app.CalDataMap()->SetActiveCal(4);
    app.StartSolveThread();
    // A solve that fails early must still post its result, or whoever waits for the message would
    // never learn that it ended.
    ASSERT_TRUE(catcher.WaitForMessage());
    EXPECT_EQ(catcher.m_received[0].second, 0u);
    // The failed solve leaves its archive all the same.
    EXPECT_EQ(dataFiles(QStringLiteral("CAL_*.rcal")).size(), 1);
    app.SetMainWindow(nullptr);
}

} // namespace

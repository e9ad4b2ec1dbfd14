/*
 * Drives the file commands of CTarvixDlg from outside: export and import of weighted poses, saving
 * and loading of calibrations, models and contexts, and the KV export. The fixture puts a real
 * ZKCalDataMap behind the dialog and replaces the process's prompts with scripted ones. A test
 * queues file names and answers, calls a command's handler, then compares the written bytes, the
 * map, the shown messages and the recorded context calls. The queueing has to come first, because
 * the handler asks while it runs. Several refused commands are checked by serialising the map
 * before and after.
 */
#include "tarvix/TarvixDlg.h"
#include "tarvix/TarvixDlgServices.h"
#include "tarvix/ZKCalDataMap.h"
#include "tarvix/ZKCalibration.h"

#include "brontal/ManipCalPose.h"
#include "platform/Prompts.h"
#include "qorcore/foundation/CriticalSectionWrapper.h"
#include "qorcore/foundation/QorUserPrompter.h"

#include "ArchiveBytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The dialog's services over a real calibration map; the context file is only recorded.
class MapServices : public TarvixDlgServices
{
public:
    void SetMainWindow(MessageWindow*) override {}
    void SetRobotStatusHandler(std::function<void(const QString&)>) override {}
    bool LoadContext() override { return false; }
    bool SaveContext() override
    {
        calls << QStringLiteral("SaveContext");
        return true;
    }
    bool ConnectRobot(QStringList&, bool) override { return false; }
    void DisconnectRobot() override {}
    bool IsRobotLinkUp() override { return false; }
    bool ConnectInstrument(QStringList&) override { return false; }
    void SolutionComplete(bool) override {}
    void CalibrationMeasurementComplete(bool) override {}
    bool RunCalibration() override { return false; }
    void StartSolveThreadFromZeroOffsets() override {}
    // Hands the body the map's active calibration without taking lock. It can report true
    // unconditionally because the fixture makes calibration 5 active before it builds the dialog.
    bool WithActiveCal(const std::function<void(ZKCalibration&)>& body) override
    {
        body(map.ActiveCal());
        return true;
    }
    void OpenDocument(const QString&) override {}
    QString DataFolder() override { return QDir::tempPath(); }
    ZKCalDataMap* CalDataMap() override { return &map; }
    CriticalSectionWrapper& CalLock() override { return lock; }
    // Reports success without reading anything, so a test learns which path the dialog chose,
    // while the map stays as it was.
    bool LoadContextFrom(const QString& path) override
    {
        calls << QStringLiteral("LoadContextFrom(%1)").arg(path);
        return true;
    }
    bool SaveContextAs(const QString& path) override
    {
        calls << QStringLiteral("SaveContextAs(%1)").arg(path);
        return true;
    }
    bool IsDevFlagSet(const QString&) override { return false; }
    void LogInfo(const QString&) override {}

    ZKCalDataMap map;
    CriticalSectionWrapper lock;
    // Context calls in the order they were made. Tests compare the whole list, so an unwanted save
    // is noticed as well as a lacking one.
    QStringList calls;
};

// The joint argument is used twice, as the first joint value and as X of the measured point, so
// the poses made with 10.0 and 20.0 differ in more than their names.
ManipCalPose makePose(const QString& name, double joint)
{
    ManipCalPose pose;
    pose.Name = name;
    pose.JointValues = GenVec(6, 1);
    pose.JointValues.SetAt(0, joint);
    pose.MeasuredPoint = Vector(joint, 2.0, 3.0);
    return pose;
}

// A file that cannot be opened gives the same empty array as an empty file, so a comparison proves
// something only when the expected bytes are not empty.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening with WriteOnly truncates, so the former content is replaced, and the bytes are flushed
// when the QFile goes out of scope. A failed assertion leaves this helper but not the calling
// test.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList poseNames(const ZKCalibration& cal)
{
    QStringList names;
    for (quint64 i = 0; i < cal.poses.GetSize(); ++i)
        names << cal.poses[i].Name;
    return names;
}

class TarvixDlgFileCommandsTest : public ::testing::Test
{
protected:
    // The order matters: the scripted prompts are in place and the map has its active calibration
    // before the dialog is constructed, so the dialog never meets the real prompts or an empty
    // map.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        auto prompts = std::make_unique<ScriptedPrompts>();
        // The raw pointer has to be taken before the move. Ownership passes to Install, and the
        // fixture keeps this pointer to queue answers and read messages.
        m_prompts = prompts.get();
        m_previousPrompts = QorPrompts::Install(std::move(prompts));
        auto prompter = std::make_unique<ScriptedUserPrompter>();
        m_prompter = prompter.get();
        m_previousPrompter = QorUserPrompter::Install(std::move(prompter));

        // Calibration 5 active, with two poses and a 4 kg tool load on its model.
        ZKCalibration cal;
        cal.Model().BuildDefault();
        cal.m_calibrationId = 5;
        cal.Model().ToolLoad.Mass = 4.0;
        cal.Model().ToolLoad.CG = Vector(0.0, 0.0, 50.0);
        cal.poses.AddCopy(makePose(QStringLiteral("P1"), 10.0));
        cal.poses.AddCopy(makePose(QStringLiteral("P2"), 20.0));
        m_services.map.CopyCalData(cal);
        ASSERT_TRUE(m_services.map.SetActiveCal(5));
        m_dialog = std::make_unique<CTarvixDlg>(m_services);
    }
    void TearDown() override
    {
        // The dialog goes first, while the scripted prompts are still installed; the former
        // prompts are then put back in the reverse order of SetUp, so the next test finds the
        // process unchanged.
        m_dialog.reset();
        QorUserPrompter::Install(std::move(m_previousPrompter));
        QorPrompts::Install(std::move(m_previousPrompts));
    }

    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    ZKCalibration& Active() { return m_services.map.ActiveCal(); }
    // Serialises the whole map, so that equal bytes before and after a command show that no stored
    // value changed, not merely the ones a test thinks of.
    QByteArray MapBytes() { return TestBytes::StoreObject(m_services.map); }
    QStringList Messages() const
    {
        QStringList texts;
        for (const auto& shown : m_prompts->shown())
            texts << shown.text;
        return texts;
    }

    QTemporaryDir m_dir;
    // Declared before m_dialog, because the dialog is built on a reference to it and members are
    // destroyed in reverse order.
    MapServices m_services;
    // Not owned: it points into the installed prompts and is valid until TearDown puts the former
    // ones back. The same holds for m_prompter.
    ScriptedPrompts* m_prompts = nullptr;
    ScriptedUserPrompter* m_prompter = nullptr;
    std::unique_ptr<QorPrompts> m_previousPrompts;
    std::unique_ptr<QorUserPrompter> m_previousPrompter;
    std::unique_ptr<CTarvixDlg> m_dialog;
};

TEST_F(TarvixDlgFileCommandsTest, WeightedPoseFileIsAnObjectArrayOfPosesCarryingTheModelsToolLoad)
{
    const QString path = Path("set.wpd");
    m_prompts->QueueFiles({ path });
    m_dialog->OnFileExportweightedposes();
    EXPECT_TRUE(m_prompts->shown().empty());

    // What each pose must be stored as: the model's tool load made its own.
    ManipCalPose first = makePose(QStringLiteral("P1"), 10.0);
    ManipCalPose second = makePose(QStringLiteral("P2"), 20.0);
    // The loop runs over pointers because a list of the poses themselves would hold copies, and
    // first and second would stay unchanged.
    for (ManipCalPose* pose : { &first, &second }) {
        pose->OwnToolLoadUsed = true;
        pose->OwnToolLoad->Mass = 4.0;
        pose->OwnToolLoad->CG = Vector(0.0, 0.0, 50.0);
    }
    // Numbers are stored low byte first: 0200 is a count of 2, and 0c00 is 12, the length of
    // "ManipCalPose". The second pose is introduced by 0180, that is 0x8001, whose high bit says
    // that a class already in the archive is meant, so the class name is not written again.
    const QByteArray expected = TestBytes::Hex("0200"            // two elements
                                               "ffff 0000 0c00") // new class, schema 0, name length 12
                                + QByteArray("ManipCalPose") + TestBytes::StoreObject(first)
                                + TestBytes::Hex("0180") // the class stored first (index 1)
                                + TestBytes::StoreObject(second);
    EXPECT_EQ(fileBytes(path).toHex(), expected.toHex());
    // The calibration's own poses are not changed by the export.
    EXPECT_FALSE(Active().poses[0].OwnToolLoadUsed);
}

TEST_F(TarvixDlgFileCommandsTest, ExportingAgainAddsToTheFileAndMarksRepeatedNames)
{
    // Three exports go to one file. The first gives P1 and P2. The second finds both names taken
    // and adds one star to each. In the third, P1 meets P1 and P1* and becomes P1**, and "p 1"
    // counts as the same name, meets P1, P1* and P1**, and becomes "p 1***". The pose's own
    // spelling is kept in front of the stars.
    const QString path = Path("set.wpd");
    for (int i = 0; i < 2; ++i) {
        m_prompts->QueueFiles({ path });
        m_dialog->OnFileExportweightedposes();
    }
    // Letter case and blanks do not make a name different.
    Active().poses[1].Name = QStringLiteral("p 1");
    m_prompts->QueueFiles({ path });
    m_dialog->OnFileExportweightedposes();

    QorObArray<ManipCalPose> poses;
    // Reading the file back as one array shows that the added poses were merged under a single
    // count, not appended as further arrays.
    ASSERT_TRUE(TestBytes::Load(fileBytes(path), [&](CArchive& ar) { poses.SerializeObArray(ar); }));
    QStringList names;
    for (quint64 i = 0; i < poses.GetSize(); ++i)
        names << poses[i].Name;
    EXPECT_EQ(names, (QStringList{ "P1", "P2", "P1*", "P2*", "P1**", "p 1***" }));
    EXPECT_TRUE(m_prompts->shown().empty());
}

TEST_F(TarvixDlgFileCommandsTest, ExportToADamagedFileStopsWithTheReasonAndKeepsTheFile)
{
    const QString path = Path("set.wpd");
    // Announces three elements and a new class with schema 0, then ends before the length of the
    // class name. The export has to read the existing poses before it writes, so the failure must
    // surface while the file is still untouched.
    const QByteArray damaged = TestBytes::Hex("0300ffff0000");
    writeBytes(path, damaged);
    m_prompts->QueueFiles({ path });
    m_dialog->OnFileExportweightedposes();
    EXPECT_EQ(m_prompts->shown().size(), 1u);
    EXPECT_EQ(fileBytes(path), damaged);
}

TEST_F(TarvixDlgFileCommandsTest, ImportFillsTheChosenCalibrationAndMakesItActiveAndClosed)
{
    const QString path = Path("set.wpd");
    m_prompts->QueueFiles({ path });
    m_dialog->OnFileExportweightedposes();

    // Calibration 6 exists, so 7 is proposed; the user picks the existing 6, whose poses are replaced.
    ZKCalibration six = Active();
    six.m_calibrationId = 6;
    six.poses.DeleteAll();
    six.poses.AddCopy(makePose(QStringLiteral("old"), 1.0));
    m_services.map.CopyCalData(six);
    // Adding calibration 6 must not make it active; otherwise the check after the import could
    // pass without the import having switched anything.
    ASSERT_EQ(Active().m_calibrationId, 5);

    m_prompts->QueueFiles({ path });
    m_prompter->QueueAnswer(true, QStringLiteral("6"));
    m_dialog->OnFileImportweightedposes();

    ASSERT_EQ(m_prompter->questions().size(), 1u);
    EXPECT_EQ(m_prompter->questions()[0].prompt, QStringLiteral("Enter import target calibration ID number:"));
    EXPECT_EQ(m_prompter->questions()[0].initialAnswer, QStringLiteral("7"));
    ZKCalibration& active = Active();
    EXPECT_EQ(active.m_calibrationId, 6);
    EXPECT_FALSE(active.IsOpen());
    EXPECT_FALSE(active.buildOffsetTable);
    EXPECT_EQ(poseNames(active), (QStringList{ "P1", "P2" }));
    // The old pose was made without its own tool load, so this flag can only have come from the
    // file, where the export had set it.
    EXPECT_TRUE(active.poses[0].OwnToolLoadUsed);
    EXPECT_EQ(active.poses[0].OwnToolLoad->Mass, 4.0);
    // The import stays in memory until the context is next saved.
    EXPECT_TRUE(m_services.calls.isEmpty());
    EXPECT_TRUE(m_prompts->shown().empty());
}

TEST_F(TarvixDlgFileCommandsTest, ImportOfADamagedFileOrACancelledIdChangesNothing)
{
    const QString path = Path("set.wpd");
    m_prompts->QueueFiles({ path });
    m_dialog->OnFileExportweightedposes();
    const QByteArray whole = fileBytes(path);
    const QByteArray before = MapBytes();

    m_prompts->QueueFiles({ path });
    // Cancels the question about the target id. The file itself was good, so this covers the way
    // out after a successful read.
    m_prompter->QueueAnswer(false);
    m_dialog->OnFileImportweightedposes();
    EXPECT_EQ(m_prompter->questions().size(), 1u);

    // Cutting five bytes damages the end of the file, while its count and first pose are still
    // whole. Nothing may be imported from such a file, not even the readable part. The question
    // count stays at 1, left from the cancelled import above.
    writeBytes(path, whole.left(whole.size() - 5));
    m_prompts->QueueFiles({ path });
    m_dialog->OnFileImportweightedposes();
    EXPECT_EQ(m_prompter->questions().size(), 1u) << "a damaged file asks for no target";
    EXPECT_EQ(m_prompts->shown().size(), 1u);

    EXPECT_EQ(MapBytes().toHex(), before.toHex());
    EXPECT_EQ(m_services.map.GetCount(), 1);
    EXPECT_EQ(Active().m_calibrationId, 5);
}

TEST_F(TarvixDlgFileCommandsTest, CalibrationFileRoundTripsAndReplacesTheActiveOneOfItsId)
{
    const QString path = Path("five.cal");
    m_prompts->QueueFiles({ path });
    m_dialog->OnFileSavecalibration();
    // The file is the bare stored form of the calibration, with nothing in front of or behind it.
    EXPECT_EQ(fileBytes(path).toHex(), TestBytes::StoreObject(Active()).toHex());

    // Empties the active calibration in memory, so the names checked below must have come from the
    // file.
    Active().poses.DeleteAll();
    m_prompts->QueueFiles({ path });
    m_dialog->OnFileLoadcalibration();
    EXPECT_EQ(Active().m_calibrationId, 5);
    EXPECT_EQ(poseNames(Active()), (QStringList{ "P1", "P2" }));
    // One entry for a save and a load together: the load stores the context. That saving a
    // calibration does not is shown by the next test, whose list stays empty after a successful
    // save.
    EXPECT_EQ(m_services.calls, QStringList{ "SaveContext" });
    EXPECT_TRUE(m_prompts->shown().empty());
}

TEST_F(TarvixDlgFileCommandsTest, CalibrationFileThatCannotBeUsedChangesNothing)
{
    const QString path = Path("five.cal");
    m_prompts->QueueFiles({ path });
    m_dialog->OnFileSavecalibration();
    const QByteArray whole = fileBytes(path);
    // Taken after the successful save and before the three failing commands, so the comparison
    // covers exactly those.
    const QByteArray before = MapBytes();

    // A file that is not there, a folder that is not there, and a damaged file.
    m_prompts->QueueFiles({ Path("missing.cal") });
    m_dialog->OnFileLoadcalibration();
    m_prompts->QueueFiles({ Path("no/such/folder/x.cal") });
    m_dialog->OnFileSavecalibration();
    writeBytes(path, whole.left(whole.size() / 2));
    m_prompts->QueueFiles({ path });
    m_dialog->OnFileLoadcalibration();

    const QStringList messages = Messages();
    // The third message, for the damaged file, is counted but its wording is left open. The
    // assertion also guards the indexing below.
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0], QStringLiteral("Could not open file"));
    EXPECT_EQ(messages[1], QStringLiteral("Could not open file"));
    EXPECT_EQ(MapBytes().toHex(), before.toHex());
    EXPECT_TRUE(m_services.calls.isEmpty());
}

TEST_F(TarvixDlgFileCommandsTest, ModelFileRoundTripsAndADamagedOneIsRefused)
{
    // Loading a model changes the process's default calibration too; the other tests must find it as it was.
    const QString defaultModel = Path("default.ManipKin");
    ASSERT_TRUE(ZKCalDataMap::DefaultCal().Model().SaveManipulator(defaultModel));
    // Puts the default model back from its destructor, so this happens even when an ASSERT leaves
    // the test early. The object is local, so it runs before the fixture's temporary folder with
    // the saved model is removed.
    struct Restore
    {
        QString path;
        ~Restore()
        {
            // The map is a throwaway: what is wanted is the load's effect on the process-wide
            // default calibration.
            ZKCalDataMap scratch;
            scratch.LoadManipulator(path);
        }
    } restore{ defaultModel };

    const QString path = Path("robot.ManipKin");
    m_prompts->QueueFiles({ path });
    m_dialog->OnFileSavemodel();
    const QByteArray model = fileBytes(path);
    ASSERT_FALSE(model.isEmpty());

    // Moves the mass away from the saved 4.0, so that reading 4.0 after the load proves that the
    // file was applied.
    Active().Model().ToolLoad.Mass = 9.0;
    m_prompts->QueueFiles({ path });
    m_dialog->OnFileLoadmodel();
    EXPECT_EQ(Active().Model().ToolLoad.Mass, 4.0);
    EXPECT_EQ(m_services.calls, QStringList{ "SaveContext" });

    // A missing file ends quietly; a damaged one says why. Neither changes the map or saves the context.
    const QByteArray before = MapBytes();
    m_prompts->QueueFiles({ Path("missing.ManipKin") });
    m_dialog->OnFileLoadmodel();
    EXPECT_TRUE(Messages().isEmpty());
    writeBytes(path, model.left(model.size() / 2));
    m_prompts->QueueFiles({ path });
    m_dialog->OnFileLoadmodel();
    EXPECT_EQ(MapBytes().toHex(), before.toHex());
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages()[0].startsWith(QStringLiteral("Unable to read model file ") + path))
        << Messages()[0].toStdString();
    EXPECT_EQ(m_services.calls, QStringList{ "SaveContext" });
}

TEST_F(TarvixDlgFileCommandsTest, ContextCommandsUseTheChosenFileAndLoadingAsksFirst)
{
    // The name has no extension; the recorded path ends in "copy.spd", so the command adds it.
    m_prompts->QueueFiles({ Path("copy") });
    m_dialog->OnFileSavecontext();

    // Three loads follow: refused at the question, confirmed with a file, and confirmed but
    // cancelled in the file choice. Just the second reaches the services, which is why one
    // LoadContextFrom is recorded against three shown questions.
    m_prompts->QueueAnswer(Prompt::IDNO);
    m_dialog->OnFileLoadcontext();
    m_prompts->QueueAnswer(Prompt::IDYES);
    m_prompts->QueueFiles({ Path("other.spd") });
    m_dialog->OnFileLoadcontext();
    m_prompts->QueueAnswer(Prompt::IDYES);
    m_prompts->QueueFiles({});
    m_dialog->OnFileLoadcontext();

    EXPECT_EQ(m_services.calls,
              (QStringList{ "SaveContextAs(" + Path("copy.spd") + ")", "LoadContextFrom(" + Path("other.spd") + ")" }));
    ASSERT_EQ(m_prompts->shown().size(), 3u);
    EXPECT_EQ(m_prompts->shown()[0].text,
              QStringLiteral("This will overwrite the existing context.\rDo you want to continue?"));
}

// The stamp goes in place of everything from the last dot on, followed by .RobotCal. The hour is
// padded with a blank on its right, so 9:05:03 becomes "9 -05-03" and midnight "0 -00-00", while
// 23:59:58 needs no padding. A path without a dot gives an empty string.
TEST(TarvixDlgKvExport, NameCarriesTheLocalTimeWithTheHourLeftAligned)
{
    const struct
    {
        const char* chosen;
        QDateTime now;
        const char* expected;
    } cases[] = {
        { "C:\\x\\cal.RobotCal", QDateTime(QDate(2014, 3, 1), QTime(9, 5, 3)),
          "C:\\x\\cal_2014-03-01_9 -05-03.RobotCal" },
        { "/data/a.b/cal.RobotCal", QDateTime(QDate(2014, 12, 31), QTime(23, 59, 58)),
          "/data/a.b/cal_2014-12-31_23-59-58.RobotCal" },
        { "/data/a.b/cal", QDateTime(QDate(2014, 12, 31), QTime(0, 0, 0)), "/data/a_2014-12-31_0 -00-00.RobotCal" },
        { "/data/cal", QDateTime(QDate(2014, 12, 31), QTime(0, 0, 0)), "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CTarvixDlg::KvExportPath(QString::fromLatin1(c.chosen), c.now), QString::fromLatin1(c.expected))
            << c.chosen;
}

TEST_F(TarvixDlgFileCommandsTest, KvExportWritesTheActiveCalibrationsStoredForm)
{
    const QString path = Path("out.RobotCal");
    // Called directly, the export writes to exactly the given path. The menu command puts the time
    // into the name first, so the second file has to be found by pattern.
    m_dialog->ExportKV_Calibration(path);
    EXPECT_EQ(fileBytes(path).toHex(), TestBytes::StoreObject(Active()).toHex());

    m_prompts->QueueFiles({ Path("kv.RobotCal") });
    m_dialog->OnDiagnosticsExportKvFormattedData();
    const QStringList written = QDir(m_dir.path()).entryList({ "kv_*.RobotCal" }, QDir::Files);
    // Also guards written[0] below, which would be out of range if the command had written
    // nothing.
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(fileBytes(m_dir.filePath(written[0])), fileBytes(path));
}

} // namespace

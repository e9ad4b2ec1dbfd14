// Feeds arbitrary bytes to the application as its context file. A file it refuses must leave everything as it was,
// the calibrations in use and the process's default calibration alike; a file it takes in must save, load and save
// again to the same bytes, so that opening and closing the program never changes a context.
#include "FuzzSupport.h"

#include "brontal/ManipCalPose.h"
#include "platform/CArchive.h"
#include "tarvix/TarvixApp.h"
#include "tarvix/ZKCalDataMap.h"
#include "tarvix/ZKToolData.h"

#include <QBuffer>
#include <QFile>
#include <memory>

namespace {

QByteArray stored(CObject& object)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    object.Serialize(ar);
    ar.Close();
    return bytes;
}

// A solved calibration of the default robot with measured poses, a tool and gravity along -Y.
std::unique_ptr<ZKCalibration> measuredCalibration(quint16 id, int poses)
{
    auto calibration = std::make_unique<ZKCalibration>();
    calibration->Model().BuildDefault();
    calibration->StoreRobot();
    calibration->m_calibrationId = id;
    calibration->m_toolId = 1;
    calibration->m_valid = true;
    calibration->m_timestamp = { 2026, 3, 2, 17, 9, 41, 5, 0 };
    calibration->Model().SetGravityVectorInPart(Vector(0.0, -1.0, 0.0));
    ZKToolData tool;
    tool.m_toolNo = 1;
    tool.m_mass = 2.5;
    tool.m_cm = Vector(0.0, 0.0, 60.0);
    tool.m_pToolSegment->nominalValues.Translation = Vector(0.0, 0.0, 150.0);
    calibration->m_toolDataMap.AddToolData(tool);
    for (int i = 0; i < poses; ++i) {
        auto pose = std::make_unique<ManipCalPose>();
        pose->Name = QStringLiteral("P%1").arg(i + 1);
        pose->JointValues.SetSize(6, 1);
        pose->JointValues[i % 6] = 10.0 * (i + 1);
        pose->MeasuredPoint = Vector(1200.0 + i, -30.0, 1500.0 - i);
        calibration->poses.Add(std::move(pose));
    }
    return calibration;
}

// The one application of the run, without its start-up: that would install crash hooks and start a log, neither
// of which the context reader needs.
CTarvixApp& application()
{
    static CTarvixApp app;
    return app;
}

// What every input starts from: a map whose calibration and default differ from anything a file makes by chance.
struct Baseline
{
    Baseline()
    {
        defaultCal = ZKCalDataMap::DefaultCal();
        defaultCal.maxOutlierCount = 7;
        map.m_robotType = 3;
        map.AddCalData(measuredCalibration(21, 2));
        map.SetActiveCal(21);
        map.SaveCalibration();
        Restore();
        mapBytes = stored(*application().CalDataMap());
        defaultBytes = stored(ZKCalDataMap::DefaultCal());
    }

    void Restore()
    {
        ZKCalDataMap::DefaultCal() = defaultCal;
        *application().CalDataMap() = map;
    }

    ZKCalibration defaultCal;
    ZKCalDataMap map;
    QByteArray mapBytes;
    QByteArray defaultBytes;
};

QByteArray saveContext(const QString& name)
{
    const QString path = fuzz::ScratchFile(name, {});
    if (!application().SaveContext(path))
        fuzz::Fail("a context that was taken in cannot be saved");
    return fuzz::ReadFileBytes(path);
}

} // namespace

void WriteSeeds(const fuzz::SeedFolder& seeds)
{
    CTarvixApp& app = application();
    ZKCalDataMap& map = *app.CalDataMap();
    const QString path = fuzz::ScratchFile(QStringLiteral("seed.spd"), {});
    const auto add = [&](const QString& name) {
        if (!app.SaveContext(path))
            fuzz::Fail("a seed context cannot be saved");
        seeds.Add(name, fuzz::ReadFileBytes(path));
    };

    // A fresh program's context: the default calibration alone.
    map.Clear();
    map.m_robotType = 2;
    map.ActiveCal().Model().BuildDefault();
    map.SaveCalibration();
    add(QStringLiteral("default"));

    // An ABB cell with two measured calibrations, the second open and active.
    map.Clear();
    map.m_robotType = 1;
    map.AddCalData(measuredCalibration(4, 3));
    map.AddCalData(measuredCalibration(9, 5));
    map.SetActiveCal(9);
    map.SaveCalibration();
    map.ActiveCal().Open();
    add(QStringLiteral("two-calibrations"));

    // The older form: the robot type, then a single calibration.
    auto single = measuredCalibration(3, 2);
    QByteArray older;
    {
        QBuffer buffer(&older);
        buffer.open(QIODevice::WriteOnly);
        CArchive ar(&buffer, CArchive::store);
        ar << qint32(0);
        single->Serialize(ar);
        ar.Close();
    }
    seeds.Add(QStringLiteral("older-form"), older);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Baseline baseline;
    baseline.Restore();
    CTarvixApp& app = application();

    const QString path = fuzz::ScratchFile(QStringLiteral("Tarvix.spd"), fuzz::Bytes(data, size));
    const bool loaded = app.LoadContext(path);
    // A refused file is renamed aside; the next input must find no such file in the way.
    QFile::remove(path + QStringLiteral(".damaged-00"));
    if (!loaded) {
        if (stored(ZKCalDataMap::DefaultCal()) != baseline.defaultBytes)
            fuzz::Fail("a refused context replaced the default calibration");
        if (stored(*app.CalDataMap()) != baseline.mapBytes)
            fuzz::Fail("a refused context changed the calibrations in use");
        return 0;
    }

    const QByteArray once = saveContext(QStringLiteral("once.spd"));
    if (!app.LoadContext(fuzz::ScratchFile(QStringLiteral("again.spd"), once)))
        fuzz::Fail("a context that was taken in and saved does not load");
    if (saveContext(QStringLiteral("twice.spd")) != once)
        fuzz::Fail("a context saved, loaded and saved again changed");
    return 0;
}

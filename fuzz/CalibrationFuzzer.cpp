// Feeds arbitrary bytes to the stored form of a calibration (poses, settings, results and both robot models), as
// calibration files and archives hold it. A stream that reads must store again and read back to the same bytes:
// what a file holds survives being opened and saved.
#include "FuzzSupport.h"

#include "brontal/ManipCalPose.h"
#include "brontal/ManipulatorCalibration.h"
#include "platform/CArchive.h"

#include <QBuffer>
#include <memory>

namespace {

QByteArray stored(ManipulatorCalibration& calibration)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    calibration.Serialize(ar);
    ar.Close();
    return bytes;
}

// True when the bytes read as a calibration.
bool load(const QByteArray& bytes, ManipulatorCalibration& calibration)
{
    QByteArray input = bytes;
    QBuffer buffer(&input);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    try {
        calibration.Serialize(ar);
    } catch (const CException&) {
        return false;
    }
    return true;
}

} // namespace

void WriteSeeds(const fuzz::SeedFolder& seeds)
{
    ManipulatorCalibration calibration;
    seeds.Add(QStringLiteral("new"), stored(calibration));

    // A calibration of the default robot with two measured poses, a nominal point and a stored model.
    calibration.Model().BuildDefault();
    calibration.StoreRobot();
    calibration.name = QStringLiteral("cell 4");
    for (int i = 0; i < 2; ++i) {
        auto pose = std::make_unique<ManipCalPose>();
        pose->Name = QStringLiteral("P%1").arg(i + 1);
        pose->JointValues.SetSize(6, 1);
        pose->JointValues[i] = 12.5 * (i + 1);
        pose->ToolPoint = Vector(0.0, 0.0, 150.0);
        pose->MeasuredPoint = Vector(1200.0 + i, -30.0, 1500.0);
        calibration.poses.Add(std::move(pose));
    }
    calibration.nominalPoints.Add(QStringLiteral("P1"), Vector(1200.0, -30.0, 1500.0));
    seeds.Add(QStringLiteral("two-poses"), stored(calibration));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ManipulatorCalibration calibration;
    if (!load(fuzz::Bytes(data, size), calibration))
        return 0;
    const QByteArray once = stored(calibration);
    ManipulatorCalibration again;
    if (!load(once, again))
        fuzz::Fail("a calibration that was read, stored again, does not read");
    if (stored(again) != once)
        fuzz::Fail("a calibration stored, read and stored again changed");
    return 0;
}

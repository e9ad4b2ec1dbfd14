// Feeds arbitrary bytes to the weighted pose file reader (".wpd": an array of measured poses in their stored form).
// A file is read whole or refused with the archive error; a file that is read stores and reads back to the same
// bytes, so an import followed by an export never changes a pose.
#include "FuzzSupport.h"

#include "brontal/ManipCalPose.h"
#include "platform/CArchive.h"
#include "qorcore/foundation/QorObArray.h"

#include <QBuffer>

namespace {

QByteArray stored(QorObArray<ManipCalPose>& poses)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    poses.SerializeObArray(ar);
    ar.Close();
    return bytes;
}

// False when the bytes are refused; the archive error is the only way a reader may refuse them.
bool read(const QByteArray& bytes, QorObArray<ManipCalPose>& poses)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    try {
        CArchive ar(&buffer, CArchive::load);
        poses.SerializeObArray(ar);
        ar.Close();
        return true;
    } catch (const CException&) {
        return false;
    }
}

} // namespace

void WriteSeeds(const fuzz::SeedFolder& seeds)
{
    QorObArray<ManipCalPose> poses;
    seeds.Add(QStringLiteral("empty.wpd"), stored(poses));
    for (int i = 0; i < 3; ++i) {
        ManipCalPose pose;
        pose.Name = QStringLiteral("P%1").arg(i + 1);
        pose.JointValues = GenVec(6, 1);
        pose.JointValues.SetAt(i, 10.0 * (i + 1));
        pose.MeasuredPoint = Vector(1200.0 + i, -30.0, 1500.0 - i);
        pose.OrientationMeasured = i == 1;
        pose.OwnToolLoadUsed = i == 2;
        poses.AddCopy(pose);
    }
    seeds.Add(QStringLiteral("three-poses.wpd"), stored(poses));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QorObArray<ManipCalPose> poses;
    if (!read(fuzz::Bytes(data, size), poses))
        return 0;
    const QByteArray once = stored(poses);
    QorObArray<ManipCalPose> again;
    if (!read(once, again))
        fuzz::Fail("a pose file that was read and stored again cannot be read");
    if (stored(again) != once)
        fuzz::Fail("a pose file stored, read and stored again changed");
    return 0;
}

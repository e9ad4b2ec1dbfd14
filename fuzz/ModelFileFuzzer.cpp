// Feeds arbitrary bytes to the robot model file reader (".ManipKin"). A file that cannot be read must leave the
// model in use exactly as it was, and give a reason.
#include "FuzzSupport.h"

#include "brontal/Manipulator.h"
#include "brontal/Segment6DOF.h"
#include "brontal/SegmentHR.h"
#include "platform/CArchive.h"

#include <QBuffer>
#include <QDir>
#include <memory>

namespace {

// A model saved with the project's writer, as bytes.
QByteArray savedModel(Manipulator& model)
{
    const QString path = QDir(fuzz::ScratchFolder()).filePath(QStringLiteral("seed.ManipKin"));
    if (!model.SaveManipulator(path))
        fuzz::Fail("the seed model could not be saved");
    return fuzz::ReadFileBytes(path);
}

std::unique_ptr<Manipulator> defaultModel()
{
    auto model = std::make_unique<Manipulator>();
    model->BuildDefault();
    return model;
}

// The whole model in its stored form (links, base and tool, load and gravity) and its name, kept in memory.
QByteArray state(Manipulator& model)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    model.Serialize(ar);
    ar.Close();
    return bytes + model.Name.toUtf8();
}

} // namespace

void WriteSeeds(const fuzz::SeedFolder& seeds)
{
    Manipulator model;
    model.BuildDefault();
    seeds.Add(QStringLiteral("default.ManipKin"), savedModel(model));

    // Every kind of link in one model.
    model.Segments.InsertAt(2, *std::make_unique<SegmentHR>().release());
    model.Segments.InsertAt(3, *std::make_unique<Segment6DOF>().release());
    seeds.Add(QStringLiteral("mixed.ManipKin"), savedModel(model));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<Manipulator> model = defaultModel();
    static const QByteArray before = state(*model);

    const QString path = fuzz::ScratchFile(QStringLiteral("input.ManipKin"), fuzz::Bytes(data, size));
    QString error;
    if (model->LoadManipulator(path, &error)) {
        // Read: the model holds the file's links now; start the next input from the default again.
        model = defaultModel();
        return 0;
    }
    if (error.isEmpty())
        fuzz::Fail("a model file was refused without a reason");
    if (state(*model) != before)
        fuzz::Fail("a model file that was refused changed the model");
    return 0;
}

// Feeds arbitrary bytes to the robot interface as the settings file of each robot type that has a driver, through
// the load the interface does before every robot connect. The file holds the driver's version bytes and then the
// interface's; the versions are read and not judged, so a file reads exactly when it holds them all. A file that
// reads stays where it is; one that does not is moved aside whole, the program is asked to quit once, and nothing
// else changes: not the driver in use, not the robot type, not what the interface would store.
#include "FuzzSupport.h"

#include "platform/CArchive.h"
#include "qorcore/foundation/CriticalSectionWrapper.h"
#include "tarvix/RobInterface.h"
#include "tarvix/TarvixApp.h"
#include "tarvix/ZKCalDataMap.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <memory>

namespace {

struct Type
{
    int robotType;
    qsizetype versionBytes; // the driver's, then the interface's one
};
constexpr Type kTypes[] = { { RobInterface::Simulation, 2 }, { RobInterface::Abb, 3 } };

QString DataFolder()
{
    return fuzz::ScratchFolder() + QStringLiteral("/data/");
}

// The application, and a robot interface on the scratch data folder whose quit requests are counted.
struct Setup
{
    Setup()
    {
        QDir().mkpath(DataFolder());
        robInterface = std::make_unique<RobInterface>(*app.CalDataMap(), app.CalLock(), DataFolder(), app);
        robInterface->SetQuitRequest([this] { ++quitRequests; });
    }

    CTarvixApp app;
    std::unique_ptr<RobInterface> robInterface;
    int quitRequests = 0;
};

Setup& Instance()
{
    static Setup setup;
    return setup;
}

QByteArray Stored(RobInterface& robInterface)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    robInterface.Serialize(ar);
    ar.Close();
    return bytes;
}

void EmptyDataFolder()
{
    QDir folder(DataFolder());
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
        folder.remove(name);
}

} // namespace

void WriteSeeds(const fuzz::SeedFolder& seeds)
{
    Setup& setup = Instance();
    for (const Type& type : kTypes) {
        if (!setup.robInterface->SetRobotTypeAndEstablish(type.robotType))
            fuzz::Fail("a robot type with a driver could not be set");
        setup.robInterface->SaveSettings();
        const QString name = RobInterface::SettingsFileNameOf(type.robotType);
        seeds.Add(name, fuzz::ReadFileBytes(DataFolder() + name));
    }
    // What a file system leaves after a crash in the middle of the first write.
    seeds.Add(QStringLiteral("empty"), QByteArray());
    EmptyDataFolder();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup& setup = Instance();
    RobInterface& robInterface = *setup.robInterface;
    const QByteArray input = fuzz::Bytes(data, size);
    for (const Type& type : kTypes) {
        if (!robInterface.SetRobotTypeAndEstablish(type.robotType))
            fuzz::Fail("a robot type with a driver could not be set");
        // Changing the driver stores the settings of the one before.
        EmptyDataFolder();
        const QString path = DataFolder() + RobInterface::SettingsFileNameOf(type.robotType);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(input) != input.size())
            fuzz::Fail("cannot write the settings file");
        file.close();

        const Robot* driver = robInterface.GetRobot();
        const QByteArray storedBefore = Stored(robInterface);
        setup.quitRequests = 0;
        robInterface.LoadSettings();

        if (robInterface.GetRobot() != driver || robInterface.GetRobType() != type.robotType)
            fuzz::Fail("loading the settings changed the driver or the robot type");
        if (Stored(robInterface) != storedBefore)
            fuzz::Fail("loading the settings changed what the interface stores");
        const QStringList files = QDir(DataFolder()).entryList(QDir::Files | QDir::Hidden);
        if (input.size() >= type.versionBytes) {
            if (setup.quitRequests != 0)
                fuzz::Fail("a settings file that holds every version byte was refused");
            if (files.size() != 1 || fuzz::ReadFileBytes(path) != input)
                fuzz::Fail("a settings file that reads was moved or changed");
        } else {
            if (setup.quitRequests != 1)
                fuzz::Fail("a settings file without every version byte did not ask the program to quit once");
            if (QFile::exists(path) || files.size() != 1 || fuzz::ReadFileBytes(DataFolder() + files.first()) != input)
                fuzz::Fail("a refused settings file was not moved aside whole");
        }
        EmptyDataFolder();
    }
    return 0;
}

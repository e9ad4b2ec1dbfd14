// Feeds arbitrary bytes to the robot interface as the settings file of a robot type, through the load the interface
// does before every robot connect. The file holds the driver's version bytes and then the interface's; the versions
// are read and not judged, so a file reads exactly when it holds them all. A file that reads stays where it is; one
// that does not is moved aside whole under a name no file has yet, the program is asked to quit once, and nothing
// else changes: not the driver in use, not the robot type, not what the interface would store, not the files whose
// names the move passed over. A missing file leaves the defaults and changes nothing either.
//
// The first byte of an input is its case, the rest the file: bits 0-1 the robot type (each type's driver reads its
// own part), bits 2-3 how many of the names a refused file would be moved to are taken already, bit 4 no file at
// all. The seeds are each type's settings as the interface writes them, cut short at every byte (so each reader
// meets the end of the file), with bytes after them, and with names taken.
#include "FuzzSupport.h"

#include "platform/CArchive.h"
#include "qorcore/foundation/CriticalSectionWrapper.h"
#include "tarvix/RobInterface.h"
#include "tarvix/TarvixApp.h"
#include "tarvix/ZKCalDataMap.h"

#include "qorcore/foundation/QorSerialize.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <iterator>
#include <memory>

namespace {

struct Type
{
    int robotType;
    qsizetype versionBytes; // the driver's, then the interface's one
};
// Indexed by the case byte's bits 0-1.
constexpr Type kTypes[] = {
    { RobInterface::Simulation, 2 }, { RobInterface::Abb, 3 }, { RobInterface::Kuka, 3 }, { RobInterface::Fanuc, 3 }
};

// The case byte.
constexpr quint8 kTypeBits = 0x03;
constexpr int kTakenShift = 2;
constexpr quint8 kTakenBits = 0x03;
constexpr quint8 kNoFile = 0x10;

struct Case
{
    const Type* type;
    int taken;   // names the move of a refused file must pass over
    bool noFile; // there is no settings file
    QByteArray file;
};

Case Read(const QByteArray& input)
{
    const quint8 flags = input.isEmpty() ? 0 : quint8(input.at(0));
    return { &kTypes[flags & kTypeBits], (flags >> kTakenShift) & kTakenBits, (flags & kNoFile) != 0, input.mid(1) };
}

QByteArray Input(int typeIndex, int taken, bool noFile, const QByteArray& file)
{
    const quint8 flags = quint8(typeIndex) | quint8(taken << kTakenShift) | (noFile ? kNoFile : 0);
    return QByteArray(1, char(flags)) + file;
}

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

// The driver of the type, established only when another one is in use (establishing stores the settings of the
// one before, which the caller clears away).
void Establish(RobInterface& robInterface, const Type& type)
{
    if (robInterface.GetRobot() && robInterface.GetRobType() == type.robotType)
        return;
    if (!robInterface.SetRobotTypeAndEstablish(type.robotType))
        fuzz::Fail("a robot type with a driver could not be set");
}

QMap<QString, QByteArray> FolderContents()
{
    QMap<QString, QByteArray> contents;
    for (const QString& name : QDir(DataFolder()).entryList(QDir::Files | QDir::Hidden))
        contents.insert(name, fuzz::ReadFileBytes(DataFolder() + name));
    return contents;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fuzz::Fail("cannot write a file in the data folder");
}

} // namespace

void WriteSeeds(const fuzz::SeedFolder& seeds)
{
    Setup& setup = Instance();
    for (int t = 0; t < int(std::size(kTypes)); ++t) {
        const Type& type = kTypes[t];
        Establish(*setup.robInterface, type);
        EmptyDataFolder();
        setup.robInterface->SaveSettings();
        const QString name = RobInterface::SettingsFileNameOf(type.robotType);
        const QByteArray written = fuzz::ReadFileBytes(DataFolder() + name);
        if (written.size() != type.versionBytes)
            fuzz::Fail("the interface wrote settings of another length than the readers take");
        seeds.Add(name, Input(t, 0, false, written));
        // Cut short at every byte, so each reader in turn meets the end of the file; the shortest with names taken.
        for (qsizetype cut = 0; cut < written.size(); ++cut)
            seeds.Add(QStringLiteral("%1-cut%2").arg(name).arg(cut), Input(t, 0, false, written.left(cut)));
        seeds.Add(name + QStringLiteral("-cut-taken"), Input(t, 3, false, QByteArray()));
        // Other versions and bytes after the last reader's: the readers take them as they are.
        seeds.Add(name + QStringLiteral("-longer"), Input(t, 0, false, QByteArray(written.size(), '\xff') + "more"));
        seeds.Add(name + QStringLiteral("-missing"), Input(t, 0, true, QByteArray()));
    }
    EmptyDataFolder();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup& setup = Instance();
    RobInterface& robInterface = *setup.robInterface;
    const Case c = Read(fuzz::Bytes(data, size));
    const Type& type = *c.type;
    Establish(robInterface, type);
    EmptyDataFolder();

    const QString path = DataFolder() + RobInterface::SettingsFileNameOf(type.robotType);
    if (!c.noFile) {
        WriteFile(path, c.file);
        // The names a refused file would be moved to, first to last, taken by files of other content.
        for (int i = 0; i < c.taken; ++i) {
            QString unique;
            QorSerialize::MakeUniquePath(path, unique);
            WriteFile(unique, QByteArrayLiteral("taken ") + QByteArray::number(i));
        }
    }
    const QMap<QString, QByteArray> before = FolderContents();
    const Robot* driver = robInterface.GetRobot();
    const QByteArray storedBefore = Stored(robInterface);
    setup.quitRequests = 0;
    robInterface.LoadSettings();

    if (robInterface.GetRobot() != driver || robInterface.GetRobType() != type.robotType)
        fuzz::Fail("loading the settings changed the driver or the robot type");
    if (Stored(robInterface) != storedBefore)
        fuzz::Fail("loading the settings changed what the interface stores");
    QMap<QString, QByteArray> after = FolderContents();
    const bool reads = !c.noFile && c.file.size() >= type.versionBytes;
    if (c.noFile || reads) {
        if (setup.quitRequests != 0)
            fuzz::Fail(c.noFile ? "a missing settings file asked the program to quit"
                                : "a settings file that holds every version byte was refused");
        if (after != before)
            fuzz::Fail("a settings file that reads, or none, changed the data folder");
    } else {
        if (setup.quitRequests != 1)
            fuzz::Fail("a settings file without every version byte did not ask the program to quit once");
        if (after.contains(QFileInfo(path).fileName()))
            fuzz::Fail("a refused settings file was left in place");
        QMap<QString, QByteArray> passedOver = before;
        passedOver.remove(QFileInfo(path).fileName());
        for (auto taken = passedOver.cbegin(); taken != passedOver.cend(); ++taken)
            if (after.take(taken.key()) != taken.value())
                fuzz::Fail("moving a refused settings file aside changed a file it passed over");
        if (after.size() != 1 || after.first() != c.file)
            fuzz::Fail("a refused settings file was not moved aside whole under a new name");
    }
    EmptyDataFolder();
    return 0;
}

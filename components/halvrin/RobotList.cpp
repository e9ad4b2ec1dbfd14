/*
 * Keeps a list of robots in a profile section and turns an address into the "host:port" form used
 * to connect. Load reads the stored array and derives each path through PathOf. Add and Remove are
 * read-modify-write passes: they take a fresh list from Load, change it and hand the whole list to
 * Store.
 */
#include "components/halvrin/RobotList.h"

#include "qorcore/foundation/QorProfile.h"

#include <QSettings>

#include <cstdio>

namespace Halvrin {

namespace {

const QString kSection = QStringLiteral("FANUC Robots");
const QString kArray = QStringLiteral("Robot");
const QString kName = QStringLiteral("Name");
const QString kIp = QStringLiteral("IpAddress");

} // namespace

QString RobotList::PathOf(const QString& ipStr)
{
    const QString address = ipStr.trimmed();
    if (address.contains(QLatin1Char(':')))
        return address;
    return address + QLatin1Char(':') + QString::number(kDefaultPort);
}

QList<QorFanucRobot> RobotList::Load() const
{
    const auto profile = QorProfile::Open(kSection);
    QList<QorFanucRobot> robots;
    const int count = profile->beginReadArray(kArray);
    for (int i = 0; i < count; ++i) {
        profile->setArrayIndex(i);
        QorFanucRobot robot;
        robot.NameStr = profile->value(kName).toString();
        robot.IpStr = profile->value(kIp).toString();
        // The path is derived at each load and not stored, so it cannot disagree with the address.
        robot.PathStr = PathOf(robot.IpStr);
        if (!robot.NameStr.isEmpty())
            robots.append(robot);
    }
    profile->endArray();
    return robots;
}

void RobotList::Add(const QString& name, const QString& ipStr)
{
    if (name.isEmpty() || ipStr.trimmed().isEmpty())
        return;
    QList<QorFanucRobot> robots = Load();
    bool replaced = false;
    for (QorFanucRobot& robot : robots) {
        if (robot.NameStr == name) {
            robot.IpStr = ipStr.trimmed();
            replaced = true;
        }
    }
    // The path stays empty here because Store writes just name and address.
    if (!replaced)
        robots.append(QorFanucRobot{QString(), name, ipStr.trimmed()});
    Store(robots);
}

void RobotList::Remove(const QString& name)
{
    QList<QorFanucRobot> robots = Load();
    // An unknown name leaves the profile unwritten.
    if (robots.removeIf([&](const QorFanucRobot& robot) { return robot.NameStr == name; }) > 0)
        Store(robots);
}

void RobotList::Store(const QList<QorFanucRobot>& robots)
{
    const auto profile = QorProfile::Open(kSection);
    // Without this, shrinking from three robots to two would leave the third one's keys behind.
    profile->remove(kArray);
    profile->beginWriteArray(kArray, int(robots.size()));
    for (int i = 0; i < robots.size(); ++i) {
        profile->setArrayIndex(i);
        profile->setValue(kName, robots[i].NameStr);
        profile->setValue(kIp, robots[i].IpStr);
    }
    profile->endArray();
    // Write errors show in status() only after the sync.
    profile->sync();
    if (profile->status() != QSettings::NoError)
        std::fprintf(stderr, "FANUC link: the robot list could not be saved to %s\n",
                     qPrintable(profile->fileName()));
}

} // namespace Halvrin

#pragma once
// The robots the FANUC link component knows, kept in the application's profile (section "FANUC Robots") in the
// order they were added, so the list survives a restart. Every call reads or writes the profile itself: there is no
// copy in memory to go stale when another instance of the component changes the list.
#include "components/halvrin/HalvrinTypes.h"

#include <QList>
#include <QString>

namespace Halvrin {

class RobotList
{
public:
    // The port a robot's controller listens on when its address names none.
    static constexpr quint16 kDefaultPort = 6010;

    // The controller address "host:port" of an address given as "host" or "host:port".
    static QString PathOf(const QString& ipStr);

    QList<QorFanucRobot> Load() const;
    // Adds a robot at the end, or gives a robot of that name the new address in its place. Empty texts are ignored.
    void Add(const QString& name, const QString& ipStr);
    void Remove(const QString& name);

private:
    void Store(const QList<QorFanucRobot>& robots);
};

} // namespace Halvrin

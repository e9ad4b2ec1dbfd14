/*
 * Turns a robot type number into a newly made driver, handing the same owner and services to
 * whichever class is chosen.
 */
#include "tarvix/RobotDrivers.h"

#include "tarvix/AbbRobot.h"
#include "tarvix/FanucRobot.h"
#include "tarvix/KukaRobot.h"
#include "tarvix/RobInterface.h"
#include "tarvix/Robot.h"

std::unique_ptr<Robot> MakeRobotDriver(int robotType, RobInterface* owner, RobInterfaceServices& services)
{
    switch (robotType) {
    case RobInterface::Abb: return std::make_unique<AbbRobot>(owner, services);
    case RobInterface::Kuka: return std::make_unique<KukaRobot>(owner, services);
    case RobInterface::Fanuc: return std::make_unique<FanucRobot>(owner, services);
    // The base class itself serves as the simulation driver.
    case RobInterface::Simulation:
    default: return std::make_unique<Robot>(owner, services);
    }
}

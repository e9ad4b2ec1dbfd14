#include "tarvix/RobotDrivers.h"

#include "tarvix/RobInterface.h"
#include "tarvix/Robot.h"

std::unique_ptr<Robot> MakeRobotDriver(int robotType, RobInterface* owner)
{
    switch (robotType) {
    case RobInterface::Simulation:
        return std::make_unique<Robot>(owner);
    // The ABB driver joins here once it is part of the program; KUKA and FANUC have no driver yet.
    default:
        return nullptr;
    }
}

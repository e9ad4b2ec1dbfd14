#pragma once
// Makes the driver of a robot type; the robot interface owns what it returns. Every type has a driver, so the
// result is never null: a value outside the known types gets the simulation driver, the type it stands for.
#include <memory>

class RobInterface;
class RobInterfaceServices;
class Robot;

std::unique_ptr<Robot> MakeRobotDriver(int robotType, RobInterface* owner, RobInterfaceServices& services);

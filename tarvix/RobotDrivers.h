#pragma once
// Makes the driver of a robot type. The robot interface owns what it returns; a type whose driver is not built
// into this program gives null, and the interface reports the driver as not available.
#include <memory>

class RobInterface;
class RobInterfaceServices;
class Robot;

std::unique_ptr<Robot> MakeRobotDriver(int robotType, RobInterface* owner, RobInterfaceServices& services);

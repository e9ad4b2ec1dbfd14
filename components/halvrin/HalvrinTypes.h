#pragma once
// The FANUC link component's message record and robot entry.
#include <QString>
#include <QtGlobal>

namespace Halvrin {

// One controller message, in the order the controller sends its fields. ErrorStr may be null.
struct QorFanucMsg
{
    qint32 MsgType = 0;
    qint32 CalId = 0;
    qint32 ToolId = 0;
    float PosData[6] = {};
    float JointData[6] = {};
    float Velocity = 0;
    float Acceleration = 0;
    float JointVel = 0;
    float JointAcc = 0;
    qint32 AtHome = 0;
    qint32 AtStart = 0;
    qint32 MsgCount = 0;
    qint32 ErrorCode = 0;
    qint32 Measurement = 0;
    qint32 Solution = 0;
    qint32 StatusOK = 0;
    float RealVal1 = 0;
    float RealVal2 = 0;
    float RealVal3 = 0;
    float RealVal4 = 0;
    qint32 IntVal1 = 0;
    qint32 IntVal2 = 0;
    QString ErrorStr;
};

// One robot the component knows: PathStr is the controller's address "host:port".
struct QorFanucRobot
{
    QString PathStr;
    QString NameStr;
    QString IpStr;
};

} // namespace Halvrin

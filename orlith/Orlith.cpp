/*
 * Passes calls on to the link component the bridge owns and converts texts and records between the
 * two sides. Records move only on request: GetData copies the component's received message out,
 * and PutData copies the reply in. Text bound for the application goes through the code page, and
 * reply text is decoded from it.
 */
#include "orlith/Orlith.h"

#include "orlith/MarshalString.h"
#include "qorcore/foundation/CStdioFileEx.h"

#include <QList>

#include <algorithm>
#include <cstring>

IOrlith* IOrlith::CreateInstance()
{
    return new Orlith();
}

// The interface's destructor is protected and not virtual, so the delete has to go through Orlith.
// The cast gives null for a null pointer or another implementation, and deleting null does
// nothing.
void IOrlith::Destroy(IOrlith* instance)
{
    // Only what CreateInstance made is ours to free.
    delete dynamic_cast<Orlith*>(instance);
}

Orlith::Orlith() : m_component(std::make_unique<Halvrin::HalvrinInterface>()) {}

Orlith::~Orlith() = default;

void Orlith::Connect(QString& pathStr, QString& robotStr)
{
    // The component may change both texts, so it works on copies. The results then replace the
    // caller's strings by way of the code page.
    QString path = pathStr;
    QString robot = robotStr;
    m_component->Connect(path, robot);
    MarshalString(path, pathStr);
    MarshalString(robot, robotStr);
}

void Orlith::Disconnect()
{
    m_component->Disconnect();
}

void Orlith::SetEventHandler(IQorFanucEvents* pHandler)
{
    // The component gets a reference, so the handler must stay at its address; it does, because
    // growing the vector moves only the pointers. A null pHandler still makes a handler, one that
    // drops its events.
    m_handlers.push_back(std::make_unique<IMFanucEvents>(pHandler));
    m_component->SetEventHandler(*m_handlers.back());
}

namespace {

// Every number of one record into the other, field by field in record order: the two records have the same names
// but not the same layout (the component's text is a string).
template <class From, class To>
void CopyNumbers(const From& in, To& out)
{
    out.MsgType = in.MsgType;
    out.CalId = in.CalId;
    out.ToolId = in.ToolId;
    // Built-in arrays cannot be assigned. The length comes from the source, so the target must be
    // at least as long.
    std::copy(std::begin(in.PosData), std::end(in.PosData), out.PosData);
    std::copy(std::begin(in.JointData), std::end(in.JointData), out.JointData);
    out.Velocity = in.Velocity;
    out.Acceleration = in.Acceleration;
    out.JointVel = in.JointVel;
    out.JointAcc = in.JointAcc;
    out.AtHome = in.AtHome;
    out.AtStart = in.AtStart;
    out.MsgCount = in.MsgCount;
    out.ErrorCode = in.ErrorCode;
    out.Measurement = in.Measurement;
    out.Solution = in.Solution;
    out.StatusOK = in.StatusOK;
    out.RealVal1 = in.RealVal1;
    out.RealVal2 = in.RealVal2;
    out.RealVal3 = in.RealVal3;
    out.RealVal4 = in.RealVal4;
    out.IntVal1 = in.IntVal1;
    out.IntVal2 = in.IntVal2;
}

} // namespace

void Orlith::GetData()
{
    const Halvrin::QorFanucMsg& in = m_component->m_rxMsg;
    CopyNumbers(in, m_rxRecord);
    // Bytes behind the terminating zero keep what an earlier message left there.
    MarshalString(in.ErrorStr, m_rxRecord.ErrorStr, int(sizeof m_rxRecord.ErrorStr));
}

void Orlith::PutData()
{
    Halvrin::QorFanucMsg& out = m_component->m_txMsg;
    CopyNumbers(m_txRecord, out);
    // The record's text may fill all 44 bytes without its zero: read no further than the field.
    const std::size_t length = strnlen(m_txRecord.ErrorStr, sizeof m_txRecord.ErrorStr);
    out.ErrorStr =
        CStdioFileEx::DecodeBytes(QByteArray(m_txRecord.ErrorStr, qsizetype(length)), CStdioFileEx::kAnsiCodePage);
}

bool Orlith::IsConnecting()
{
    return m_component->IsConnecting();
}

bool Orlith::IsConnected()
{
    return m_component->IsConnected();
}

void Orlith::AddRealRobot(QString& robotStr, QString& ipStr)
{
    m_component->AddRealRobot(robotStr, ipStr);
}

void Orlith::RemoveRealRobot(QString& robotStr)
{
    m_component->RemoveRealRobot(robotStr);
}

void Orlith::GetRealRobots()
{
    QList<Halvrin::QorFanucRobot> robots;
    m_component->ListRealRobots(robots);
    // Cleared first, so each call replaces the list instead of adding to it.
    m_realRobots.clear();
    for (const Halvrin::QorFanucRobot& robot : robots) {
        IQorFanucRobot entry;
        MarshalString(robot.PathStr, entry.PathStr);
        MarshalString(robot.NameStr, entry.NameStr);
        MarshalString(robot.IpStr, entry.IpStr);
        m_realRobots.push_back(entry);
    }
}

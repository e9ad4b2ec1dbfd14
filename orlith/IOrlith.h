#pragma once
// Orlith: the native interface of the FANUC controller bridge. The application creates one bridge with
// CreateInstance, hands it an event sink, and reads and writes the two message records directly: m_rxRecord holds
// the last message received from the controller (GetData fills it), m_txRecord the reply (PutData sends it). The
// protocol with the controller belongs to the link component behind the bridge; the bridge only copies records and
// texts and forwards the component's events, on the component's own thread, to the sink.
#include <QString>
#include <QtGlobal>

#include <vector>

// One controller message, copied member by member. Every number is 32 bits wide: integers signed, reals IEEE single
// precision. ErrorStr is 8-bit text, zero-terminated (at most 43 characters).
struct IQorFanucMsg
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
    char ErrorStr[44] = {};
};
static_assert(sizeof(float) == 4, "the record's reals are single precision");
static_assert(sizeof(IQorFanucMsg) == 172, "the record has no padding");

// One robot the link component knows.
struct IQorFanucRobot
{
    QString PathStr;
    QString NameStr;
    QString IpStr;
};

// The event sink the application implements. Each operation is called at once on the component's thread.
class IQorFanucEvents
{
public:
    IQorFanucEvents() = default;
    IQorFanucEvents(const IQorFanucEvents&) = default;
    IQorFanucEvents& operator=(const IQorFanucEvents&) = default;
    virtual ~IQorFanucEvents() = default;

    virtual void Connect() {}
    virtual void Disconnect() {}
    virtual void Connecting() {}
    virtual void PacketEvent() {}
    virtual void AlarmEvent(QString text) { (void)text; }
};

class IOrlith
{
public:
    // A bridge over a new link component object; free it with Destroy.
    static IOrlith* CreateInstance();
    // Nothing for null; otherwise the whole instance, without disconnecting first.
    static void Destroy(IOrlith* instance);

    IOrlith() = default;
    IOrlith(const IOrlith&) = default;
    IOrlith& operator=(const IOrlith&) = default;

    virtual void Connect(QString& pathStr, QString& robotStr) { (void)pathStr, (void)robotStr; }
    virtual void Disconnect() {}
    virtual void Connecting() {}
    virtual void SetEventHandler(IQorFanucEvents* pHandler) { (void)pHandler; }
    virtual void GetData() {}
    virtual void PutData() {}
    virtual bool IsConnecting() { return false; }
    virtual bool IsConnected() { return false; }
    // Both records become zeros with an empty ErrorStr.
    virtual void ZeroData();
    virtual void AddRealRobot(QString& robotStr, QString& ipStr) { (void)robotStr, (void)ipStr; }
    virtual void RemoveRealRobot(QString& robotStr) { (void)robotStr; }
    virtual void GetRealRobots() {}

    IQorFanucMsg m_rxRecord;
    IQorFanucMsg m_txRecord;
    std::vector<IQorFanucRobot> m_realRobots;

protected:
    // Only Destroy, inside the bridge library, ends an instance: it knows the implementation's type.
    ~IOrlith() = default;
};

// Feeds arbitrary bytes to the ABB driver as the stream a controller sends on its connection: the driver assembles
// messages from pieces of any size, dispatches each to a stand-in robot interface and answers it. The first input
// byte sets the largest piece the connection hands over at once, the second how the stand-in answers; the rest is
// the stream, and its end is the controller closing the connection.
//
// What the driver promises, checked against a framing worked out here independently: every complete message with a
// length of 9..100 gets one reply of its own length that begins with the request's type, length and counter; a
// length outside that range ends the connection at once with nothing more answered.
#include "FuzzSupport.h"

#include "brontal/SixDOFVector.h"
#include "qorcore/math/GenVec.h"
#include "qorcore/math/Vector.h"
#include "tarvix/AbbRobot.h"
#include "tarvix/RobInterface.h"
#include "tarvix/RobotSocket.h"
#include "tarvix/SAbbMessage.h"
#include "tarvix/TarvixApp.h"
#include "tarvix/ZKToolData.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// A connection whose received bytes come from memory in pieces of at most a given size, and whose sent bytes are
// kept.
class MemoryConnection : public RobotSocket
{
public:
    MemoryConnection(Robot* owner, Qorcore::Log& log, QByteArray stream, qint64 piece)
        : RobotSocket(owner, log), m_stream(std::move(stream)), m_piece(piece)
    {}

    qint64 Receive(char* data, qint64 maxBytes) override
    {
        // With nothing left the controller has closed.
        const qint64 n = std::min({ maxBytes, m_piece, Remaining() });
        if (n <= 0)
            return 0;
        std::memcpy(data, m_stream.constData() + m_read, std::size_t(n));
        m_read += n;
        return n;
    }

    qint64 Send(const char* data, qint64 size) override
    {
        m_sent.append(data, size);
        return size;
    }

    qint64 Remaining() const { return m_stream.size() - m_read; }
    const QByteArray& Sent() const { return m_sent; }

private:
    QByteArray m_stream;
    qint64 m_piece;
    qint64 m_read = 0;
    QByteArray m_sent;
};

// The driver on a connection from memory, as an accept leaves it.
class StreamFedAbbRobot : public AbbRobot
{
public:
    StreamFedAbbRobot(RobInterface* owner, RobInterfaceServices& services, QByteArray stream, qint64 piece)
        : AbbRobot(owner, services)
    {
        auto connection = std::make_unique<MemoryConnection>(this, services.Log(), std::move(stream), piece);
        m_memory = connection.get();
        m_connectionSocket = std::move(connection);
        m_connected = true;
    }

    // What the socket's read events do: offer bytes while the driver takes them; the end of the stream is the
    // controller's close.
    void Run()
    {
        while (IsConnected() && m_memory->Remaining() > 0) {
            const qint64 before = m_memory->Remaining();
            OnReceive();
            if (m_memory->Remaining() >= before)
                fuzz::Fail("the driver stopped reading a stream that still holds bytes");
        }
        if (IsConnected())
            OnReceive();
        if (IsConnected())
            fuzz::Fail("the controller's close left the driver connected");
    }

    const QByteArray& Sent() const { return m_memory->Sent(); }

private:
    MemoryConnection* m_memory; // owned by the base
};

// Answers every service from a byte of the input: success or failure, a refinement result, or an exception; it
// asks for the completions a measurement or a solve would bring.
class StandInRobInterface : public RobInterface
{
public:
    StandInRobInterface(RobInterfaceServices& services, quint8 script) : RobInterface(services), m_script(script) {}

    AbbRobot* robot = nullptr;

    void OpenCalibration(int) override { Call(); }
    bool SelectCalibration(int, bool) override { return Call(); }
    void CloseCalibration(int, int) override { Call(); }
    void ClearCalibration(int) override { Call(); }
    bool AddToolData(int, int, double, double, double, double, double, double, double, double, double, double, double,
                     double, double) override
    {
        return Call();
    }
    void SolveCalibration(int, int, double, double, double, double, double, double) override
    {
        const bool ok = Call();
        if (m_script & 0x10)
            robot->SolutionComplete(ok, 0.25, 0.125);
    }
    bool RequestMeasurement(int, int, int, double, double, double, double, double, double, double, double, double,
                            double, double, double, int) override
    {
        const bool ok = Call();
        if (m_script & 0x20)
            robot->CalibrationMeasurementComplete(ok);
        return ok;
    }
    bool GetToolFrame(int, int, ZKToolData& td, SixDOFVector& v) override
    {
        td.m_mass = 2.5;
        td.m_cm = Vector(1, 2, 3);
        v.Translation = Vector(10, 20, 30);
        return Call();
    }
    bool GetBaseFrame(int, SixDOFVector& v) override
    {
        v.Rotation = Vector(1, 2, 3);
        return Call();
    }
    bool GetRefinedTcpFrame(int, int, double, double, double, double, double, double, Vector& t, Vector& r,
                            int& momentPolarity) override
    {
        t = Vector(1, 2, 3);
        r = Vector(4, 5, 6);
        momentPolarity = 5;
        return Call();
    }
    bool GetDeflectionData(int calId, int toolNo, double a1, double a2, double a3, double a4, double a5, double a6,
                           Vector& t, Vector& r, int& momentPolarity) override
    {
        return GetRefinedTcpFrame(calId, toolNo, a1, a2, a3, a4, a5, a6, t, r, momentPolarity);
    }
    bool SetRefinedFlangeFrame(int, int, double, double, double, double, double, double, Vector& t, Vector& r) override
    {
        t = Vector(7, 8, 9);
        r = Vector(0, 0, 1);
        return Call();
    }
    int RefineTargetPoint(int, int, double, double, double, double, double, double, GenVec& joints,
                          int& momentPolarity) override
    {
        static constexpr int kResults[4] = { kSuccess, kNoSolution, kNotAvailable, kToolNotFound };
        Call();
        // A solver may hand back fewer joints than it was given.
        if (m_script & 0x40)
            joints.SetSize(3, 1);
        momentPolarity = 3;
        return kResults[(m_script >> 2) & 3];
    }
    bool SetJointRanges(double, double, double, double, double, double, double, double, double, double, double, double,
                        double, double) override
    {
        return Call();
    }

private:
    bool Call()
    {
        if (m_script & 0x02)
            throw std::runtime_error("stand-in failure");
        return (m_script & 0x01) != 0;
    }

    quint8 m_script;
};

qint32 LittleEndianInt(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<qint32>(bytes.constData() + at);
}

// The replies the stream must bring, worked out from its framing alone: for each complete message its offset and
// length; dropped is true when a length outside 9..100 ends the connection.
struct Framing
{
    std::vector<std::pair<qsizetype, qint32>> messages;
    bool dropped = false;
};

Framing FrameOf(const QByteArray& stream)
{
    Framing framing;
    qsizetype at = 0;
    while (stream.size() - at >= 8) {
        const qint32 length = LittleEndianInt(stream, at + 4);
        if (length < 9 || length > SAbbMessage::kSize) {
            framing.dropped = true;
            break;
        }
        if (stream.size() - at < length)
            break;
        framing.messages.emplace_back(at, length);
        at += length;
    }
    return framing;
}

CTarvixApp& Application()
{
    static CTarvixApp app;
    return app;
}

// The first bytes of a message in the record the driver reads; the rest of the 100 are left zero.
QByteArray Wire(const SAbbMessage& message)
{
    return QByteArray(message.data(), message.Length());
}

SAbbMessage Request(qint32 type, qint32 counter, qint32 length = SAbbMessage::kSize)
{
    SAbbMessage m;
    m.SetInt(SAbbMessage::kType, type);
    m.SetInt(SAbbMessage::kLength, length);
    m.SetInt(SAbbMessage::kCounter, counter);
    m.SetInt(SAbbMessage::kCalibrationId, 5);
    m.SetInt(SAbbMessage::kToolNumber, 1);
    const float pose[6] = { 1200.0f, -30.0f, 1500.0f, 45.0f, -90.0f, 90.0f };
    for (int i = 0; i < 6; ++i) {
        m.SetFloat(SAbbMessage::kX + 4 * i, pose[i]);
        m.SetJoint(i, 10.0f * float(i + 1));
    }
    return m;
}

} // namespace

void WriteSeeds(const fuzz::SeedFolder& seeds)
{
    // A calibration as a controller runs it: open, declare the tool, measure, poll, solve, ask for frames, close.
    QByteArray session;
    qint32 counter = 1;
    for (const qint32 type : { 22, 27, 28, 2, 31, 2, 24, 2, 30, 17, 29, 32, 33, 34, 26, 14, 25, 23 }) {
        SAbbMessage m = Request(type, counter++);
        if (type == 24)
            m.SetInt(SAbbMessage::kData, 0x0211);
        if (type == 27)
            m.SetFloat(SAbbMessage::kValue1, 2.5f);
        session += Wire(m);
    }
    // Whole messages at once, a service that succeeds and the completions that follow.
    seeds.Add(QStringLiteral("session"), QByteArray("\x7f\x31", 2) + session);
    // Pieces of one byte, every service failing.
    seeds.Add(QStringLiteral("session-bytewise"), QByteArray("\x00\x00", 2) + session);
    // A service that throws, and a refinement that finds no solution with fewer joints.
    seeds.Add(QStringLiteral("throwing"), QByteArray("\x0f\x46", 2) + session);

    // Short messages back to back, then one that announces a length outside 9..100.
    QByteArray shortOnes = Wire(Request(22, 1, 9)) + Wire(Request(28, 2, 60)) + Wire(Request(29, 3, 12));
    SAbbMessage tooLong = Request(23, 4);
    tooLong.SetInt(SAbbMessage::kLength, SAbbMessage::kSize + 1);
    shortOnes += QByteArray(tooLong.data(), 8);
    seeds.Add(QStringLiteral("short-then-bad-length"), QByteArray("\x10\x01", 2) + shortOnes);
    // A message cut off by the controller's close.
    seeds.Add(QStringLiteral("cut-off"), QByteArray("\x20\x01", 2) + Wire(Request(26, 1)).left(50));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RobInterfaceServices& services = Application();
    if (size < 2)
        return 0;
    const qint64 piece = 1 + data[0];
    const QByteArray stream = fuzz::Bytes(data + 2, size - 2);

    StandInRobInterface robInterface(services, data[1]);
    StreamFedAbbRobot robot(&robInterface, services, stream, piece);
    robInterface.robot = &robot;
    robot.Run();

    const Framing framing = FrameOf(stream);
    const QByteArray& sent = robot.Sent();
    qsizetype at = 0;
    for (const auto& [offset, length] : framing.messages) {
        if (sent.size() - at < length)
            fuzz::Fail("a complete message got no reply of its own length");
        const int echoed = std::min(length, 12);
        if (std::memcmp(sent.constData() + at, stream.constData() + offset, std::size_t(echoed)) != 0)
            fuzz::Fail("a reply does not echo its request's type, length and counter");
        at += length;
    }
    if (at != sent.size())
        fuzz::Fail("the driver sent more than one reply per complete message");
    return 0;
}

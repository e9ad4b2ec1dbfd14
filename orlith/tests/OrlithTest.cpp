/*
 * Tests the bridge from both sides: the application side through the public interface, and the
 * component side by setting and reading its records directly. Record tests fill all numbers and
 * compare raw bytes, so a field that was missed or swapped shows. Robot tests remove the profile's
 * robot section before and after, since entries left there would change their results. The event
 * test drives the handler alone, without a bridge.
 */
#include "orlith/IMFanucEvents.h"
#include "orlith/MarshalString.h"
#include "orlith/Orlith.h"

#include "qorcore/foundation/QorProfile.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// The interface's destructor is protected, so a plain unique_ptr could not delete it. This also
// frees the bridge when an ASSERT leaves a test early.
struct OrlithDeleter
{
    void operator()(IOrlith* bridge) const { IOrlith::Destroy(bridge); }
};
using Bridge = std::unique_ptr<IOrlith, OrlithDeleter>;

// Valid only for a bridge from CreateInstance; for any other the cast would give null.
Orlith& Impl(const Bridge& bridge)
{
    return *dynamic_cast<Orlith*>(bridge.get());
}

// Distinct values in every field, so a field copied into its neighbour shows.
template <class Msg>
void FillDistinct(Msg& m)
{
    // Works for both record types, since their numeric fields share names. ErrorStr is a char
    // array in one and a string in the other, so each test sets it itself.
    m.MsgType = 1;
    m.CalId = 2;
    m.ToolId = 3;
    for (int i = 0; i < 6; ++i) {
        // Halves and quarters are exact in binary, which lets the tests compare bytes. Positions
        // run from 4.5 to 9.5 and joints from -10.25 to -15.25.
        m.PosData[i] = 4.5f + float(i);
        m.JointData[i] = -10.25f - float(i);
    }
    m.Velocity = 20.5f;
    m.Acceleration = 21.5f;
    m.JointVel = 22.5f;
    m.JointAcc = 23.5f;
    m.AtHome = 24;
    m.AtStart = 25;
    m.MsgCount = 26;
    m.ErrorCode = -1002;
    m.Measurement = -1;
    m.Solution = 1;
    m.StatusOK = 30;
    m.RealVal1 = 31.5f;
    m.RealVal2 = 32.5f;
    m.RealVal3 = 33.5f;
    m.RealVal4 = 34.5f;
    m.IntVal1 = 35;
    m.IntVal2 = 36;
}

class RecordingSink : public IQorFanucEvents
{
public:
    void Connect() override { calls << QStringLiteral("Connect"); }
    void Disconnect() override { calls << QStringLiteral("Disconnect"); }
    void Connecting() override { calls << QStringLiteral("Connecting"); }
    void PacketEvent() override { calls << QStringLiteral("PacketEvent"); }
    void AlarmEvent(QString text) override { calls << QStringLiteral("AlarmEvent ") + text; }
    // All events go into one list, so their order is checked together with their content.
    QStringList calls;
};

} // namespace

TEST(Orlith, GetDataCopiesEveryFieldOfTheReceivedMessage)
{
    Bridge bridge(IOrlith::CreateInstance());
    Halvrin::QorFanucMsg& rx = Impl(bridge).Component().m_rxMsg;
    FillDistinct(rx);
    rx.ErrorStr = QStringLiteral("Servo \u00e9rror");

    IQorFanucMsg expected;
    FillDistinct(expected);
    // Eleven characters and the zero make 12 bytes; the rest of the field is zero already.
    std::memcpy(expected.ErrorStr, "Servo \xe9rror", 12);
    bridge->GetData();
    // Comparing whole records as bytes works because they have no padding and the bridge's record
    // started out as zeros.
    EXPECT_EQ(std::memcmp(&bridge->m_rxRecord, &expected, sizeof expected), 0);
}

TEST(Orlith, PutDataCopiesEveryFieldOfTheReply)
{
    Bridge bridge(IOrlith::CreateInstance());
    FillDistinct(bridge->m_txRecord);
    std::memcpy(bridge->m_txRecord.ErrorStr, "Limit \xe9", 8);
    bridge->PutData();

    // A reference to the component's live record, so the second PutData below shows in it too.
    const Halvrin::QorFanucMsg& tx = Impl(bridge).Component().m_txMsg;
    Halvrin::QorFanucMsg expected;
    FillDistinct(expected);
    // Stops before ErrorStr, as the bytes of a string object say nothing about its text; that is
    // compared on its own.
    EXPECT_EQ(std::memcmp(&tx, &expected, offsetof(Halvrin::QorFanucMsg, ErrorStr)), 0);
    EXPECT_EQ(tx.ErrorStr, QStringLiteral("Limit \u00e9"));

    // A text that fills all 44 bytes without its zero is read no further than the field.
    std::memset(bridge->m_txRecord.ErrorStr, 'x', sizeof bridge->m_txRecord.ErrorStr);
    bridge->PutData();
    EXPECT_EQ(tx.ErrorStr, QString(44, QLatin1Char('x')));
}

TEST(Orlith, ZeroDataThenPutDataSendsZeros)
{
    Bridge bridge(IOrlith::CreateInstance());
    FillDistinct(bridge->m_txRecord);
    FillDistinct(bridge->m_rxRecord);
    std::strcpy(bridge->m_txRecord.ErrorStr, "old");
    // Puts old values into the component first. Otherwise its fresh record could pass for zeroed
    // even if the second PutData did nothing.
    bridge->PutData();
    bridge->ZeroData();
    bridge->PutData();

    const Halvrin::QorFanucMsg& tx = Impl(bridge).Component().m_txMsg;
    const Halvrin::QorFanucMsg zeros;
    EXPECT_EQ(std::memcmp(&tx, &zeros, offsetof(Halvrin::QorFanucMsg, ErrorStr)), 0);
    EXPECT_TRUE(tx.ErrorStr.isEmpty());
    const IQorFanucMsg zeroRecord;
    EXPECT_EQ(std::memcmp(&bridge->m_rxRecord, &zeroRecord, sizeof zeroRecord), 0);
}

TEST(Orlith, ReceivedErrorTextFitsTheRecord)
{
    // In the last case the Omega has no place in the code page and becomes '?', while the euro
    // sign is there as byte 0x80.
    const struct
    {
        const char* name;
        QString component;
        QByteArray record;
    } cases[] = {
        {"43 characters arrive whole", QString(43, QLatin1Char('a')), QByteArray(43, 'a')},
        {"a longer text is cut to 43", QString(60, QLatin1Char('b')), QByteArray(43, 'b')},
        {"a null text is empty", QString(), QByteArray()},
        {"outside the code page is lost", QStringLiteral("\u03a9\u20ac"), QByteArray("?\x80")},
    };
    Bridge bridge(IOrlith::CreateInstance());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fills the field with a visible character, so a terminating zero found later must have
        // been written by GetData.
        std::memset(bridge->m_rxRecord.ErrorStr, 'z', sizeof bridge->m_rxRecord.ErrorStr);
        Impl(bridge).Component().m_rxMsg.ErrorStr = c.component;
        bridge->GetData();
        const char* text = bridge->m_rxRecord.ErrorStr;
        // The search for the zero is limited to the 44 bytes of the field, in case it is absent.
        EXPECT_EQ(QByteArray(text, qsizetype(strnlen(text, 44))), c.record);
        EXPECT_EQ(text[c.record.size()], '\0');
    }
}

TEST(Orlith, MarshalStringIntoABufferStaysInsideIt)
{
    char buffer[6] = {'q', 'q', 'q', 'q', 'q', 'q'};
    MarshalString(QStringLiteral("abcdefgh"), buffer, 4);
    // Three characters and the zero use up the four bytes allowed; the last two stay as they were.
    EXPECT_EQ(QByteArray(buffer, 6), QByteArray("abc\0qq", 6));
    // Neither a size of 0 nor a null buffer may write anything, so the buffer must look the same
    // afterwards.
    MarshalString(QStringLiteral("abc"), buffer, 0);
    MarshalString(QStringLiteral("abc"), nullptr, 4);
    EXPECT_EQ(QByteArray(buffer, 6), QByteArray("abc\0qq", 6));

    // Starts with text, to show that a null input overwrites it.
    QString out = QStringLiteral("old");
    MarshalString(QString(), out);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_FALSE(out.isNull());
}

TEST(Orlith, RealRobotsComeFromTheComponentWithoutDuplicates)
{
    QorProfile::Open()->remove(QStringLiteral("FANUC Robots"));
    Bridge bridge(IOrlith::CreateInstance());
    bridge->GetRealRobots();
    EXPECT_TRUE(bridge->m_realRobots.empty());

    QString name = QStringLiteral("Cell A"), ip = QStringLiteral("10.1.1.1");
    bridge->AddRealRobot(name, ip);
    name = QStringLiteral("Cell B"), ip = QStringLiteral("10.1.1.2:7000");
    bridge->AddRealRobot(name, ip);
    bridge->GetRealRobots();
    // Called twice on purpose: a list that was added to instead of replaced would hold four
    // entries.
    bridge->GetRealRobots();
    ASSERT_EQ(bridge->m_realRobots.size(), 2u);
    EXPECT_EQ(bridge->m_realRobots[0].NameStr, QStringLiteral("Cell A"));
    EXPECT_EQ(bridge->m_realRobots[0].IpStr, QStringLiteral("10.1.1.1"));
    // An address without a port gets 6010 in its path, while one with a port keeps its own.
    EXPECT_EQ(bridge->m_realRobots[0].PathStr, QStringLiteral("10.1.1.1:6010"));
    EXPECT_EQ(bridge->m_realRobots[1].PathStr, QStringLiteral("10.1.1.2:7000"));

    name = QStringLiteral("Cell A");
    bridge->RemoveRealRobot(name);
    bridge->GetRealRobots();
    ASSERT_EQ(bridge->m_realRobots.size(), 1u);
    EXPECT_EQ(bridge->m_realRobots[0].NameStr, QStringLiteral("Cell B"));
    QorProfile::Open()->remove(QStringLiteral("FANUC Robots"));
}

TEST(Orlith, ConnectGivesBackTheTextsTheComponentChanged)
{
    QorProfile::Open()->remove(QStringLiteral("FANUC Robots"));
    Bridge bridge(IOrlith::CreateInstance());
    // Both texts start as null and no robot is known, so no connection attempt begins.
    QString path, name;
    bridge->Connect(path, name);
    EXPECT_TRUE(path.isEmpty());
    EXPECT_TRUE(name.isEmpty());
    EXPECT_FALSE(bridge->IsConnecting());

    QString robot = QStringLiteral("Cell A"), ip = QStringLiteral("127.0.0.1:1");
    bridge->AddRealRobot(robot, ip);
    name = QStringLiteral("Cell A");
    // Only the name is given, as the path is still empty from the first call; the component fills
    // it in from the robot added above.
    bridge->Connect(path, name);
    EXPECT_EQ(path, QStringLiteral("127.0.0.1:1"));
    EXPECT_EQ(name, QStringLiteral("Cell A"));
    EXPECT_TRUE(bridge->IsConnecting());
    // The bridge does not override this call, so the interface's empty body runs.
    bridge->Connecting(); // does nothing
    EXPECT_TRUE(bridge->IsConnecting());
    bridge->Disconnect();
    EXPECT_FALSE(bridge->IsConnecting());
    QorProfile::Open()->remove(QStringLiteral("FANUC Robots"));
}

TEST(Orlith, DestroyOfNullDoesNothing)
{
    // Called directly, because a unique_ptr holding null would skip its deleter.
    IOrlith::Destroy(nullptr);
}

TEST(Orlith, EventsReachTheSinkAtOnce)
{
    RecordingSink sink;
    IMFanucEvents events(&sink);
    // Calls go through the base class, as the component's do, so a method that failed to override
    // would show.
    Tessomar::QorFanucEventHandler& handler = events;
    handler.Connecting();
    handler.Connect();
    handler.PacketEvent();
    handler.AlarmEvent(QStringLiteral("Collision \u03a9"));
    // A null text must arrive as empty text, which leaves just the name and a space in the list.
    handler.AlarmEvent(QString());
    handler.Disconnect();
    EXPECT_EQ(sink.calls, (QStringList{QStringLiteral("Connecting"), QStringLiteral("Connect"),
                                       QStringLiteral("PacketEvent"), QStringLiteral("AlarmEvent Collision ?"),
                                       QStringLiteral("AlarmEvent "), QStringLiteral("Disconnect")}));
}

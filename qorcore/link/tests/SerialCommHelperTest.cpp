// The serial port helper over a pseudo-terminal pair: the helper opens the terminal end as its port, and the test
// plays the device on the other end.
#include "qorcore/link/transport/SerialCommHelper.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kPatientMs = 10000; // a bound for waits that end as soon as their event comes

// The test holds the device end of the pair, and the helper opens the other end by name, as it
// would a real port. A test either calls Open for a running helper or builds one itself to look at
// the states before Start.
class SerialCommHelperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // O_NOCTTY keeps the terminal from becoming the controlling one of the test process. The
        // other end can be opened only after grantpt and unlockpt.
        m_device = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(m_device, 0);
        ASSERT_EQ(grantpt(m_device), 0);
        ASSERT_EQ(unlockpt(m_device), 0);
        // ptsname returns a pointer into a buffer that a later call may overwrite, so the name is
        // copied at once.
        m_portName = QString::fromLocal8Bit(ptsname(m_device));
        // A second handle on the port, opened before the helper takes it exclusively, to look at its settings
        // and at what it has not read yet.
        m_observer = ::open(m_portName.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(m_observer, 0);
    }
    // The helper goes first, so that it closes its port while the other end is still there. This
    // also runs after a failed SetUp, which is why the descriptors are tested.
    void TearDown() override
    {
        m_helper.reset();
        if (m_observer >= 0)
            ::close(m_observer);
        CloseDevice();
    }

    // Replacing the pointer destroys an earlier helper before Init runs, so a port that it still
    // held is free again. Set m_capacity before calling this, since the buffer size is fixed when
    // the helper is made.
    void Open(SerialCommHelper::FlowControl handshake = SerialCommHelper::NoFlowControl)
    {
        m_helper = std::make_unique<SerialCommHelper>(m_capacity);
        ASSERT_EQ(m_helper->Init(m_portName, 9600, SerialCommHelper::NoParity, 1, 8, handshake), SerialCommHelper::kOk);
        ASSERT_EQ(m_helper->Start(), SerialCommHelper::kOk);
    }
    void DeviceSends(const QByteArray& bytes) const
    {
        ASSERT_EQ(::write(m_device, bytes.constData(), size_t(bytes.size())), bytes.size());
    }
    // Reads block, so ask for no more bytes than the helper has sent. No read goes past the wanted
    // count, and an error or a closed port gives a short result that fails the caller's
    // comparison.
    QByteArray DeviceReceives(qsizetype count) const
    {
        QByteArray got;
        char chunk[64];
        while (got.size() < count) {
            const ssize_t n = ::read(m_device, chunk, size_t(std::min<qsizetype>(64, count - got.size())));
            if (n <= 0)
                break;
            got.append(chunk, n);
        }
        return got;
    }
    // Waits until the stopped helper's reader has thrown away that many bytes.
    void WaitUntilDiscarded(qint64 count) const
    {
        // The loop ends on success or on the deadline, and the equality check then catches both
        // too few bytes and too many.
        const QDeadlineTimer deadline(kPatientMs);
        while (m_helper->GetDiscardedCount() < count && !deadline.hasExpired())
            std::this_thread::yield();
        ASSERT_EQ(m_helper->GetDiscardedCount(), count);
    }
    // Waits until the reader has stored what the device sent.
    void WaitUntilStored() const { ASSERT_TRUE(m_helper->GetWaitForEvent().Wait(kPatientMs)); }
    // Waits until a read has taken the reader's wake-up.
    void WaitUntilWakeTaken() const
    {
        // Runs on the device thread and reports nothing: when the time is up it simply returns,
        // and the result of the read decides the test.
        const QDeadlineTimer deadline(kPatientMs);
        while (m_helper->GetWaitForEvent().IsSignalled() && !deadline.hasExpired())
            std::this_thread::yield();
    }
    void CloseDevice()
    {
        if (m_device >= 0)
            ::close(m_device);
        // Marks the end as closed, so that TearDown does not close a descriptor number that may
        // have been given out again.
        m_device = -1;
    }

    int m_device = -1;
    // Stays open for the whole test, so the terminal end keeps a handle between the closing of one
    // helper and the opening of the next.
    int m_observer = -1;
    QString m_portName;
    qsizetype m_capacity = SerialCommBuffer::kDefaultCapacity;
    std::unique_ptr<SerialCommHelper> m_helper;
};

TEST_F(SerialCommHelperTest, LinesEndAtAnyTerminatorAndTheRestStaysBuffered)
{
    Open();
    // The string is a set of single terminators, not a sequence. "AB\r\nCD" gives "AB" at the \r,
    // then an empty line at the \n, and leaves "CD" for ReadN, which needs no terminator.
    m_helper->SetTerminators(QStringLiteral("\r\n"));
    DeviceSends("AB\r\nCD");

    QByteArray line;
    // Starts at a value that no read can return, so that the check proves it was written.
    qsizetype length = -1;
    ASSERT_EQ(m_helper->ReadUptoTerminator(line, length, kPatientMs), SerialCommHelper::kOk);
    EXPECT_EQ(line, QByteArray("AB"));
    EXPECT_EQ(length, 2);
    QString text = QStringLiteral("old");
    ASSERT_EQ(m_helper->ReadUptoTerminator(text, length, kPatientMs), SerialCommHelper::kOk);
    EXPECT_EQ(text, QString());
    EXPECT_EQ(length, 0);
    QByteArray rest;
    ASSERT_EQ(m_helper->ReadN(rest, 2, kPatientMs), SerialCommHelper::kOk);
    EXPECT_EQ(rest, QByteArray("CD"));
}

TEST_F(SerialCommHelperTest, LineArrivingInTwoPiecesIsReadWhileTimeRemains)
{
    Open();
    m_helper->SetTerminators(QStringLiteral("\n"));
    DeviceSends("HEL");
    // Makes sure that the read begins with an unfinished line in the buffer and has to wait for
    // more.
    WaitUntilStored();
    std::thread device([this] {
        // The second piece comes only after the first one has woken the read.
        WaitUntilWakeTaken();
        DeviceSends("LO\n");
    });
    QByteArray line;
    qsizetype length = 0;
    const LONG result = m_helper->ReadUptoTerminator(line, length, kPatientMs);
    // Joined before the result is checked: leaving the function with a joinable thread would end
    // the whole program.
    device.join();
    EXPECT_EQ(result, SerialCommHelper::kOk);
    EXPECT_EQ(line, QByteArray("HELLO"));
    EXPECT_EQ(length, 5);
}

TEST_F(SerialCommHelperTest, ReadNCollectsBytesThatArriveWhileItWaits)
{
    Open();
    DeviceSends("0123");
    WaitUntilStored();
    std::thread device([this] {
        WaitUntilWakeTaken();
        DeviceSends("456789");
    });
    QString out;
    // Four bytes are there at the start and six follow, so the read must keep the first part while
    // it waits for the second.
    const LONG result = m_helper->ReadN(out, 10, kPatientMs);
    device.join();
    EXPECT_EQ(result, SerialCommHelper::kOk);
    EXPECT_EQ(out, QStringLiteral("0123456789"));
}

TEST_F(SerialCommHelperTest, DevicePausingMidLineTimesOutWithEmptyOutput)
{
    Open();
    m_helper->SetTerminators(QStringLiteral("\r"));
    DeviceSends("PART");
    QByteArray line = "stale";
    qsizetype length = 7;
    // The short limit is meant to run out. A failed read must also clear both outputs, which is
    // why they start with stale values.
    EXPECT_EQ(m_helper->ReadUptoTerminator(line, length, 300), SerialCommHelper::kFail);
    EXPECT_TRUE(line.isEmpty());
    EXPECT_EQ(length, 0);

    QByteArray bytes = "stale";
    // Only four of the ten bytes wanted are buffered. The read fails without using them up, and so
    // does the line read before it.
    EXPECT_EQ(m_helper->ReadN(bytes, 10, 300), SerialCommHelper::kFail);
    EXPECT_TRUE(bytes.isEmpty());
    // The bytes of the unfinished line are still there for the next read.
    DeviceSends("\r");
    EXPECT_EQ(m_helper->ReadUptoTerminator(line, length, kPatientMs), SerialCommHelper::kOk);
    EXPECT_EQ(line, QByteArray("PART"));
}

TEST_F(SerialCommHelperTest, SendsAndReadsWorkOnlyWhileRunning)
{
    m_helper = std::make_unique<SerialCommHelper>();
    QByteArray out;
    qsizetype length = 0;
    // The zero time limits make a refusal come at once instead of after a wait. The chain stops at
    // the first call that is accepted.
    const auto allRefused = [&] {
        return m_helper->SendCommand(QStringLiteral("X")) == SerialCommHelper::kFail
               && m_helper->ReadN(out, 1, 0) == SerialCommHelper::kFail
               && m_helper->ReadAvailable(out) == SerialCommHelper::kFail
               && m_helper->ReadUptoTerminator(out, length, 0) == SerialCommHelper::kFail;
    };
    EXPECT_TRUE(allRefused()) << "not initialised";
    ASSERT_EQ(m_helper->Init(m_portName, 9600, 0, 1, 8, SerialCommHelper::NoFlowControl), SerialCommHelper::kOk);
    // Init already opens the port, so the connection exists although sends and reads are still
    // refused until Start.
    EXPECT_TRUE(m_helper->IsConnection());
    EXPECT_TRUE(allRefused()) << "initialised";
    ASSERT_EQ(m_helper->Start(), SerialCommHelper::kOk);
    EXPECT_EQ(m_helper->CanProcess(), SerialCommHelper::kOk);
    ASSERT_EQ(m_helper->Stop(), SerialCommHelper::kOk);
    EXPECT_TRUE(allRefused()) << "stopped";
    ASSERT_EQ(m_helper->Restart(), SerialCommHelper::kOk);
    // No byte has arrived, and the call still succeeds: an empty result is not a failure once the
    // helper runs.
    EXPECT_EQ(m_helper->ReadAvailable(out), SerialCommHelper::kOk);
    ASSERT_EQ(m_helper->UnInit(), SerialCommHelper::kOk);
    EXPECT_FALSE(m_helper->IsConnection());
    EXPECT_TRUE(allRefused()) << "closed";
}

TEST_F(SerialCommHelperTest, BytesArrivingWhileStoppedAreDiscarded)
{
    Open();
    m_helper->SetTerminators(QStringLiteral("\n"));
    ASSERT_EQ(m_helper->Stop(), SerialCommHelper::kOk);
    DeviceSends("XYZ");
    // The restart has to wait for this. Bytes still unread at that moment would be kept, and the
    // line could come out as "XYZQ".
    WaitUntilDiscarded(3);
    ASSERT_EQ(m_helper->Restart(), SerialCommHelper::kOk);
    DeviceSends("Q\n");
    QByteArray line;
    qsizetype length = 0;
    ASSERT_EQ(m_helper->ReadUptoTerminator(line, length, kPatientMs), SerialCommHelper::kOk);
    EXPECT_EQ(line, QByteArray("Q"));
}

TEST_F(SerialCommHelperTest, CommandsCarryPrefixAndSuffix)
{
    Open();
    EXPECT_EQ(m_helper->SetDataPrefix(QStringLiteral("<")), QString());
    EXPECT_EQ(m_helper->SetDataSuffix(QStringLiteral("\r")), QString());
    // Each setter hands back the value it replaces, here the suffix set one line earlier.
    EXPECT_EQ(m_helper->SetDataSuffix(QStringLiteral(">\r")), QStringLiteral("\r"));
    ASSERT_EQ(m_helper->SendCommand(QStringLiteral("MEAS 1")), SerialCommHelper::kOk);
    ASSERT_EQ(m_helper->SendCommand(QByteArray("\x01\x02", 2)), SerialCommHelper::kOk);
    // The first command is 1 + 6 + 2 = 9 bytes with its prefix and suffix, the second 1 + 2 + 2 =
    // 5. Text and raw bytes are framed alike.
    EXPECT_EQ(DeviceReceives(9 + 5), QByteArray("<MEAS 1>\r<\x01\x02>\r"));
}

TEST_F(SerialCommHelperTest, WriteToAGonePortIsReported)
{
    Open();
    // With the device end closed, writes to the terminal end fail, as they do for an adapter that
    // was unplugged.
    CloseDevice();
    EXPECT_EQ(m_helper->SendCommand(QStringLiteral("PING")), SerialCommHelper::kFail);
}

TEST_F(SerialCommHelperTest, FullBufferHoldsTheRestInThePortInsteadOfLosingIt)
{
    // The read wants 26 bytes through a buffer of 8, so the buffer must be filled at least four
    // times. The read has to empty it as it goes, and the reader must leave in the port what does
    // not fit.
    m_capacity = 8;
    Open();
    const QByteArray sent = "abcdefghijklmnopqrstuvwxyz";
    DeviceSends(sent);
    QByteArray got;
    ASSERT_EQ(m_helper->ReadN(got, sent.size(), kPatientMs), SerialCommHelper::kOk);
    EXPECT_EQ(got, sent);
}

TEST_F(SerialCommHelperTest, ClosingNeverWaitsForAReaderThatCannotRun)
{
    // After Init without Start, after Stop, and with the device gone: each close returns.
    m_helper = std::make_unique<SerialCommHelper>();
    ASSERT_EQ(m_helper->Init(m_portName, 9600, 0, 1, 8, SerialCommHelper::NoFlowControl), SerialCommHelper::kOk);
    EXPECT_EQ(m_helper->UnInit(), SerialCommHelper::kOk);

    Open();
    ASSERT_EQ(m_helper->Stop(), SerialCommHelper::kOk);
    EXPECT_EQ(m_helper->UnInit(), SerialCommHelper::kOk);

    Open();
    CloseDevice();
    // Destroys a helper that was neither stopped nor closed. If the close waited for the reader
    // without end, the test would hang here.
    m_helper.reset();
}

TEST_F(SerialCommHelperTest, PortIsTakenExclusively)
{
    Open();
    SerialCommHelper second;
    EXPECT_EQ(second.Init(m_portName, 9600, 0, 1, 8, SerialCommHelper::NoFlowControl), SerialCommHelper::kFail);
    EXPECT_FALSE(second.IsConnection());
    // A path that does not exist gives the same failure code, also on a helper whose earlier Init
    // was refused.
    EXPECT_EQ(second.Init(QStringLiteral("/nonexistent/tty"), 9600, 0, 1, 8, SerialCommHelper::NoFlowControl),
              SerialCommHelper::kFail);
}

TEST_F(SerialCommHelperTest, SettingsReachThePort)
{
    // A pseudo-terminal keeps 8-bit bytes without a parity bit whatever it is told, so the byte size and the
    // parity switch itself cannot be seen here; the parity kind, stop bits, speed and handshake can.
    struct Case
    {
        DWORD baud;
        BYTE parity;
        BYTE stopBits;
        BYTE byteSize;
        SerialCommHelper::FlowControl handshake;
        bool accepted;
        tcflag_t cflagSet;
        tcflag_t cflagClear;
        tcflag_t iflagSet;
        tcflag_t iflagClear;
    };
    // The flags in a Set column must be present and those in a Clear column absent. One in neither
    // is not checked, such as IXOFF in the 4800 row. Parity 1 expects PARODD, 2 neither parity
    // flag, 3 PARODD with CMSPAR, and 4 CMSPAR alone. Stop bits 0 and 2 both expect CSTOPB.
    // Refused rows leave their masks at zero, as they are not read.
    const Case cases[] = {
        { 9600, 0, 1, 8, SerialCommHelper::NoFlowControl, true, 0, PARODD | CMSPAR | CSTOPB | CRTSCTS, 0,
          IXON | IXOFF },
        { 19200, 2, 2, 7, SerialCommHelper::CtsRtsFlowControl, true, CSTOPB | CRTSCTS, PARODD | CMSPAR, 0,
          IXON | IXOFF },
        { 4800, 1, 1, 8, SerialCommHelper::CtsDtrFlowControl, true, PARODD | CRTSCTS, CMSPAR | CSTOPB, 0, IXON },
        { 9600, 4, 0, 5, SerialCommHelper::XonXoffFlowControl, true, CMSPAR | CSTOPB, PARODD | CRTSCTS, IXON | IXOFF,
          0 },
        { 9600, 3, 1, 6, SerialCommHelper::NoFlowControl, true, PARODD | CMSPAR, CSTOPB, 0, 0 },
        { 9600, 0, 1, 8, SerialCommHelper::DsrRtsFlowControl, false, 0, 0, 0, 0 },
        { 9600, 0, 1, 8, SerialCommHelper::DsrDtrFlowControl, false, 0, 0, 0, 0 },
        { 9600, 0, 1, 9, SerialCommHelper::NoFlowControl, false, 0, 0, 0, 0 },
        { 9600, 5, 1, 8, SerialCommHelper::NoFlowControl, false, 0, 0, 0, 0 },
        { 12345, 0, 1, 8, SerialCommHelper::NoFlowControl, false, 0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "baud " << c.baud << " parity " << int(c.parity) << " stop " << int(c.stopBits) << " size "
                     << int(c.byteSize) << " handshake " << c.handshake);
        // A new helper for each row: it is destroyed at the end of the turn, which frees the port
        // for the next Init.
        SerialCommHelper helper;
        const LONG result = helper.Init(m_portName, c.baud, c.parity, c.stopBits, c.byteSize, c.handshake);
        ASSERT_EQ(result, c.accepted ? SerialCommHelper::kOk : SerialCommHelper::kFail);
        EXPECT_EQ(helper.IsConnection(), c.accepted);
        if (!c.accepted)
            continue;
        termios tio{};
        ASSERT_EQ(tcgetattr(m_observer, &tio), 0);
        // Knows just the speeds of the accepted rows. A new accepted speed needs its own branch
        // here, or it would be compared with B9600.
        const speed_t speed = c.baud == 19200 ? B19200 : c.baud == 4800 ? B4800 : B9600;
        EXPECT_EQ(cfgetospeed(&tio), speed);
        EXPECT_EQ(tio.c_cflag & c.cflagSet, c.cflagSet);
        EXPECT_EQ(tio.c_cflag & c.cflagClear, 0u);
        EXPECT_EQ(tio.c_iflag & c.iflagSet, c.iflagSet);
        EXPECT_EQ(tio.c_iflag & c.iflagClear, 0u);
        if (c.handshake == SerialCommHelper::XonXoffFlowControl) {
            // These are the usual XON and XOFF characters. They matter only in this mode, so the
            // other rows leave them unchecked.
            EXPECT_EQ(tio.c_cc[VSTART], 0x11);
            EXPECT_EQ(tio.c_cc[VSTOP], 0x13);
        }
    }
}

} // namespace

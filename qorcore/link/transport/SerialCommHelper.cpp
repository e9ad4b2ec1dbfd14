/*
 * Runs a serial port whose two sides meet in a locked byte buffer: a reader thread polls the port
 * and appends what arrives, while callers take bytes or lines out and write to the port directly.
 * Init opens and configures the port, Start launches the reader, Stop and Restart only switch the
 * state, and UnInit joins the reader and closes the descriptors. One event tells waiting callers
 * that bytes arrived; an eventfd works the other way, telling the reader that room was made or
 * that it must end.
 */
#include "qorcore/link/transport/SerialCommHelper.h"

#include "qorcore/foundation/CCrashHandler.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

// ---- SerialCommBuffer ----

void SerialCommBuffer::AddData(char byte)
{
    CriticalSectionLock lock(m_lock);
    m_data.append(byte);
}

void SerialCommBuffer::AddData(const QByteArray& data)
{
    CriticalSectionLock lock(m_lock);
    m_data.append(data);
}

void SerialCommBuffer::AddData(const char* data, qsizetype count)
{
    CriticalSectionLock lock(m_lock);
    // A null pointer or a count of zero or less appends nothing; the overload below relies on this
    // for negative counts.
    if (data && count > 0)
        m_data.append(data, count);
}

void SerialCommBuffer::AddData(const QByteArray& data, qsizetype count)
{
    // The called overload takes the lock. The count is cut to the array's size, so asking for 10
    // bytes of a 4-byte array appends 4.
    AddData(data.constData(), std::min(count, data.size()));
}

void SerialCommBuffer::Flush()
{
    CriticalSectionLock lock(m_lock);
    m_data.clear();
}

bool SerialCommBuffer::IsEmpty() const
{
    CriticalSectionLock lock(m_lock);
    return m_data.isEmpty();
}

void SerialCommBuffer::Unread(const QByteArray& data)
{
    CriticalSectionLock lock(m_lock);
    m_data.prepend(data);
}

qsizetype SerialCommBuffer::FreeSpace() const
{
    CriticalSectionLock lock(m_lock);
    // Unread ignores the capacity and can push the size past it, so the difference may be
    // negative; the clamp reports that as no room.
    return std::max<qsizetype>(0, m_capacity - m_data.size());
}

qsizetype SerialCommBuffer::ReadN(QByteArray& out, qsizetype n, EventWrapper& dataRead)
{
    CriticalSectionLock lock(m_lock);
    const qsizetype taken = std::clamp<qsizetype>(n, 0, m_data.size());
    out.append(m_data.constData(), taken);
    m_data.remove(0, taken);
    // Resetting under the lock keeps a later arrival from being missed: the reader can append only
    // once the lock is free, and it triggers the event after appending.
    if (m_data.isEmpty())
        dataRead.Reset();
    return taken;
}

bool SerialCommBuffer::ReadAvailable(QByteArray& out, EventWrapper& dataRead)
{
    CriticalSectionLock lock(m_lock);
    if (m_data.isEmpty())
        return false;
    out.append(m_data);
    m_data.clear();
    dataRead.Reset();
    return true;
}

bool SerialCommBuffer::ReadUptoTerminator(QByteArray& out, const QByteArray& terminators, qsizetype& length,
                                          EventWrapper& dataRead)
{
    CriticalSectionLock lock(m_lock);
    if (terminators.isEmpty() || m_data.isEmpty())
        return false;
    const auto end = std::find_first_of(m_data.cbegin(), m_data.cend(), terminators.cbegin(), terminators.cend());
    if (end == m_data.cend())
        return false;
    // With "ab\r\ncd" buffered and the set "\r\n", the first match is at index 2: "ab" goes out,
    // three bytes are removed and "\ncd" stays. The next call then finds "\n" at index 0 and
    // returns an empty line.
    const qsizetype lineLength = end - m_data.cbegin();
    out.append(m_data.constData(), lineLength);
    m_data.remove(0, lineLength + 1);
    dataRead.Reset();
    length = out.size();
    return true;
}

// ---- SerialCommHelper ----

namespace {

// The reader's chunk: what one read of the port asks for.
constexpr qsizetype kSerialReadChunk = 128;

// Needs an exact match, because termios takes named constants: 9600 gives B9600, while 14400 is
// not in the table, so the result is false and speed stays untouched.
bool BaudConstant(DWORD baud, speed_t& speed)
{
    static constexpr struct
    {
        DWORD rate;
        speed_t constant;
    } kRates[] = { { 110, B110 },       { 300, B300 },       { 600, B600 },       { 1200, B1200 },    { 2400, B2400 },
                   { 4800, B4800 },     { 9600, B9600 },     { 19200, B19200 },   { 38400, B38400 },  { 57600, B57600 },
                   { 115200, B115200 }, { 230400, B230400 }, { 460800, B460800 }, { 921600, B921600 } };
    for (const auto& entry : kRates)
        if (entry.rate == baud) {
            speed = entry.constant;
            return true;
        }
    return false;
}

// Edits only the caller's copy of the settings. Init passes that copy to tcsetattr only after true
// is returned, so a rejected value leaves the port's own settings as they were.
bool ApplySettings(termios& tio, DWORD baudRate, BYTE parity, BYTE stopBits, BYTE byteSize,
                   SerialCommHelper::FlowControl handshake)
{
    // Raw mode lets bytes through without line editing, echo or translation. It has to come first,
    // because it also sets 8 data bits and no parity, which the steps below replace.
    cfmakeraw(&tio);
    // CLOCAL ignores the modem status lines, so a device that gives no carrier signal still works;
    // CREAD enables the receiver.
    tio.c_cflag |= CLOCAL | CREAD;
    speed_t speed = B0;
    if (!BaudConstant(baudRate, speed) || cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0)
        return false;

    tio.c_cflag &= ~CSIZE;
    switch (byteSize) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    case 8: tio.c_cflag |= CS8; break;
    default: return false;
    }

    tio.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    // With input parity checking off, a byte that arrives with wrong parity is still delivered.
    tio.c_iflag &= ~(INPCK | IGNPAR);
    switch (parity) {
    case SerialCommHelper::NoParity: break;
    case SerialCommHelper::OddParity: tio.c_cflag |= PARENB | PARODD; break;
    case SerialCommHelper::EvenParity: tio.c_cflag |= PARENB; break;
    // CMSPAR makes the parity bit constant, and PARODD then picks its value: 1 with it (mark), 0
    // without it (space).
    case SerialCommHelper::MarkParity: tio.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case SerialCommHelper::SpaceParity: tio.c_cflag |= PARENB | CMSPAR; break;
    default: return false;
    }

    // One and a half stop bits exist only for 5-bit bytes, where the UART gives them when two are set.
    if (stopBits == 1)
        tio.c_cflag &= ~CSTOPB;
    else
        tio.c_cflag |= CSTOPB;

    tio.c_cflag &= ~CRTSCTS;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    switch (handshake) {
    case SerialCommHelper::CtsRtsFlowControl:
    case SerialCommHelper::CtsDtrFlowControl:
        // The driver's hardware handshake holds output on CTS; it drives RTS for input, the only line it can.
        tio.c_cflag |= CRTSCTS;
        break;
    case SerialCommHelper::DsrRtsFlowControl:
    case SerialCommHelper::DsrDtrFlowControl:
        // The serial driver cannot hold output on DSR: refusing is better than a port that overruns the device.
        return false;
    case SerialCommHelper::XonXoffFlowControl:
        tio.c_iflag |= IXON | IXOFF;
        tio.c_cc[VSTART] = 0x11;
        tio.c_cc[VSTOP] = 0x13;
        break;
    default: break;
    }
    // The port is non-blocking, so a read returns at once with what is there (the reader thread waits on poll).
    // One byte as the minimum keeps an empty read an error (would block) rather than an end of file.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    return true;
}

} // namespace

SerialCommHelper::SerialCommHelper(qsizetype bufferCapacity) : m_buffer(bufferCapacity) {}

SerialCommHelper::~SerialCommHelper()
{
    // UnInit leaves SS_Unknown in place, so this state stays to the end. The call also joins the
    // reader, since destroying a joinable std::thread would terminate the program.
    m_state = SS_Unknown;
    UnInit();
}

LONG SerialCommHelper::Init(const QString& portName, const DWORD& baudRate, const BYTE& parity, const BYTE& stopBits,
                            const BYTE& byteSize, const FlowControl& handshake)
{
    if (m_port >= 0)
        UnInit();
    m_dataRead.Reset();
    // O_NOCTTY keeps the port from becoming the process's controlling terminal. O_NONBLOCK keeps
    // the open from waiting for a carrier, and makes full and empty queues show up as EAGAIN,
    // which Write and DrainPort depend on.
    m_port = ::open(portName.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_port < 0)
        return kFail;
    // Exclusive: the lock keeps out every other user of this class, the terminal's own flag other programs.
    if (!isatty(m_port) || ::flock(m_port, LOCK_EX | LOCK_NB) != 0) {
        ClosePort();
        return kFail;
    }
    m_exclusive = ::ioctl(m_port, TIOCEXCL) == 0;
    termios tio{};
    const bool configured = m_exclusive && tcgetattr(m_port, &tio) == 0
                            && ApplySettings(tio, baudRate, parity, stopBits, byteSize, handshake)
                            && tcsetattr(m_port, TCSANOW, &tio) == 0;
    // Using -1 for a failed setup lets the one check below cover both that and a failed eventfd.
    m_wake = configured ? ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC) : -1;
    if (m_wake < 0) {
        ClosePort();
        return kFail;
    }
    // UnInit leaves unread bytes in the buffer, so those of an earlier session are dropped here.
    m_buffer.Flush();
    m_endReader = false;
    m_connected = true;
    m_state = SS_Init;
    return kOk;
}

LONG SerialCommHelper::Start()
{
    if (!m_connected)
        return kFail;
    m_state = SS_Started;
    // A reader that already runs is kept, so calling Start after Stop only changes the state back.
    if (!m_reader.joinable()) {
        m_readerStarted.Reset();
        m_reader = std::thread([this] {
            CCrashHandler::SetThreadExceptionHandlers();
            m_readerStarted.Trigger();
            ReaderLoop();
        });
        m_readerStarted.Wait();
    }
    return kOk;
}

LONG SerialCommHelper::Stop()
{
    if (!m_reader.joinable())
        return kFail;
    // The thread keeps running; ReaderLoop looks at the state after each drain.
    m_state = SS_Stopped;
    return kOk;
}

LONG SerialCommHelper::Restart()
{
    if (!m_reader.joinable())
        return kFail;
    m_state = SS_Started;
    return kOk;
}

LONG SerialCommHelper::UnInit()
{
    try {
        m_connected = false;
        if (m_reader.joinable()) {
            // The flag must be set before the wake. In the other order the reader could consume
            // the wake, find the flag still false and go back to an endless poll, and the join
            // would hang.
            m_endReader = true;
            WakeReader();
            m_reader.join();
        }
        // The descriptors are closed only after the join, because the reader polls and reads them
        // until it ends.
        ClosePort();
        // Prefix, suffix and terminators do not outlast the session. Init calls UnInit when a port
        // is still open, so they have to be set again after such a call too.
        m_prefix.clear();
        m_suffix.clear();
        m_terminators.clear();
        if (m_state != SS_Unknown)
            m_state = SS_UnInit;
        return kOk;
    } catch (...) {
        m_state = SS_Unknown;
        return kFail;
    }
}

void SerialCommHelper::ClosePort()
{
    if (m_port >= 0) {
        // The terminal keeps its exclusive flag while anyone else holds it open; the next user must get in.
        if (m_exclusive)
            ::ioctl(m_port, TIOCNXCL);
        ::close(m_port);
    }
    m_exclusive = false;
    if (m_wake >= 0)
        ::close(m_wake);
    m_port = -1;
    m_wake = -1;
}

LONG SerialCommHelper::CanProcess() const
{
    return GetCurrentState() == SS_Started ? kOk : kFail;
}

namespace {

QString Exchange(QByteArray& stored, const QString& text)
{
    const QString previous = QString::fromLocal8Bit(stored);
    stored = text.toLocal8Bit();
    return previous;
}

} // namespace

QString SerialCommHelper::SetDataPrefix(const QString& prefix)
{
    return Exchange(m_prefix, prefix);
}

QString SerialCommHelper::SetDataSuffix(const QString& suffix)
{
    return Exchange(m_suffix, suffix);
}

QString SerialCommHelper::SetTerminators(const QString& terminators)
{
    return Exchange(m_terminators, terminators);
}

LONG SerialCommHelper::SendCommand(const QString& command)
{
    return SendCommand(command.toLocal8Bit());
}

LONG SerialCommHelper::SendCommand(const QByteArray& command)
{
    if (CanProcess() != kOk)
        return kFail;
    const QByteArray bytes = m_prefix + command + m_suffix;
    return Write(bytes.constData(), bytes.size());
}

LONG SerialCommHelper::Write(const char* data, qsizetype count)
{
    if (CanProcess() != kOk || count < 0 || (count > 0 && !data))
        return kFail;
    // A write may take only part of the bytes: if 100 of 300 are accepted, the pointer moves on by
    // 100 and the loop goes on with 200. A count of 0 succeeds without touching the port, even
    // with a null pointer.
    while (count > 0) {
        const ssize_t written = ::write(m_port, data, size_t(count));
        if (written > 0) {
            data += written;
            count -= written;
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno == EAGAIN) {
            // The port's output queue is full (or flow control holds it): wait until it takes more.
            pollfd out{ m_port, POLLOUT, 0 };
            // This wait has no time limit. When a signal interrupts it, revents is still 0, so the
            // loop simply tries the write again.
            if (::poll(&out, 1, -1) < 0 && errno != EINTR)
                return kFail;
            if (out.revents & (POLLERR | POLLHUP | POLLNVAL))
                return kFail;
            continue;
        }
        return kFail;
    }
    return kOk;
}

LONG SerialCommHelper::ReadUptoTerminator(QByteArray& out, qsizetype& length, int timeoutMs)
{
    length = 0;
    if (CanProcess() != kOk)
        return kFail;
    // A line may arrive in several pieces: every wake looks again until the whole time is used up.
    const QDeadlineTimer deadline(std::max(0, timeoutMs));
    for (;;) {
        QByteArray line;
        qsizetype lineLength = 0;
        // The buffer is searched before the deadline is checked, so a line already there is
        // returned even with a time-out of 0.
        if (m_buffer.ReadUptoTerminator(line, m_terminators, lineLength, m_dataRead)) {
            WakeReader();
            out = line;
            length = lineLength;
            return kOk;
        }
        if (deadline.hasExpired() || !m_dataRead.Wait(int(deadline.remainingTime()))) {
            out.clear();
            return kFail;
        }
        // The reset comes before the next look at the buffer. Bytes appended before it are found
        // by that look, and bytes appended after it trigger the event again.
        m_dataRead.Reset();
    }
}

LONG SerialCommHelper::ReadUptoTerminator(QString& out, qsizetype& length, int timeoutMs)
{
    QByteArray bytes;
    const LONG result = ReadUptoTerminator(bytes, length, timeoutMs);
    out = result == kOk ? QString::fromLocal8Bit(bytes) : QString();
    return result;
}

LONG SerialCommHelper::ReadN(QByteArray& out, qsizetype count, int timeoutMs)
{
    if (CanProcess() != kOk)
        return kFail;
    QByteArray taken;
    for (;;) {
        // Bytes are taken as they come, which frees room for the reader, so count may exceed the
        // buffer's capacity. For a count of 10 with 4 buffered, the first pass takes 4 and the
        // next asks for 6.
        if (m_buffer.ReadN(taken, count - taken.size(), m_dataRead) > 0)
            WakeReader();
        if (taken.size() >= count) {
            out = taken;
            return kOk;
        }
        // The full time-out applies to each wait, unlike the single deadline for lines: with 500
        // ms and pieces arriving 400 ms apart, this read goes on past 800 ms.
        if (!m_dataRead.Wait(std::max(0, timeoutMs))) {
            // The bytes taken so far stay first in line for the next read.
            m_buffer.Unread(taken);
            out.clear();
            return kFail;
        }
        m_dataRead.Reset();
    }
}

LONG SerialCommHelper::ReadN(QString& out, qsizetype count, int timeoutMs)
{
    // The count is in bytes, so in a multi-byte local encoding the text may have fewer characters.
    QByteArray bytes;
    const LONG result = ReadN(bytes, count, timeoutMs);
    out = result == kOk ? QString::fromLocal8Bit(bytes) : QString();
    return result;
}

LONG SerialCommHelper::ReadAvailable(QByteArray& out)
{
    if (CanProcess() != kOk)
        return kFail;
    out.clear();
    if (m_buffer.ReadAvailable(out, m_dataRead))
        WakeReader();
    return kOk;
}

LONG SerialCommHelper::ReadAvailable(QString& out)
{
    QByteArray bytes;
    const LONG result = ReadAvailable(bytes);
    out = QString::fromLocal8Bit(bytes);
    return result;
}

void SerialCommHelper::WakeReader()
{
    if (m_wake >= 0) {
        // An eventfd adds up what is written to it, so several wakes before the reader looks merge
        // into one.
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(m_wake, &one, sizeof one);
    }
}

bool SerialCommHelper::DrainPort(qsizetype& received)
{
    char chunk[kSerialReadChunk];
    for (;;) {
        const qsizetype room = std::min(kSerialReadChunk, m_buffer.FreeSpace());
        // Stopping here also avoids a read of zero bytes, whose result of 0 would be taken below
        // for the end of the file.
        if (room == 0)
            return true;
        const ssize_t got = ::read(m_port, chunk, size_t(room));
        if (got > 0) {
            m_buffer.AddData(chunk, got);
            received += got;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == EAGAIN)
            return true;
        // End of file or an error: the device has gone (a hung-up line, an unplugged adapter).
        return false;
    }
}

void SerialCommHelper::ReaderLoop()
{
    bool portUsable = true;
    while (!m_endReader) {
        // At a full buffer the port is left alone until a read makes room (and wakes this loop).
        const bool watchPort = portUsable && m_buffer.FreeSpace() > 0;
        // A port left alone is left out of the poll altogether, so that its hang-up cannot keep waking it.
        pollfd fds[2] = { { m_wake, POLLIN, 0 }, { watchPort ? m_port : -1, POLLIN, 0 } };
        if (::poll(fds, 2, -1) < 0)
            continue; // interrupted by a signal
        if (fds[0].revents & POLLIN) {
            // Reading sets the eventfd's counter back to 0; otherwise poll would return at once
            // every time.
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t ignored = ::read(m_wake, &count, sizeof count);
        }
        if (m_endReader)
            break;
        if (!watchPort || !(fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        qsizetype received = 0;
        // Once false, this stays false for the life of the thread, which then waits only for a
        // wake. Bytes received before the port failed are still handled below.
        portUsable = DrainPort(received);
        if (GetCurrentState() != SS_Started) {
            m_discarded += received;
            m_buffer.Flush();
        } else if (received > 0)
            m_dataRead.Trigger();
    }
}

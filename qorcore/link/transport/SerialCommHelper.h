#pragma once
// A serial port with a reader thread: every byte received is collected into a locked buffer, and the caller
// writes commands (with an optional prefix and suffix) and reads whole terminated lines, a number of bytes, or
// whatever has arrived, each with a time-out. The port is a terminal device opened raw through termios; the port
// name is its device path ("/dev/ttyS0", "/dev/ttyUSB0").
#include "platform/Types.h"
#include "qorcore/foundation/CriticalSectionWrapper.h"
#include "qorcore/foundation/EventWrapper.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

// The bytes received and not yet read. Every operation holds the lock for its whole duration, because the reader
// thread appends while the caller's thread takes.
class SerialCommBuffer
{
public:
    // Enough for any burst an instrument sends between two reads; the reader leaves further bytes in the port
    // (where flow control holds the sender back) until the caller has taken some.
    static constexpr qsizetype kDefaultCapacity = 1 << 20;

    explicit SerialCommBuffer(qsizetype capacity = kDefaultCapacity) : m_capacity(capacity) {}
    virtual ~SerialCommBuffer() = default;
    SerialCommBuffer(const SerialCommBuffer&) = delete;
    SerialCommBuffer& operator=(const SerialCommBuffer&) = delete;

    void AddData(char byte);
    void AddData(const QByteArray& data);
    void AddData(const char* data, qsizetype count);
    void AddData(const QByteArray& data, qsizetype count);
    // Puts bytes taken out back in front of the others.
    void Unread(const QByteArray& data);
    void Flush();
    bool IsEmpty() const;
    // How many more bytes the reader may append.
    qsizetype FreeSpace() const;

    // Appends min(n, buffered) bytes from the front to out and removes them; resets the event when that empties
    // the buffer. Returns the number taken.
    qsizetype ReadN(QByteArray& out, qsizetype n, EventWrapper& dataRead);
    // Appends everything and empties the buffer (resetting the event); false when nothing was buffered.
    bool ReadAvailable(QByteArray& out, EventWrapper& dataRead);
    // When a byte of the terminator set is buffered: appends the bytes before the first one to out, removes them
    // and the terminator, resets the event, sets length to out's length and returns true. Otherwise false.
    bool ReadUptoTerminator(QByteArray& out, const QByteArray& terminators, qsizetype& length, EventWrapper& dataRead);

private:
    mutable CriticalSectionWrapper m_lock;
    QByteArray m_data;
    const qsizetype m_capacity;
};

class SerialCommHelper
{
public:
    // The results, with the values of the system's S_OK and E_FAIL that callers compare with.
    static constexpr LONG kOk = 0;
    static constexpr LONG kFail = LONG(0x80004005u);

    enum FlowControl {
        NoFlowControl = 0,
        CtsRtsFlowControl = 1,
        CtsDtrFlowControl = 2,
        DsrRtsFlowControl = 3,
        DsrDtrFlowControl = 4,
        XonXoffFlowControl = 5
    };
    enum tagSERIAL_STATE { SS_Unknown = 0, SS_UnInit = 1, SS_Init = 2, SS_Started = 3, SS_Stopped = 4 };
    // Parities as the port settings number them.
    enum Parity { NoParity = 0, OddParity = 1, EvenParity = 2, MarkParity = 3, SpaceParity = 4 };

    explicit SerialCommHelper(qsizetype bufferCapacity = SerialCommBuffer::kDefaultCapacity);
    virtual ~SerialCommHelper();
    SerialCommHelper(const SerialCommHelper&) = delete;
    SerialCommHelper& operator=(const SerialCommHelper&) = delete;

    // Opens the port exclusively and sets it up: stop bits 1 give one, 2 give two, anything else one and a half
    // (which the UART gives for 5-bit bytes when two are asked for). Fails when the port cannot be opened, is no
    // terminal, or refuses a setting; a handshake on DSR fails too, since the serial driver cannot watch DSR.
    LONG Init(const QString& portName, const DWORD& baudRate, const BYTE& parity, const BYTE& stopBits,
              const BYTE& byteSize, const FlowControl& handshake);
    // Starts the reader and returns once it runs.
    LONG Start();
    // While stopped the reader keeps draining the port, and what arrives is discarded.
    LONG Stop();
    LONG Restart();
    // Ends the reader (waking it wherever it waits) and closes the port.
    LONG UnInit();

    // kOk while running, else kFail. Every send and read below answers kFail unless running.
    LONG CanProcess() const;

    // Each stores the text as bytes of the local encoding and returns the previous value.
    QString SetDataPrefix(const QString& prefix);
    QString SetDataSuffix(const QString& suffix);
    // Any one byte of the set ends a line.
    QString SetTerminators(const QString& terminators);

    // Writes prefix + command + suffix.
    LONG SendCommand(const QString& command);
    LONG SendCommand(const QByteArray& command);
    // Writes every byte, waiting while the port cannot take more; kFail when the port refuses the bytes.
    LONG Write(const char* data, qsizetype count);

    // The next line, without its terminator. Waits up to timeoutMs in all for a line to complete; on a time-out
    // the output is emptied and kFail returned. length is 0 unless a line was read.
    LONG ReadUptoTerminator(QByteArray& out, qsizetype& length, int timeoutMs);
    LONG ReadUptoTerminator(QString& out, qsizetype& length, int timeoutMs);
    // Exactly count bytes; each wait for more lasts up to timeoutMs from the last arrival. On a time-out the
    // output is emptied, the bytes stay buffered and kFail is returned.
    LONG ReadN(QByteArray& out, qsizetype count, int timeoutMs);
    LONG ReadN(QString& out, qsizetype count, int timeoutMs);
    // Everything buffered, possibly nothing.
    LONG ReadAvailable(QByteArray& out);
    LONG ReadAvailable(QString& out);

    // Wakes a caller waiting in a read.
    void SetDataReadEvent() { m_dataRead.Trigger(); }
    EventWrapper& GetWaitForEvent() { return m_dataRead; }
    bool IsConnection() const { return m_connected.load(); }
    // How many bytes arrived while stopped and were thrown away.
    qint64 GetDiscardedCount() const { return m_discarded.load(); }

private:
    tagSERIAL_STATE GetCurrentState() const { return tagSERIAL_STATE(m_state.load()); }
    void ReaderLoop();
    // Reads what the port holds (as far as the buffer has room); false once the port has gone (hung up).
    bool DrainPort(qsizetype& received);
    // Lets a reader that stopped at a full buffer look at the port again.
    void WakeReader();
    void ClosePort();

    SerialCommBuffer m_buffer;
    EventWrapper m_dataRead;
    EventWrapper m_readerStarted;
    QByteArray m_prefix;
    QByteArray m_suffix;
    QByteArray m_terminators;
    std::atomic<int> m_state{ SS_UnInit };
    std::atomic<bool> m_connected{ false };
    std::atomic<bool> m_endReader{ false };
    std::atomic<qint64> m_discarded{ 0 };
    int m_port = -1;
    bool m_exclusive = false; // this helper made the terminal exclusive
    int m_wake = -1;          // eventfd: ends the reader's wait for the port
    std::thread m_reader;
};

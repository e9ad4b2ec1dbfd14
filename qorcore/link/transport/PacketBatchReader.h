#pragma once
// Reads batches from one accepted or connected TCP socket on the socket's thread, without ever blocking it: bytes
// are gathered as they arrive and decoded once the stream is complete.
//
// One-batch mode serves the packet link (one connection per batch): after the batch the connection is closed
// (which tells the sender that its batch was read) and the reader deletes itself. A batch that is malformed, too
// large or of an unexpected class is refused: the rest is read and thrown away, and the connection closed, so the
// sender does not keep retrying what can never be taken.
//
// Stream mode serves a persistent connection: batches follow one another until the peer closes; empty batches
// carry nothing and are dropped. The owner may pause reading while its queue is full: the bytes then wait in the
// system and the peer is slowed down instead of the process growing.
//
// Either mode drops a batch, with a log line, and closes the connection when the batch is slower than the read
// time-out or the peer closes inside it, and closes the connection with a reset (so that a sender keeps its batch
// for a retry) when the memory reserved for unfinished batches of the whole process would go beyond its budget.
// A one-batch connection is closed with a reset as well when it sends no byte within the first-byte time-out, or
// when, after its first byte, it falls behind the minimum receive rate: from the first byte on it is allowed the
// first-byte time-out again plus, for every byte received, its share of a second at that rate. A caller that sends
// a byte now and then is closed about as soon as one that sends nothing.
#include "qorcore/link/transport/LinkSettings.h"
#include "qorcore/link/transport/PacketBatch.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>

class RepeatedLines;
struct CRuntimeClass;

class PacketBatchReader : public QObject
{
    Q_OBJECT
public:
    enum class Mode { OneBatch, Stream };
    // Receives each batch with the number of bytes it took on the wire.
    using BatchHandler = std::function<void(PacketBatch batch, qint64 bytes)>;
    // Called once when reading ends: ok is true after a one-batch read that was dispatched, or when a stream
    // ended cleanly between batches.
    using FinishedHandler = std::function<void(bool ok)>;

    // Takes the socket over (it becomes a child of the reader).
    PacketBatchReader(QTcpSocket* socket, Mode mode, const LinkSettings& settings,
                      std::vector<const CRuntimeClass*> accepted, QObject* parent = nullptr);
    ~PacketBatchReader() override;

    void SetBatchHandler(BatchHandler handler) { m_onBatch = std::move(handler); }
    void SetFinishedHandler(FinishedHandler handler) { m_onFinished = std::move(handler); }
    // Lines of dropped and refused batches go through these (shared by the readers of one listener, and outliving
    // them), so that a crowd of callers cannot grow the log. Set before Start.
    void SetDropLines(RepeatedLines* lines) { m_dropLines = lines; }
    // Stream mode: the peer must deliver a first batch that is not empty within the read time-out. An accepted
    // caller that stays silent would otherwise hold the connection for ever. Set before Start.
    void SetFirstBatchDue(bool due) { m_firstBatchDue = due; }
    QTcpSocket* Socket() const { return m_socket; }
    // Starts reading (bytes that already arrived are read at once).
    void Start();
    // Stops reading and closes the connection without calling the handlers again.
    void Close();
    // Stream mode: no further batch is dispatched and no byte taken from the socket until Resume. Both are
    // called on the reader's thread; Resume carries on from the event loop, never inside the caller.
    void Pause();
    void Resume();
    bool IsPaused() const { return m_paused; }
    // Bytes the peer has sent so far, counting those that arrived but are not read yet; -1 once reading has ended.
    qint64 Progress() const;
    // Closes the connection with a reset and a log line, as when a time-out ends it; the handlers are called.
    void Evict(const QString& why);

    // Bytes of the unfinished batch gathered so far, and what its buffer has reserved for it.
    qint64 BufferedBytes() const { return m_buffer.size(); }
    qint64 ReservedBytes() const { return m_buffer.capacity(); }
    // Bytes reserved by the unfinished batches of every reader of the process.
    static qint64 HeldBytes();
    // Closes a connection with a reset rather than an orderly close: its sender then knows that its batch was not
    // read and keeps it.
    static void Reset(QTcpSocket& socket);

private:
    void OnReadyRead();
    void OnDisconnected();
    void OnTimeout();
    // The first-byte time-out, and after the first byte the deadline of the minimum receive rate.
    void OnPaceTimeout();
    void Continue();
    // Takes what the socket has buffered; false when reading has ended.
    bool Take();
    // Decodes what is buffered; returns false when reading has ended.
    bool TryDecode(bool final);
    // Makes room in the buffer for this many bytes, within the process budget; false when they do not fit.
    bool Reserve(qint64 bytes);
    // Adjusts this reader's share of the process budget; false when it does not fit.
    bool Hold(qint64 bytes);
    void UpdateTimeout(bool delivered);
    bool AdmitLine() const;
    void Refuse(const QString& why);
    void Fail(const QString& why, bool reset = false);
    void Finish(bool ok);

    QPointer<QTcpSocket> m_socket;
    Mode m_mode;
    LinkSettings m_settings;
    std::vector<const CRuntimeClass*> m_accepted;
    QByteArray m_buffer;
    qint64 m_held = 0;
    qint64 m_nextAttempt = 0;
    QTimer m_timeout;
    QTimer m_pace;
    QElapsedTimer m_sinceFirstByte;
    qint64 m_received = 0;
    RepeatedLines* m_dropLines = nullptr;
    QString m_peer;
    bool m_done = false;
    bool m_refused = false;
    bool m_paused = false;
    bool m_peerClosed = false;
    bool m_decoding = false;
    bool m_firstBatchDue = false;
    bool m_deliveredOne = false;
    BatchHandler m_onBatch;
    FinishedHandler m_onFinished;
};

#pragma once
// Reads batches from one accepted or connected TCP socket on the socket's thread, without ever blocking it: bytes
// are gathered as they arrive and decoded once the stream is complete. A batch that is malformed, too large, of
// an unexpected class, cut off by the peer, or slower than the read time-out is dropped with a log line and the
// connection is closed.
//
// One-batch mode serves the packet link (one connection per batch): after the batch the connection is closed and
// the reader deletes itself. Stream mode serves a persistent connection: batches follow one another until the
// peer closes.
#include "qorcore/link/LinkSettings.h"
#include "qorcore/link/PacketBatch.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>

struct CRuntimeClass;

class PacketBatchReader : public QObject
{
    Q_OBJECT
public:
    enum class Mode { OneBatch, Stream };
    using BatchHandler = std::function<void(PacketBatch batch)>;
    // Called once when reading ends: ok is true after a one-batch read that was dispatched, or when a stream
    // ended cleanly between batches.
    using FinishedHandler = std::function<void(bool ok)>;

    // Takes the socket over (it becomes a child of the reader).
    PacketBatchReader(QTcpSocket* socket, Mode mode, const LinkSettings& settings,
                      std::vector<const CRuntimeClass*> accepted, QObject* parent = nullptr);
    ~PacketBatchReader() override;

    void SetBatchHandler(BatchHandler handler) { m_onBatch = std::move(handler); }
    void SetFinishedHandler(FinishedHandler handler) { m_onFinished = std::move(handler); }
    QTcpSocket* Socket() const { return m_socket; }
    // Starts reading (bytes that already arrived are read at once).
    void Start();
    // Stops reading and closes the connection without calling the handlers again.
    void Close();

private:
    void OnReadyRead();
    void OnDisconnected();
    void OnTimeout();
    // Decodes what is buffered; returns false when reading has ended.
    bool TryDecode(bool final);
    void Fail(const QString& why);
    void Finish(bool ok);

    QPointer<QTcpSocket> m_socket;
    Mode m_mode;
    LinkSettings m_settings;
    std::vector<const CRuntimeClass*> m_accepted;
    QByteArray m_buffer;
    qint64 m_nextAttempt = 0;
    QTimer m_timeout;
    QString m_peer;
    bool m_done = false;
    BatchHandler m_onBatch;
    FinishedHandler m_onFinished;
};

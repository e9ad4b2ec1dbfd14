/*
 * Ties one TCP connection to a stream reader and reports to the owning interface. Connect and
 * Attach both end in StartReading, which sends decoded batches to the owner's PostBatch and the
 * end of reading to DoCloseCleanup. The m_closed flag makes that clean-up run once, whichever side
 * closes first. Sending bypasses the reader: a batch is encoded whole and then written to the same
 * socket.
 */
#include "qorcore/link/transport/QorSocket.h"

#include "qorcore/link/transport/BatchSender.h"
#include "qorcore/link/transport/LinkLog.h"
#include "qorcore/link/transport/PacketBatchCodec.h"
#include "qorcore/link/transport/PacketBatchReader.h"
#include "qorcore/link/transport/QorSocketInterface.h"
#include "qorcore/link/transport/SocketError.h"

#include <QTcpSocket>

QorSocket::QorSocket(QorSocketInterface* owner) : m_owner(owner) {}

QorSocket::~QorSocket()
{
    // The reader is a child and is destroyed only after this body, so its handler, which captures
    // this object, is removed first.
    m_closed = true;
    if (m_reader)
        m_reader->SetFinishedHandler(nullptr);
}

void QorSocket::SetOptions(QAbstractSocket& socket)
{
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

bool QorSocket::Connect(const QString& host, quint16 port, int timeoutMs, int* wsaError)
{
    auto* socket = new QTcpSocket(this);
    socket->connectToHost(host, port);
    // Blocks the calling thread for up to timeoutMs. On failure the error is read before the
    // socket is deleted, and no reader has been created yet.
    if (!socket->waitForConnected(timeoutMs)) {
        const int error = SocketError::FromQt(socket->error());
        SocketError::SetLast(error);
        if (wsaError)
            *wsaError = error;
        delete socket;
        return false;
    }
    StartReading(socket, false);
    return true;
}

void QorSocket::Attach(QTcpSocket* socket)
{
    socket->setParent(this);
    // A caller that connects and stays silent would hold the interface's only connection for ever.
    StartReading(socket, true);
}

void QorSocket::ResumeReading()
{
    if (m_reader)
        m_reader->Resume();
}

void QorSocket::StartReading(QTcpSocket* socket, bool firstBatchDue)
{
    SetOptions(*socket);
    m_socket = socket;
    auto* reader = new PacketBatchReader(socket, PacketBatchReader::Mode::Stream, m_owner->GetLinkSettings(),
                                         m_owner->GetAcceptedClasses(), this);
    m_reader = reader;
    reader->SetFirstBatchDue(firstBatchDue);
    reader->SetBatchHandler([this, reader](PacketBatch batch, qint64 bytes) {
        // A false result does not mean the batch was rejected: the owner has already queued it and
        // only asks for no more until ResumeReading.
        if (!m_owner->PostBatch(std::move(batch), bytes))
            reader->Pause();
    });
    reader->SetFinishedHandler([this](bool) { DoCloseCleanup(); });
    // Both handlers and the first-batch flag must be set by now, because bytes that have already
    // arrived are read at once.
    reader->Start();
}

bool QorSocket::IsOpen() const
{
    return !m_closed && m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void QorSocket::Close()
{
    if (m_reader)
        m_reader->Close();
    // Closing the reader does not call its finished handler, so the owner is told from here.
    DoCloseCleanup();
}

void QorSocket::DoCloseCleanup()
{
    if (m_closed)
        return;
    // Set before the call, since the owner may drop this socket inside it and any nested close
    // must find the work done.
    m_closed = true;
    m_owner->OnSocketClosed(this);
}

int QorSocket::SendPacket(const CObject* object)
{
    return SendData({ object });
}

int QorSocket::SendPackets(const CObArray& objects)
{
    std::vector<const CObject*> all;
    for (qint64 i = 0; i < objects.GetSize(); ++i)
        all.push_back(objects.GetAt(i));
    return SendData(all);
}

int QorSocket::SendData(const std::vector<const CObject*>& objects)
{
    if (!IsOpen())
        return 0;
    QByteArray bytes;
    // Encoding finishes before the first byte is written, so an object that cannot be encoded
    // leaves no partial batch in the stream.
    try {
        bytes = PacketBatchCodec::Encode(objects);
    } catch (const CException& e) {
        qCWarning(lcQorLink) << "Could not encode a batch:" << e.what();
        return 0;
    }
    return BatchSender::Write(*m_socket, bytes, m_owner->GetLinkSettings().connectTimeoutMs) ? 1 : 0;
}

#pragma once
// One persistent TCP connection, made by connecting out or by accepting one caller, over which batches of
// serialisable objects are exchanged in the packet link's object-array stream, without headers. Received batches
// reach the virtual handlers through the interface's window on the thread that made it: one posted message
// (WM_USER + 411) per batch. The batches waiting for their message are bounded (count and bytes, from the link
// settings): at the bound the connection is not read until the handlers catch up. An exception thrown by a
// handler is logged and drops the rest of its batch.
#include "qorcore/link/transport/LinkSettings.h"
#include "qorcore/link/transport/PacketBatch.h"

#include "platform/CArchive.h"
#include "platform/MessageWindow.h"
#include "qorcore/foundation/RepeatedLines.h"

#include <deque>
#include <memory>
#include <mutex>

class QorSocket;
class QorSocketListener;

class QorSocketInterface : public CObject
{
    DECLARE_SERIAL(QorSocketInterface)
public:
    static constexpr unsigned WM_QOR_SOCKET_DATA = WM_USER + 411;

    QorSocketInterface();
    ~QorSocketInterface() override;
    QorSocketInterface(const QorSocketInterface&) = delete;
    QorSocketInterface& operator=(const QorSocketInterface&) = delete;

    // Creates the window when needed; 1 on success.
    int Initialize();
    // Creates the window when needed, then listens on the port with the given listener.
    int Initialize(std::unique_ptr<QorSocketListener> listener, quint16 port);
    // Replaces the listener by the given one, listening on the port with a backlog of 1; 1 on success.
    int ListenForPackets(std::unique_ptr<QorSocketListener> listener, quint16 port);
    // Connects out; 1 when connected, else 0 with the reason in error.
    int Connect(const QString& host, quint16 port, QString& error);
    // Closes and drops the connection; 1.
    int Disconnect();
    int IsConnected() const { return m_socket ? 1 : 0; }

    // Sends a batch of that one object over the connection; 0 when not connected or when the send failed.
    virtual int SendCommand(const CObject* object);
    // Handles one received object; true lets the caller delete it, false means the handler moved it out.
    virtual bool ProcessPacketItem(std::unique_ptr<CObject>& item);
    // Hands each object of a batch to ProcessPacketItem, in order. An object whose handler throws is logged (a few
    // lines a batch, then a count) and dropped; the rest are still served.
    virtual void ProcessPacket(PacketBatch batch);
    // A caller is waiting on the listener: accept it unless a connection exists.
    virtual void ProcessPendingAccept();
    // A socket closed: when it is the connection, the interface drops it and is no longer connected.
    virtual void OnSocketClosed(QorSocket* socket);

    void SetLinkSettings(const LinkSettings& settings) { m_settings = settings; }
    const LinkSettings& GetLinkSettings() const { return m_settings; }
    void SetAcceptedClasses(std::vector<const CRuntimeClass*> classes) { m_accepted = std::move(classes); }
    const std::vector<const CRuntimeClass*>& GetAcceptedClasses() const { return m_accepted; }
    QorSocketListener* GetListener() const { return m_listener.get(); }

    // The stored form is a version byte only.
    void Serialize(CArchive& ar) override;

    // From the connected socket: queues the batch (an empty one is dropped) and posts one message for it.
    // Returns false when the queue is full: the socket then stops reading until the queue drains.
    bool PostBatch(PacketBatch batch, qint64 bytes);
    // Batches received and not yet handled, and their size on the wire.
    qint64 GetQueuedBatches() const;
    qint64 GetQueuedBytes() const;

private:
    void OnSocketData();

    std::unique_ptr<MessageWindow> m_window;
    std::unique_ptr<QorSocketListener> m_listener;
    std::unique_ptr<QorSocket, void (*)(QorSocket*)> m_socket;
    struct Queued
    {
        PacketBatch batch;
        qint64 bytes = 0;
    };
    bool QueueFull() const; // with the lock held

    mutable std::mutex m_queueLock;
    std::deque<Queued> m_queue;
    qint64 m_queuedBytes = 0;
    LinkSettings m_settings;
    std::vector<const CRuntimeClass*> m_accepted;
    RepeatedLines m_itemFailureLines;
};

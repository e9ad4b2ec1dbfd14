#pragma once
// A simulated measuring host for instrument interfaces and machine processes. One port takes both the clients'
// heartbeats and their batches: a connection that sends a batch is read as one, a connection that stays silent is
// a heartbeat. After an interface logs on it gets a sign-on and an info packet; each host request is answered with
// plausible data; commands (one text line each) make it send remote-control packets and host messages. Every
// event is reported as one line through the report callback.
#include "qorcore/link/transport/QuickSock.h"
#include "tools/simhost/MachineHost.h"

#include <QObject>
#include <QTcpServer>
#include <functional>
#include <memory>
#include <vector>

class QTcpSocket;

class InstHost : public QObject
{
public:
    struct Options
    {
        quint16 port = 0;
        int instrumentType = 7;
        // A host with a main frame: its native window goes out in the sign-on, and a dock request is answered by
        // attaching the dialog to the container and placing it there.
        qint32 mainWindow = 0;
        qint32 container = 0;
    };

    explicit InstHost(const Options& options, std::function<void(const QString&)> report);
    ~InstHost() override;

    bool Start();
    quint16 Port() const { return m_server.serverPort(); }
    // One command line; false when it was not understood.
    bool Command(const QString& line);

private:
    class Socket;
    void OnAccept();
    void OnBatch(PacketBatch& batch);
    void Answer(CObject& packet);
    void Send(const CObject& packet, const QString& what);

    Options m_options;
    std::function<void(const QString&)> m_report;
    QTcpServer m_server;
    std::unique_ptr<Socket> m_sock;
    MachineHost m_machine;
    std::vector<QTcpSocket*> m_heartbeats;
    SockAddress m_client;
    bool m_hasClient = false;
    bool m_silent = false;
    // While holding, answers are kept (in order) until a release sends them: a host that answers late.
    bool m_hold = false;
    std::vector<std::unique_ptr<CObject>> m_held;
    int m_containerRequests = 0;
    bool m_numberAnswers = false;
};

#pragma once
// HalvrinInterface: the FANUC link component. It is the TCP client of one controller, whose address ("path") is
// "host:port". The link runs on the component's own thread: it raises Connecting, then Connect once the controller
// accepted; for every request record the controller sends it fills m_rxMsg, raises PacketEvent and, when the
// handler returns, sends m_txMsg as the reply (one reply per request); an alarm raises AlarmEvent. When the link
// drops, or the controller sends something that is not a frame of its wire, it raises Disconnect and tries again
// (raising Connecting) until Disconnect() is called, so a controller that restarts is found again; the pause before
// it tries again grows while links keep dropping soon after they came up (ReconnectPause).
//
// Every event runs on the component's thread, one at a time; m_rxMsg and m_txMsg belong to that thread while a
// handler runs. IsConnecting and IsConnected may be read from any thread. The other operations are for one caller
// thread (the application's), and may also be called from inside a handler.
#include "components/halvrin/HalvrinTypes.h"
#include "components/halvrin/QorFanucEventHandler.h"
#include "qorcore/foundation/RepeatedLines.h"

#include <QList>
#include <QString>

#include <atomic>
#include <thread>

namespace Halvrin {

class HalvrinInterface
{
public:
    HalvrinInterface();
    // Stops the link and joins its thread without raising further events: none runs after this returns. Not to be
    // called from inside one of this component's handlers.
    ~HalvrinInterface();
    HalvrinInterface(const HalvrinInterface&) = delete;
    HalvrinInterface& operator=(const HalvrinInterface&) = delete;

    // Starts linking to the controller at pathStr ("host:port"; a bare host gets the usual port), ending a link
    // already running. An empty path takes the path of the known robot named robotStr, an empty name the name of the
    // known robot at that path; both come back to the caller. With no path to go to (or a port that is not 1 to
    // 65535) nothing starts.
    void Connect(QString& pathStr, QString& robotStr);
    // Ends the link (raising Disconnect) and stops trying.
    void Disconnect();
    // The handler stays the caller's and must outlive this component or the next SetEventHandler.
    void SetEventHandler(Tessomar::QorFanucEventHandler& handler) { m_handler.store(&handler); }
    bool IsConnecting() const { return m_connecting.load(); }
    bool IsConnected() const { return m_connected.load(); }

    // The known robots, kept in the application's profile; a name added again gets the new address.
    void AddRealRobot(const QString& robotStr, const QString& ipStr);
    void RemoveRealRobot(const QString& robotStr);
    // Replaces the list's contents with the known robots in the order they were added.
    void ListRealRobots(QList<QorFanucRobot>& robots) const;

    QorFanucMsg m_rxMsg;
    QorFanucMsg m_txMsg;

private:
    void Run(QString host, quint16 port, int wake);
    // Serves one accepted link until it drops, turns malformed or is stopped.
    void Serve(int fd, int wake);
    // Ends the link thread and joins it (unless called on it); it raises Disconnect on its way out when allowed.
    void Stop();
    template <class Call>
    void Raise(const char* what, Call call);

    std::atomic<Tessomar::QorFanucEventHandler*> m_handler{nullptr};
    std::atomic<bool> m_connecting{false};
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_stop{false};
    // Cleared by the destructor so that no event runs while the component goes away.
    std::atomic<bool> m_raiseOnStop{true};
    std::thread m_thread;
    // Written to wake the link thread out of any wait when it must stop.
    int m_wake = -1;
    // A controller that drops every link, or whose messages make a handler fail, must not write a line for each.
    RepeatedLines m_dropLines;
    RepeatedLines m_failureLines;
};

} // namespace Halvrin

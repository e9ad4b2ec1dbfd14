#pragma once
// The connection between KukaCore and one KUKA controller: a listening TCP socket, the accepted controller and the
// receive thread that reads its frames and raises the component's events. Frames to the controller may be sent
// from any thread; writes are serialised, so frames never interleave.
#include "components/pormund/KukaWire.h"
#include "components/robotlisten/RobotListenSettings.h"
#include "qorcore/foundation/RepeatedLines.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace KukaCoreInterface {

class KukaCore;

// Raises the event a request or update frame stands for, with the frame's fields; false for a frame that is no
// request (the link drops such a controller).
bool RaiseRequestEvent(KukaCore& core, const KukaWire::Frame& frame);

class KukaLink
{
public:
    explicit KukaLink(KukaCore& core);
    // Stops and joins the receive thread.
    ~KukaLink();
    KukaLink(const KukaLink&) = delete;
    KukaLink& operator=(const KukaLink&) = delete;

    // Binds the listening socket (so the port is known when this returns) and starts the receive thread. True
    // when it already runs; false when the socket could not be bound.
    bool Start(const RobotListenSettings& settings);
    // Asks the receive thread to end and returns at once; the controller, if any, is closed by the thread.
    void RequestStop();
    // Ends the receive thread and waits for it (unless called on that thread, which ends after its handler).
    void Stop();
    bool IsRunning() const { return m_running.load(); }
    std::uint16_t Port() const { return m_port.load(); }

    // Writes a whole frame to the controller; false when none is connected or the write failed (the connection is
    // then shut down, and the receive thread reports the drop).
    bool Send(const std::vector<std::uint8_t>& frame);

    // The component's properties, shared by the application's threads and the receive thread.
    struct Properties
    {
        std::atomic<bool> debugVerbose{ false };
        std::atomic<bool> abortRcvThread{ false };
        std::atomic<std::int32_t> ackErrorCode{ 0 };
    };
    Properties& Props() { return m_properties; }

private:
    void Run();
    void Accept();
    // Reads what arrived; false when the controller is gone or sent what is no request.
    bool Receive();
    void CloseClient();
    void Wake();
    void JoinFinished();

    KukaCore& m_core;
    RobotListenSettings m_settings;
    std::thread m_thread;
    std::atomic<bool> m_stop{ false };
    std::atomic<bool> m_running{ false };
    std::atomic<std::uint16_t> m_port{ 0 };
    int m_listenFd = -1;
    int m_wake[2] = { -1, -1 };
    // The controller's socket: changed only by the receive thread, under the write lock, so a sender never writes
    // to a closed or reused descriptor.
    std::mutex m_writeLock;
    int m_clientFd = -1;
    KukaWire::Decoder m_decoder;
    Properties m_properties;
    // A peer that connects again and again, or whose requests make a handler fail, must not write a line for each.
    RepeatedLines m_refusedLines;
    RepeatedLines m_failureLines;
};

} // namespace KukaCoreInterface

#pragma once
// A simulated ABB controller's link to Tarvix: the TCP client end of the 100-byte message protocol. It connects
// (retrying while nobody listens yet), sends one message and reads its reply with a time-out, and polls with
// "no action" messages until a measurement or solve has ended. Every wait can call an idle function between short
// slices, so a test can keep its own event loop running on the same thread while it waits for a reply.
#include "tools/abbsim/AbbMessage.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace abbsim {

class AbbController
{
public:
    using Idle = std::function<void()>;
    using Millis = std::chrono::milliseconds;

    AbbController() = default;
    ~AbbController();
    AbbController(const AbbController&) = delete;
    AbbController& operator=(const AbbController&) = delete;

    // Connects to host:port (an IPv4 address), retrying a refused connection until `patience` has passed.
    bool Connect(const std::string& host, std::uint16_t port, Millis patience, const Idle& idle = {});
    bool IsConnected() const { return m_fd >= 0; }
    void Close();

    // Writes all bytes (the socket has Nagle's algorithm off, so separate calls leave as separate pieces).
    bool Send(const std::uint8_t* data, std::size_t size);
    // Sends the message's first Length() bytes (clamped to 0..100).
    bool Send(const AbbMessage& message);
    // Reads exactly `size` bytes; false on a time-out, a close or an error.
    bool Receive(std::uint8_t* data, std::size_t size, Millis timeout, const Idle& idle = {});
    // Sends the request and reads a reply of the request's length into `reply` (the rest of it zero).
    bool RoundTrip(const AbbMessage& request, AbbMessage& reply, Millis timeout, const Idle& idle = {});
    // Sends type 2 ("no action") messages, each with the next counter, until a reply's status is not 0. The last
    // reply is kept; polls (when given) receives how many messages were sent.
    bool PollStatus(AbbMessage& reply, Millis timeout, const Idle& idle = {}, int* polls = nullptr);
    // True once the peer has closed the connection (what it still sent is read and dropped).
    bool WaitForPeerClose(Millis timeout, const Idle& idle = {});

    // Counters of the messages this controller makes; starts at 1.
    std::int32_t NextCounter() { return m_counter++; }
    const std::string& LastError() const { return m_lastError; }

private:
    // Waits until the socket is readable; false on a time-out.
    bool WaitReadable(std::chrono::steady_clock::time_point deadline, const Idle& idle);
    bool Fail(const std::string& what);

    int m_fd = -1;
    std::int32_t m_counter = 1;
    std::string m_lastError;
};

} // namespace abbsim

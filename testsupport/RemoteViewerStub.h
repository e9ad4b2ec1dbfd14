#pragma once
// The viewer end of remote window viewing for tests: a packet socket on loopback that keeps everything it
// receives, made on a thread of its own so that it reads what the program's thread sends.
#include "LinkTestUtil.h"

#include "qorcore/link/transport/QuickHeader.h"
#include "qorcore/link/transport/QuickSock.h"
#include "qorcore/link/transport/QuickSockListen.h"

#include <memory>
#include <mutex>
#include <vector>

namespace linktest {

class ViewerSock : public QuickSock
{
public:
    ViewerSock()
    {
        SetLinkSettings(loopbackSettings());
        SetListeningPort(0);
        ListenForPackets(std::make_unique<QuickSockListen>());
    }

    bool ProcessPacketItem(std::unique_ptr<CObject>& item, const QuickHeader*) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_received.push_back(std::move(item));
        return true;
    }

    size_t Count() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_received.size();
    }
    // The object received in that place, or null; it stays with the viewer.
    template <class T>
    T* At(size_t index) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (index >= m_received.size() || !m_received[index]->IsKindOf(T::GetThisClass()))
            return nullptr;
        return static_cast<T*>(m_received[index].get());
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<CObject>> m_received;
};

// A viewer served by a peer thread, sending from a thread of its own while the test's loop serves the program.
class Viewer
{
public:
    explicit Viewer(PeerThread& peer) : m_sock(peer.Make<ViewerSock>()) {}

    SockAddress Address() const { return m_sock->GetListeningAddress(); }
    ViewerSock& Sock() { return *m_sock; }
    int Send(const SockAddress& to, const CObject& object)
    {
        return aside([&] { return m_sock->SendPacketsWithHeaderTo(to, { &object }); });
    }
    // Runs the program's loop until the viewer holds that many objects.
    bool WaitFor(size_t count, int ms = 5000)
    {
        return waitUntil([&] { return m_sock->Count() >= count; }, ms);
    }
    // Stands for a viewer that went away: nothing listens at its address any more.
    void Close() { m_sock.reset(); }

private:
    PeerThread::Ptr<ViewerSock> m_sock;
};

} // namespace linktest

#pragma once
// Helpers of the link tests: the byte fixtures written out by hand, waits on the event loop with a deadline,
// ports that refuse connections, and threads that stand in for the other process of a link.
#include "LinkTestBytes.h"

#include "qorcore/link/transport/LinkSettings.h"

#include <QHostAddress>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QString>
#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <type_traits>
#include <unistd.h>

namespace linktest {

// Runs the event loop until the condition holds or the time is up; returns the condition.
inline bool waitUntil(const std::function<bool()>& condition, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

// Link settings for tests: loopback only, short connect time-out.
inline LinkSettings loopbackSettings()
{
    LinkSettings s;
    s.bindAddress = QHostAddress(QHostAddress::LocalHost);
    s.connectTimeoutMs = 2000;
    return s;
}

// A loopback port on which nothing listens, so connections to it are refused. The port stays bound for the
// test's lifetime, so no other program can take it meanwhile; a listener of the test may still take it over
// (both sides allow address reuse), which stands for a peer that comes back.
class RefusingPort
{
public:
    RefusingPort()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0
            && ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0)
            m_port = ntohs(sa.sin_port);
    }
    ~RefusingPort() { ::close(m_fd); }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

// Runs a blocking call (a send) on a thread of its own while this thread's event loop keeps running, as if the
// call came from another process: a receiver living on this thread can read what the call sends, and a send
// counts only once its receiver has read it. Returns what the call returned.
template <class F>
auto aside(F&& call) -> decltype(call())
{
    using R = decltype(call());
    QEventLoop loop;
    std::conditional_t<std::is_void_v<R>, int, R> result{};
    std::thread worker([&] {
        if constexpr (std::is_void_v<R>)
            call();
        else
            result = call();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    if constexpr (!std::is_void_v<R>)
        return result;
}

// A thread with an event loop of its own, standing in for the other process of a link: objects made there are
// served there, so the test's thread may send to them and wait for what they send back.
class PeerThread
{
public:
    PeerThread() : m_context(std::make_unique<QObject>())
    {
        m_context->moveToThread(&m_thread);
        m_thread.start();
    }
    ~PeerThread()
    {
        m_thread.quit();
        m_thread.wait();
    }
    PeerThread(const PeerThread&) = delete;
    PeerThread& operator=(const PeerThread&) = delete;

    // Runs the call on the peer's thread while this thread's loop keeps running; returns what it returned.
    template <class F>
    auto Run(F&& call) -> decltype(call())
    {
        using R = decltype(call());
        QEventLoop loop;
        std::conditional_t<std::is_void_v<R>, int, R> result{};
        // Qt's queue orders the two threads; these flags say so to the thread sanitizer as well, which cannot see
        // inside Qt.
        std::atomic<bool> posted{ false }, finished{ false };
        posted.store(true, std::memory_order_release);
        QMetaObject::invokeMethod(
            m_context.get(),
            [&] {
                (void)posted.load(std::memory_order_acquire);
                if constexpr (std::is_void_v<R>)
                    call();
                else
                    result = call();
                finished.store(true, std::memory_order_release);
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
        loop.exec();
        (void)finished.load(std::memory_order_acquire);
        if constexpr (!std::is_void_v<R>)
            return result;
    }

    // Runs the call on the peer's thread without waiting for it: a call that blocks keeps the peer from reading
    // until it returns.
    void Post(std::function<void()> call)
    {
        QMetaObject::invokeMethod(m_context.get(), std::move(call), Qt::QueuedConnection);
    }

    // Waits until the condition, checked on the peer's thread, holds or the time is up.
    bool Until(const std::function<bool()>& condition, int ms = 5000)
    {
        return waitUntil([&] { return Run(condition); }, ms);
    }

    // Deletes on the peer's thread what was made there.
    struct Deleter
    {
        PeerThread* peer;
        template <class T>
        void operator()(T* object) const
        {
            peer->Run([object] { delete object; });
        }
    };
    template <class T>
    using Ptr = std::unique_ptr<T, Deleter>;

    // Makes an object on the peer's thread, so that its sockets and timers are served there.
    template <class T, class... A>
    Ptr<T> Make(A&&... args)
    {
        T* object = Run([&] { return new T(std::forward<A>(args)...); });
        return Ptr<T>(object, Deleter{ this });
    }

private:
    QThread m_thread;
    std::unique_ptr<QObject> m_context;
};

} // namespace linktest

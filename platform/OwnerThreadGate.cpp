#include "platform/OwnerThreadGate.h"

#include <QMetaObject>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>

// Shared with the queued work, which may outlive the gate in the owner's queue.
struct OwnerThreadGate::Core
{
    std::mutex lock;
    std::condition_variable changed;
    int closes = 0;
    int waiting = 0;
    std::function<bool()> stop;
};

struct OwnerThreadGate::Call
{
    enum class Stage { Queued, Running, Finished, Abandoned };
    Stage stage = Stage::Queued;
    bool succeeded = false;
    std::function<void()> work;
};

namespace {
// The stop condition has no way to wake a waiter: it is looked at again this often.
constexpr std::chrono::milliseconds kStopCheckPeriod{ 20 };
} // namespace

OwnerThreadGate::OwnerThreadGate(QObject& owner) : m_owner(owner), m_core(std::make_shared<Core>()) {}

OwnerThreadGate::~OwnerThreadGate()
{
    Close();
    // The released callers leave Run before the owner goes. None can be waiting for this thread: the work that has
    // started runs on it, and it is here.
    std::unique_lock<std::mutex> lock(m_core->lock);
    m_core->changed.wait(lock, [this] { return m_core->waiting == 0; });
}

void OwnerThreadGate::SetStopCondition(std::function<bool()> stop)
{
    std::lock_guard<std::mutex> guard(m_core->lock);
    m_core->stop = std::move(stop);
}

void OwnerThreadGate::Close()
{
    {
        std::lock_guard<std::mutex> guard(m_core->lock);
        ++m_core->closes;
    }
    m_core->changed.notify_all();
}

void OwnerThreadGate::Reopen()
{
    std::lock_guard<std::mutex> guard(m_core->lock);
    if (m_core->closes > 0)
        --m_core->closes;
}

bool OwnerThreadGate::IsOpen() const
{
    std::lock_guard<std::mutex> guard(m_core->lock);
    return m_core->closes == 0;
}

int OwnerThreadGate::WaitingCallers() const
{
    std::lock_guard<std::mutex> guard(m_core->lock);
    return m_core->waiting;
}

QString OwnerThreadGate::OutcomeText(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Done: return QString();
    case Outcome::Closed: return QStringLiteral("its owner is closing");
    case Outcome::Stopped: return QStringLiteral("the program is ending");
    case Outcome::Failed: return QStringLiteral("it failed");
    }
    return QString();
}

OwnerThreadGate::Outcome OwnerThreadGate::Run(const QString& what, const HandlerFailureLog& log,
                                              std::function<void()> work)
{
    if (QThread::currentThread() == m_owner.thread()) {
        work();
        return Outcome::Done;
    }

    const std::shared_ptr<Core> core = m_core;
    const auto call = std::make_shared<Call>();
    call->work = std::move(work);

    std::unique_lock<std::mutex> lock(core->lock);
    // The owner is destroyed only after its gate closed, which needs this lock: posting under it is safe.
    if (core->closes > 0)
        return Outcome::Closed;
    if (core->stop && core->stop())
        return Outcome::Stopped;
    QMetaObject::invokeMethod(
        &m_owner,
        [core, call, what, log] {
            {
                std::lock_guard<std::mutex> guard(core->lock);
                if (call->stage == Call::Stage::Abandoned)
                    return;
                call->stage = Call::Stage::Running;
            }
            const bool ok = CallHandler(log, what, call->work);
            {
                std::lock_guard<std::mutex> guard(core->lock);
                call->stage = Call::Stage::Finished;
                call->succeeded = ok;
            }
            core->changed.notify_all();
        },
        Qt::QueuedConnection);

    ++core->waiting;
    Outcome outcome = Outcome::Done;
    for (;;) {
        if (call->stage == Call::Stage::Finished) {
            outcome = call->succeeded ? Outcome::Done : Outcome::Failed;
            break;
        }
        if (call->stage == Call::Stage::Queued) {
            const bool closed = core->closes > 0;
            if (closed || (core->stop && core->stop())) {
                // The queued work sees this and does nothing when its turn comes.
                call->stage = Call::Stage::Abandoned;
                outcome = closed ? Outcome::Closed : Outcome::Stopped;
                break;
            }
        }
        core->changed.wait_for(lock, kStopCheckPeriod);
    }
    --core->waiting;
    lock.unlock();
    core->changed.notify_all();
    return outcome;
}

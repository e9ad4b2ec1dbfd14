#pragma once
// Work for the thread that owns a QObject, asked for by a thread that needs its result. Qt objects, sockets above
// all, may only be used on the thread they live on, so a caller elsewhere hands its work to that thread's event
// loop and waits for it to end.
//
// Such a wait must never last for ever: the owner's thread may be about to join the very thread that waits (a
// driver being destroyed joins its component's thread), or its loop may never turn again (the program ending).
// The owner closes the gate first in those cases, and a wait also ends as soon as the stop condition holds. A call
// that ends so did nothing: its work is dropped before it starts, never left half done. Work that has started on
// the owner's thread is waited for; that thread is busy with it, not blocked, so it ends.
#include "platform/HandlerCall.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class OwnerThreadGate
{
public:
    enum class Outcome {
        Done,    // the work ran to its end
        Closed,  // the gate was closed: the work did not run
        Stopped, // the stop condition held: the work did not run
        Failed,  // the work threw on the owner's thread; the failure was logged there
    };

    // owner: the object whose thread runs the work. It must outlive the gate (work still queued when it goes is
    // dropped with it).
    explicit OwnerThreadGate(QObject& owner);
    // Closes the gate and returns once every caller that was waiting has left Run.
    ~OwnerThreadGate();
    OwnerThreadGate(const OwnerThreadGate&) = delete;
    OwnerThreadGate& operator=(const OwnerThreadGate&) = delete;

    // Checked before and while a caller waits (e.g. whether the application is quitting). Cheap, and safe from any
    // thread. Set on the owner's thread before calls from elsewhere start.
    void SetStopCondition(std::function<bool()> stop);

    // Ends every wait whose work has not started and refuses calls from other threads until reopened. Closes nest:
    // the gate is open again once each Close was matched by a Reopen.
    void Close();
    void Reopen();
    bool IsOpen() const;
    // Callers of other threads waiting now (for diagnostics and tests).
    int WaitingCallers() const;

    // Runs the work on the owner's thread. A caller on that thread runs it at once, as a plain call (whatever it
    // throws reaches the caller), whether the gate is open or not. A caller on another thread queues it to the
    // owner's event loop and waits: the queued work runs under the event-loop guard (a failure is logged as
    // "<what> failed and was dropped: <reason>" and gives Failed). The caller must hold no lock the owner's thread
    // may need, or the two wait for each other.
    Outcome Run(const QString& what, const HandlerFailureLog& log, std::function<void()> work);

    // Why a call did not run, for the caller's log line ("" for Done).
    static QString OutcomeText(Outcome outcome);

private:
    struct Core;
    struct Call;

    QObject& m_owner;
    std::shared_ptr<Core> m_core;
};

/*
 * The constructor swaps in the given runner and presenter and keeps the ones it gets back; the
 * destructor reinstates those two, but sets the root, server wait and StopNow to fixed values.
 */
#pragma once
// Points safe-mode sessions at a private recovery folder for one test and puts every process-wide safe-mode
// setting back afterwards.
#include "qorcore/foundation/SafeModeSession.h"
#include "qorcore/foundation/StopNow.h"

class SafeModeSandbox
{
public:
    // An omitted runner or presenter is still passed on as null, in place of the current one.
    explicit SafeModeSandbox(const QString& recoveryRoot, SafeModeProgressRunner* runner = nullptr,
                             SafeModeSession::RecoveryPresenter presenter = nullptr)
        : m_previousRunner(SafeModeProgressRunner::Install(runner)),
          m_previousPresenter(SafeModeSession::SetRecoveryPresenter(std::move(presenter)))
    {
        SafeModeSession::SetRecoveryRoot(recoveryRoot);
    }
    ~SafeModeSandbox()
    {
        SafeModeProgressRunner::Install(m_previousRunner);
        SafeModeSession::SetRecoveryPresenter(m_previousPresenter);
        // Sandboxes must not nest: the inner one's end would clear the outer one's root.
        SafeModeSession::SetRecoveryRoot(QString());
        SafeModeSession::SetServerWait(24, std::chrono::milliseconds(5000));
        // A value left by this test would otherwise carry into the next.
        StopNow = 0;
    }
    SafeModeSandbox(const SafeModeSandbox&) = delete;
    SafeModeSandbox& operator=(const SafeModeSandbox&) = delete;

private:
    SafeModeProgressRunner* m_previousRunner;
    SafeModeSession::RecoveryPresenter m_previousPresenter;
};

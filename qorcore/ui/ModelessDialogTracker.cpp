#include "qorcore/ui/ModelessDialogTracker.h"

#include "platform/HandlerCall.h"
#include <QDialog>
#include <QEventLoop>

ModelessDialogTracker::~ModelessDialogTracker()
{
    CloseDialog();
    // A waiter still inside WaitTillDialogCloses must not wait on a tracker that is gone.
    for (QEventLoop* loop : m_waiters)
        loop->quit();
}

int ModelessDialogTracker::IsAlreadyPopped(bool activate)
{
    if (!m_helper)
        return 0;
    if (activate && m_dialog) {
        if (m_dialog->isMinimized())
            m_dialog->showNormal();
        m_dialog->show();
        m_dialog->raise();
        m_dialog->activateWindow();
    }
    return 1;
}

void ModelessDialogTracker::CloseDialog()
{
    if (!m_helper)
        return;
    QPointer<QDialog> dialog = m_dialog;
    StopTracking();
    delete dialog.data();
}

void ModelessDialogTracker::WaitTillDialogCloses()
{
    if (!m_helper)
        return;
    // One loop per waiter: a second wait nested in the first (the loop runs handlers) gets its own.
    QEventLoop loop;
    m_waiters.push_back(&loop);
    loop.exec();
    std::erase(m_waiters, &loop);
}

void ModelessDialogTracker::StartTracking(ModelessDialogHelper* helper, QDialog* dialog)
{
    // A tracker holds one dialog; a second one replacing it ends the first one's tracking.
    if (m_helper && m_helper != helper)
        m_helper->m_tracker = nullptr;
    m_helper = helper;
    m_dialog = dialog;
}

void ModelessDialogTracker::StopTracking()
{
    if (!m_helper)
        return;
    m_helper->m_tracker = nullptr;
    m_helper = nullptr;
    m_dialog = nullptr;
    OnDialogClosed();
    for (QEventLoop* loop : m_waiters)
        loop->quit();
}

ModelessDialogHelper::ModelessDialogHelper(ModelessDialogTracker& tracker, QDialog* dialog) : m_tracker(&tracker)
{
    tracker.StartTracking(this, dialog);
    if (!dialog)
        return;
    // A finished modeless dialog is done with: it leaves the tracker at once (so the next request opens a fresh
    // one) and deletes itself once its handlers have returned.
    QObject::connect(dialog, &QDialog::finished, dialog, [this, dialog] {
        if (m_tracker)
            CallHandler(lcQorEventLoop, "A modeless dialog's end", [this] { m_tracker->StopTracking(); });
        dialog->deleteLater();
    });
}

ModelessDialogHelper::~ModelessDialogHelper()
{
    if (m_tracker)
        m_tracker->StopTracking();
}

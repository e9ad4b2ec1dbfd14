#pragma once
// At most one instance of a modeless dialog. The owner keeps a ModelessDialogTracker; before making the dialog it
// asks IsAlreadyPopped(true), which brings an open one forward. The dialog derives from QDialog and
// ModelessDialogHelper, whose constructor starts the tracking; the tracking ends when the dialog finishes (it then
// deletes itself) or is destroyed, whichever comes first. Destroying the tracker destroys an open dialog, so the
// owner may go first; closing a dialog twice is harmless.
#include <QDialog>
#include <QPointer>

#include <vector>

class QEventLoop;
class ModelessDialogHelper;

class ModelessDialogTracker
{
public:
    ModelessDialogTracker() = default;
    virtual ~ModelessDialogTracker();
    ModelessDialogTracker(const ModelessDialogTracker&) = delete;
    ModelessDialogTracker& operator=(const ModelessDialogTracker&) = delete;

    int IsPopped() const { return m_helper != nullptr; }
    // 0 when no dialog is open; otherwise 1, after making the dialog the active window when activate is true.
    int IsAlreadyPopped(bool activate);
    QDialog* GetDlg() const { return m_helper ? m_dialog.data() : nullptr; }
    // Destroys the open dialog at once; nothing when none is open. Not for the dialog's own handlers, which
    // close it instead.
    void CloseDialog();
    // Runs the event loop until the open dialog closes; returns at once when none is open.
    void WaitTillDialogCloses();

protected:
    virtual void OnDialogClosed() {}

private:
    friend class ModelessDialogHelper;
    void StartTracking(ModelessDialogHelper* helper, QDialog* dialog);
    void StopTracking();

    ModelessDialogHelper* m_helper = nullptr;
    QPointer<QDialog> m_dialog;
    std::vector<QEventLoop*> m_waiters;
};

class ModelessDialogHelper
{
public:
    // dialog is the object deriving from this helper; it is made to delete itself once it has finished.
    ModelessDialogHelper(ModelessDialogTracker& tracker, QDialog* dialog);
    virtual ~ModelessDialogHelper();
    ModelessDialogHelper(const ModelessDialogHelper&) = delete;
    ModelessDialogHelper& operator=(const ModelessDialogHelper&) = delete;

    // The tracker, or null once the tracking has ended.
    ModelessDialogTracker* GetTracker() const { return m_tracker; }

private:
    friend class ModelessDialogTracker;
    ModelessDialogTracker* m_tracker;
};

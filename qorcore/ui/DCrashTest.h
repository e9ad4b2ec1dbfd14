#pragma once
// "Crash Test": a dialog that provokes each kind of failure on demand, in the calling thread or in a new worker
// thread, to check the crash hooks and the reporter. A caller shows it modally and, when it ends with OK, passes
// its two fields to DoTest.
#include <QDialog>

class QRadioButton;

class DCrashTest : public QDialog
{
    Q_OBJECT
public:
    enum CrashType {
        None = 0, SehException = 1, Terminate = 2, Unexpected = 3, PureVirtualCall = 4, InvalidParameter = 5,
        NewOperatorFault = 6, SigAbrt = 7, SigFpe = 8, SigIll = 9, SigInt = 10, SigSegv = 11, SigTerm = 12,
        RaiseException = 13, CppTypedException = 14,
    };
    enum ThreadMode { NoThreadMode = 0, MainThread = 1, WorkerThread = 2 };
    enum { IDD = 21047, IDC_FIRST_CRASH_BUTTON = 8203, IDC_MAIN_THREAD = 8217, IDC_WORKER_THREAD = 8218 };

    explicit DCrashTest(QWidget* parent = nullptr);

    CrashType m_crashType = None;
    ThreadMode m_threadMode = NoThreadMode;

    // Selects the thread mode's radio button and clears the crash type; a mode of 0 becomes "main thread".
    void OnInitDialog();
    // A crash button: keeps the type and the selected thread mode and closes the dialog with OK.
    void OnUserSelectedCrashType(CrashType type);

    // Type 0 and unknown modes do nothing; mode 1 fails on the calling thread, mode 2 on a new worker thread,
    // which the call waits for (a type that does not end the process returns once the worker has ended).
    static void DoTest(CrashType type, ThreadMode mode);
    // The worker: installs its own thread hooks, then fails.
    static void _CrashWorker(CrashType type);
    // Performs the failure of the type; any other type does nothing.
    static void DoTestInternal(CrashType type);

    // The buttons' texts, by type (1 to 14).
    static QString ButtonText(CrashType type);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QRadioButton* m_mainThread;
    QRadioButton* m_workerThread;
};

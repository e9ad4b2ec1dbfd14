#pragma once
// The application side of an instrument interface: it knows the process's KVInstBase and its main window, and
// carries the notice that the interface's first dialog has closed back to the event loop. One per process; the
// program makes it beside its QCoreApplication and overrides GetKVIB (and GetMainWindow when it has one).
#include <QObject>

class KVInstBase;
class QWindow;

class KVIBWinApp : public QObject
{
public:
    // WM_APP + 0x404, the number the notice has always had.
    static constexpr int kAfterInitDialogEvent = 0x8000 + 0x404;

    KVIBWinApp();
    ~KVIBWinApp() override;
    KVIBWinApp(const KVIBWinApp&) = delete;
    KVIBWinApp& operator=(const KVIBWinApp&) = delete;

    // The application of this process, or null.
    static KVIBWinApp* Current();

    virtual KVInstBase* GetKVIB() { return nullptr; }
    // The interface's main window, or null when it has none.
    virtual QWindow* GetMainWindow() { return nullptr; }

    // Posts the notice for that interface (or, when null, for GetKVIB) to this object's thread.
    void OnInstrumentInterfaceInitDialogEnding(KVInstBase* interface);
    void OnAfterInterfaceInitDialog(KVInstBase* interface);

protected:
    bool event(QEvent* e) override;
};

#pragma once
// The toolkit's dock for an instrument interface's window: the interface base hands it the host's main frame from
// the sign-on and the host's dock commands; it finds that frame among this process's windows, or takes it for the
// native window of the host's own process, and lets DockWrapper decide whether the window docks and move it into
// the frame and out again. With a host in another process the window commands travel on the interface's link.
#include "qorcore/link/process/KVInstDocking.h"
#include "qorcore/ui/DockWrapper.h"

#include <QPointer>

class CDockingBtnCtrl;
class QWidget;

class InstDockWrapper : public KVInstDocking
{
public:
    // The interface's window and its dock button (owned by the window); both may be null for a later Attach.
    explicit InstDockWrapper(QWidget* window = nullptr, CDockingBtnCtrl* button = nullptr);

    void Attach(QWidget* window, CDockingBtnCtrl* button);

    // A handle naming a window of this process is taken only when that window is a host frame: any other of the
    // interface's own windows must not pull the interface's window into it. Any other handle is the native window
    // of a host frame in another process.
    void SetKVMainFrameHandle(qint32 handle) override;
    // The host's address and the packet socket's listening address decide whether the host runs on this computer.
    int CheckDockability(KVInstBase& interface) override;
    void SetShouldDockInterface(int shouldDock) override { m_wrapper.SetShouldDockInterface(shouldDock); }
    int ShouldDock() const override { return m_wrapper.ShouldDock(); }
    int IsDocked() const override { return m_wrapper.IsDocked(); }
    int ForceDockBtnClick() override { return m_wrapper.ForceDockBtnClick(); }
    int OnHostWindowCommand(quint32 command, qint32 window) override;

    DockWrapper& Wrapper() { return m_wrapper; }
    // The host frame a handle names, or null.
    static QWidget* FindHostFrame(qint32 handle);

private:
    DockWrapper m_wrapper;
    QPointer<QWidget> m_window;
};

#pragma once
// The toolkit's dock for an instrument interface's window: the interface base hands it the host's main frame from
// the sign-on and the host's dock commands; it finds that frame among this process's windows and lets DockWrapper
// decide whether the window docks and move it into the frame and out again.
#include "qorcore/link/process/KVInstDocking.h"
#include "qorcore/ui/DockWrapper.h"

class CDockingBtnCtrl;
class QWidget;

class InstDockWrapper : public KVInstDocking
{
public:
    // The interface's window and its dock button (owned by the window); both may be null for a later Attach.
    explicit InstDockWrapper(QWidget* window = nullptr, CDockingBtnCtrl* button = nullptr);

    void Attach(QWidget* window, CDockingBtnCtrl* button);

    // The frame is taken only when it is a host frame of this process: a handle naming any other window (one of
    // the interface's own, say) must not pull the interface's window into it.
    void SetKVMainFrameHandle(qint32 handle) override;
    // The host's address and the packet socket's listening address decide whether the host runs on this computer.
    int CheckDockability(KVInstBase& interface) override;
    void SetShouldDockInterface(int shouldDock) override { m_wrapper.SetShouldDockInterface(shouldDock); }
    int ShouldDock() const override { return m_wrapper.ShouldDock(); }
    int IsDocked() const override { return m_wrapper.IsDocked(); }
    int ForceDockBtnClick() override { return m_wrapper.ForceDockBtnClick(); }

    DockWrapper& Wrapper() { return m_wrapper; }
    // The host frame a handle names, or null.
    static QWidget* FindHostFrame(qint32 handle);

private:
    DockWrapper m_wrapper;
};

#pragma once
// What an instrument interface asks of the dock that ties its window to the host's main frame: the host names its
// frame at sign-on, the interface asks whether it can dock there, and the host's window-state commands press the
// dock button. The link has no windows, so the dock is an interface here: a windowed program installs the
// toolkit's dock (InstDockWrapper, qorcore/ui), and a process without windows keeps the windowless one below.
#include <QtGlobal>

class KVInstBase;

class KVInstDocking
{
public:
    virtual ~KVInstDocking() = default;

    // The host's main frame as its sign-on names it.
    virtual void SetKVMainFrameHandle(qint32 handle) = 0;
    // 1 when the interface's window can dock into the host's frame (it then docks at once if it should).
    virtual int CheckDockability(KVInstBase& interface) = 0;
    virtual void SetShouldDockInterface(int shouldDock) = 0;
    virtual int ShouldDock() const = 0;
    virtual int IsDocked() const = 0;
    // Presses the dock button, which docks or undocks; 0 when there is no button to press.
    virtual int ForceDockBtnClick() = 0;
    // A window command of a host frame in another process, carried on the link; 1 when the dock handled it.
    virtual int OnHostWindowCommand(quint32 command, qint32 window) = 0;
};

// The dock of an interface without windows: it keeps the stored wish to dock and never docks.
class KVInstDockState : public KVInstDocking
{
public:
    void SetKVMainFrameHandle(qint32 handle) override { m_kvMainFrame = handle; }
    qint32 GetKVMainFrameHandle() const { return m_kvMainFrame; }
    int CheckDockability(KVInstBase&) override { return 0; }
    void SetShouldDockInterface(int shouldDock) override { m_shouldDock = shouldDock != 0; }
    int ShouldDock() const override { return m_shouldDock ? 1 : 0; }
    int IsDocked() const override { return 0; }
    int ForceDockBtnClick() override { return 0; }
    int OnHostWindowCommand(quint32, qint32) override { return 0; }

private:
    bool m_shouldDock = false;
    qint32 m_kvMainFrame = 0;
};

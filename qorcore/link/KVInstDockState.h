#pragma once
// The docking state an instrument interface keeps for its window beside the host's main window: whether it is
// docked, whether it should dock at start, and the host window it would dock to. The link has no windows; the
// toolkit's DockWrapper (qorcore/ui) is what moves a dialog into a host frame.
#include <QtGlobal>

class KVInstBase;

class KVInstDockState
{
public:
    KVInstDockState() = default;
    virtual ~KVInstDockState() = default;

    bool IsDocked() const { return m_docked; }
    void SetShouldDockInterface(int dock) { m_shouldDock = dock != 0; }
    bool GetShouldDockInterface() const { return m_shouldDock; }
    void SetKVMainFrameHandle(qint32 handle) { m_kvMainFrame = handle; }
    qint32 GetKVMainFrameHandle() const { return m_kvMainFrame; }
    // Docks at once when the interface should and the host named its window.
    virtual void CheckDockability(KVInstBase* interface);
    // The dock button: toggles between docked and free.
    virtual void ForceDockBtnClick() { m_docked = !m_docked; }

private:
    bool m_docked = false;
    bool m_shouldDock = false;
    qint32 m_kvMainFrame = 0;
};

#pragma once
// Docking of an interface's window beside the host's main window. Only the state the interface keeps is held
// here: whether it is docked, whether it should dock at start, and the host window it would dock to. Placing the
// window is left to the windowing layer.
#include <QtGlobal>

class KVInstBase;

class DockWrapper
{
public:
    DockWrapper() = default;
    virtual ~DockWrapper() = default;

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

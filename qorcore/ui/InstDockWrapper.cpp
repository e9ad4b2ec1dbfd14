/*
 * Adapts the dock calls of an instrument interface to a DockWrapper. Attach gives it the window
 * and button; a frame handle is resolved to a widget of this process or passed on as a foreign
 * window, and host commands are forwarded with the attached window.
 */
#include "qorcore/ui/InstDockWrapper.h"

#include "qorcore/link/process/KVInstBase.h"
#include "qorcore/ui/CDockManagerClient.h"
#include "qorcore/ui/CDockingBtnCtrl.h"
#include "qorcore/ui/HostFrameChannel.h"

#include <QApplication>

InstDockWrapper::InstDockWrapper(QWidget* window, CDockingBtnCtrl* button)
{
    Attach(window, button);
}

void InstDockWrapper::Attach(QWidget* window, CDockingBtnCtrl* button)
{
    m_window = window;
    m_wrapper.SetDockingBtnCtrl(button);
    m_wrapper.RouteCommandsOf(window);
}

QWidget* InstDockWrapper::FindHostFrame(qint32 handle)
{
    if (handle == 0)
        return nullptr;
    // Only the low 32 bits of a native id are compared, the width the handle arrives in.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // internalWinId: asking a window without a native handle for one would create it.
        if (window->internalWinId() && qint32(window->internalWinId()) == handle
            && HostFrameChannel::WindowClass(window) == CDockManagerClient::HostWindowClass())
            return window;
    }
    return nullptr;
}

void InstDockWrapper::SetKVMainFrameHandle(qint32 handle)
{
    // A handle of 0, or one of this process's windows that is not a host frame, ends in the last
    // branch and sets no frame.
    if (QWidget* local = FindHostFrame(handle))
        m_wrapper.SetKVMainFrameHandle(local);
    else if (handle != 0 && !CDockManagerClient::IsWindowOfThisProcess(handle))
        m_wrapper.SetForeignMainFrame(handle);
    else
        m_wrapper.SetKVMainFrameHandle(nullptr);
}

int InstDockWrapper::OnHostWindowCommand(quint32 command, qint32 window)
{
    // The guarded pointer turns null when the window is destroyed, and commands then return 0.
    return m_window ? m_wrapper.OnForeignCommand(m_window, command, window) : 0;
}

int InstDockWrapper::CheckDockability(KVInstBase& interface)
{
    // The interface owns this dock, so it outlives the link handed to the client.
    m_wrapper.GetDockManagerClient().SetFrameLink(
        [&interface](quint32 command, qint32 window) { return interface.SendWindowCommand(command, window); });
    return m_wrapper.CheckDockability(interface.GetHostAddress(),
                                      interface.GetQuickSock().GetListeningAddress().GetComputer());
}

/*
 * Carries a code and a pointer between threads inside one window message. The constructor creates
 * the window, SendSignalFromThread packs both values into the message parameters, and the window's
 * callback picks out kSignalMessage and unpacks them for OnSignal.
 */
#include "qorcore/foundation/ThreadSignaler.h"

#include "platform/MessageWindow.h"

ThreadSignaler::ThreadSignaler()
{
    Activate();
}

ThreadSignaler::~ThreadSignaler() = default;

bool ThreadSignaler::Activate()
{
    if (m_window)
        return true;
    m_window = std::make_unique<MessageWindow>(QStringLiteral("ThreadSignalerWnd"),
                                               [this](unsigned message, quint64 wParam, qint64 lParam) {
                                                   if (message == kSignalMessage)
                                                       OnSignalHitWindow(wParam, lParam);
                                               });
    return true;
}

void ThreadSignaler::SendSignalFromThread(unsigned code, void* data)
{
    // Only the address travels, so the data must stay valid until OnSignal has used it.
    if (m_window)
        m_window->PostMessage(kSignalMessage, code, static_cast<qint64>(reinterpret_cast<quintptr>(data)));
}

long ThreadSignaler::OnSignalHitWindow(unsigned long long wParam, long long lParam)
{
    OnSignal(static_cast<unsigned>(wParam), reinterpret_cast<void*>(static_cast<quintptr>(lParam)));
    return 0;
}

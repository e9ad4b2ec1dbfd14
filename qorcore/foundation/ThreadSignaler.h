#pragma once
// Lets any thread hand a code and a pointer to the thread that built this object: signals are posted to a hidden
// window of that thread and arrive in OnSignal when its event loop runs.
#include <memory>

class MessageWindow;

class ThreadSignaler
{
public:
    static constexpr unsigned kSignalMessage = 0x0400 + 7;  // WM_USER+7

    ThreadSignaler();
    virtual ~ThreadSignaler();
    ThreadSignaler(const ThreadSignaler&) = delete;
    ThreadSignaler& operator=(const ThreadSignaler&) = delete;

    // Makes the hidden window on the calling thread; true on success (also when it exists already).
    bool Activate();
    // Posts the signal and returns at once; safe from any thread. Signals sent without a window are lost.
    void SendSignalFromThread(unsigned code, void* data);

protected:
    long OnSignalHitWindow(unsigned long long wParam, long long lParam);
    // Called on the window's thread. Who owns what data points to is the deriving class's contract.
    virtual void OnSignal(unsigned code, void* data) = 0;

private:
    std::unique_ptr<MessageWindow> m_window;
};

#pragma once
// Docks a program's dialog into the host application's main frame and back, speaking the host's window commands:
//
//   40008  dialog -> frame (sent)   dock this dialog (the window)
//   40010  frame -> dialog          become a child of the container (the window)
//   40007  frame -> dialog          show at the window's left edge, 20 pixels below its top
//   40009  frame -> dialog          undock;  dialog -> frame (sent): the dialog has undocked
//
// The frame is a window of this process, or the native window of a host frame in another process: then the
// commands travel on the link to that host, naming native windows, and the dialog's native window is reparented
// into the host's container (which takes a window system able to embed another program's window: X11).
//
// Commands from the host are taken only while a dock is under way and only when the window they name belongs to
// the frame docked into: otherwise any window could pull the dialog into itself. While docked, a press on the
// dialog's caption is swallowed, so that the dialog cannot be dragged out of its place.
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>

class QWindow;

class CDockManagerClient
{
public:
    static constexpr quint32 kShowDocked = 40007;
    static constexpr quint32 kDock = 40008;
    static constexpr quint32 kUndock = 40009;
    static constexpr quint32 kAttach = 40010;
    // The window class of the host's main frame.
    static const QString& HostWindowClass();

    // Carries a command and a native window to the host frame of another process; true when it went out.
    using FrameLink = std::function<bool(quint32 command, qint32 window)>;

    CDockManagerClient();
    // Undocks a dialog still docked.
    ~CDockManagerClient();
    CDockManagerClient(const CDockManagerClient&) = delete;
    CDockManagerClient& operator=(const CDockManagerClient&) = delete;

    static QWidget* GetMeridexFrameWnd();
    // 0 without a frame or a dialog; else asks the frame to dock the dialog and returns 1.
    int DockWithApp(QWidget* frame, QWidget* dialog);
    // The same for the host frame of another process, named by its native window; 0 also without a link to it or
    // where this platform cannot embed a window into another program's.
    int DockWithForeignApp(qint32 frame, QWidget* dialog);
    void SetFrameLink(FrameLink link) { m_link = std::move(link); }
    // Whether a window of this process can live inside another program's window here: X11 can; Wayland gives no
    // client another's surface, and the offscreen platform has no windows to share.
    static bool CanEmbedForeignWindows();
    // Whether the native window is one this process made (another program's windows it holds do not count).
    static bool IsWindowOfThisProcess(qint32 window);
    // 0, changing nothing, when the dialog is not the docked one; else puts it back as a top-level window at the
    // undocked rectangle, tells the frame and returns 1.
    int UnDockWithApp(QWidget* frame, QWidget* dialog);
    // When docked: tells the frame the dialog has undocked and forgets both; 1. Else 0.
    int SendUnDockMessage();
    // 1 for the host's commands 40007, 40009 and 40010 (acted on when they are acceptable), 0 for the rest.
    int OnCommand(QWidget* dialog, quint32 command, QWidget* window);
    // The same for the commands of a host frame of another process, naming its native windows.
    int OnForeignCommand(QWidget* dialog, quint32 command, qint32 window);
    int IsDocked() const { return m_dockedWnd ? 1 : 0; }
    QWidget* GetDockedWnd() const { return m_dockedWnd; }
    QRect GetUndockedRect() const { return m_undockedRect; }
    void SetUndockedRect(const QRect& rect) { m_undockedRect = rect; }

private:
    class CaptionGuard;

    bool FromHostFrame(QWidget* dialog, QWidget* window) const;
    bool FromForeignFrame(QWidget* dialog, quint32 command, qint32 window) const;
    bool IsForeign() const { return m_foreignFrame != 0; }
    // Puts the dialog's native window back at the top level and lets the host's container go.
    void ReleaseForeignContainer();

    QPointer<QWidget> m_dockedWnd;
    QPointer<QWidget> m_hostFrame;
    QRect m_undockedRect;
    Qt::WindowFlags m_undockedFlags;
    std::unique_ptr<CaptionGuard> m_guard;
    // Docked into another process: its frame, the dialog's native window as the host knows it, and the host's
    // container once the dialog lives in it.
    qint32 m_foreignFrame = 0;
    qint32 m_dockedWinId = 0;
    qint32 m_containerId = 0;
    std::unique_ptr<QWindow> m_container;
    FrameLink m_link;
};

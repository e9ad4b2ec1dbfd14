#pragma once
// A window of this program that viewers on other machines may watch. Its pictures are the window's own rendering;
// while a window of the program that stays on top covers part of it, viewers get a notice picture instead.
#include "qorcore/link/services/RemoteViewable.h"

#include <QPointer>
#include <QRect>

class CDC;
class CImagePacker;
class QWidget;

class RemoteWndViewable : public RemoteViewable
{
    DECLARE_DYNAMIC(RemoteWndViewable)
public:
    // The notice picture's background, RGB(0, 100, 255).
    static constexpr COLORREF kNoticeColour = 0x00FF6400;

    RemoteWndViewable() = default;

    // Watches the window (none: nothing to show) and takes its title as the name.
    void SetWindowHandle(QWidget* window);
    QWidget* GetWindowHandle() const { return m_window; }

    // The window's picture, the notice while it is covered, or none without a window or a picture.
    std::unique_ptr<CImagePacker> GetImage() override;
    // Takes the window's own rendering; 0 when there is none.
    int UpdateWindowHWNDImage(CImagePacker& packer);
    // Takes a notice of the window's size saying that no picture is available while the window is covered.
    int GetOverlappedImage(CImagePacker& packer);

    // True when the window is visible and a visible window of this program that stays above it (and is not one of
    // its own) overlaps it. Where other programs' windows are is not known to the program.
    static bool IsOverlapped(const QWidget* window);
    // The window's area on the screen. A top-level window's geometry leaves out the frame, so a maximised window
    // needs no frame taken off.
    static QRect WindowRect(const QWidget& window);
    // A window's own rendering as a device context whose extent is the window's; none when it renders nothing.
    static std::unique_ptr<CDC> GrabWindow(QWidget& window);

private:
    // Cleared when the window is destroyed before the viewable.
    QPointer<QWidget> m_window;
};

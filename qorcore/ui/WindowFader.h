#pragma once
// Fades a window in and out through its opacity: Enable makes the window fadable at an opacity, Fade moves it to
// a target in about five steps of a 50 ms timer, and can hide the window once the target is reached. Opacity is
// given as alpha, 0 (invisible) to 255 (opaque). The window system must composite for the fade to be seen.
#include <QPointer>

#include <memory>

class QTimer;
class QWidget;

class WindowFader
{
public:
    explicit WindowFader(QWidget* window);
    virtual ~WindowFader();
    WindowFader(const WindowFader&) = delete;
    WindowFader& operator=(const WindowFader&) = delete;

    // Nothing without a window or when already enabled.
    void Enable(int alpha);
    // Ignored for a target outside 0..255.
    void Fade(int targetAlpha, int hideWhenDone);
    // One step of the fade; the timer calls it every 50 ms while the fader is enabled.
    void Tick();

    int GetCurrentAlpha() const { return m_currentAlpha; }
    int GetTargetAlpha() const { return m_targetAlpha; }
    int GetStep() const { return m_step; }
    bool IsEnabled() const { return m_enabled; }

    static constexpr int kTickMs = 50;

private:
    void Apply();

    QPointer<QWidget> m_window;
    int m_targetAlpha = 255;
    int m_currentAlpha = 255;
    int m_step = 0;
    bool m_enabled = false;
    int m_hideWhenDone = 0;
    std::unique_ptr<QTimer> m_timer;
};

#pragma once
// The progress window of a QorProgress: the message, a bar, the elapsed and the remaining time, and Cancel (also
// Escape, and F3 when the reporter asks for the hot key). A cancel is handed to the reporter, which sets StopNow;
// the window then shows "Cancelling..." and stays until the reporter ends it. Until the first real update the bar
// steps by itself, as an endless busy bar. The window follows the program's main window: hidden while that is
// hidden or minimised. Its place on the screen is kept in the profile, and the bar is mirrored on the program's
// taskbar entry where the desktop offers one.
#include "qorcore/foundation/QorProgressView.h"

#include <QDialog>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QorProgress;
class TaskbarProgress;

class QorProgDiag : public QDialog, public QorProgressView
{
    Q_OBJECT
public:
    enum : int {
        IDD = 21019,
        IDC_CANCEL = 2,
        IDC_CANCELLING = 8000,
        IDC_MESSAGE = 8032,
        IDC_BAR = 8033,
        IDC_TIME = 8037,
    };
    static constexpr int kWatchTimerMs = 100;
    static constexpr int kAutoStepMs = 250;
    static constexpr int kAutoStepSize = 3;

    explicit QorProgDiag(QorProgress& owner, QWidget* parent = nullptr);
    ~QorProgDiag() override;

    // Makes every QorProgress of a program with windows show this window; without a widget application the
    // reporters keep their headless view.
    static void InstallAsProgressView();

    void SetTitle(const QString& title) override;
    QString GetTitle() const override;
    void SetMessage(const QString& message) override;
    void SetPosition(int percent) override;
    int GetPosition() const override;
    void SetTimeText(const QString& text) override;
    void SetAutoStepping(bool on) override;
    bool IsAutoStepping() const override { return m_autoStepping; }
    void SetSuppressTimeRemaining(int suppress) override;
    void BringToTop() override;
    void Activate() override;
    void SetVisible(bool visible, bool activate) override;

    // The timers' work, callable directly.
    void OnWatchTimer();
    void OnAutoStepTimer();
    // The Cancel button, F3 and Escape.
    void OnCancel();

    QPushButton* CancelButton() const { return m_cancel; }
    QLabel* CancellingLabel() const { return m_cancelling; }
    QLabel* MessageLabel() const { return m_message; }
    QLabel* TimeLabel() const { return m_time; }
    QProgressBar* Bar() const { return m_bar; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The constructor's parts.
    void createControls();
    void setUpCancel();
    void startTimers();
    void useLanguageFont();
    // True when the program's main window allows the progress window to be seen.
    static bool MainWindowShown();
    void ShowFollowingMainWindow(bool activate);
    void PositionChanged();

    QorProgress& m_owner;
    int m_noCancel;
    int m_cancelHotKey;
    int m_suppressTimeRemaining;
    bool m_skipPlacementRestore = false;
    bool m_placementRestored = false;
    bool m_autoStepping = true;
    bool m_hotKeyInstalled = false;
    QString m_timeText;

    QLabel* m_message;
    QProgressBar* m_bar;
    QLabel* m_time;
    QLabel* m_cancelling;
    QPushButton* m_cancel;
    QTimer* m_watchTimer;
    QTimer* m_autoStepTimer;
    std::unique_ptr<TaskbarProgress> m_taskbar;
};

#pragma once
// The progress reporter for long work done on the application's thread or waited for there: a title, a message, a
// bar in percent, the elapsed and the estimated remaining time, and a cancel that sets the process-wide StopNow.
// What shows it is a QorProgressView made by the installed view factory: the progress window in a program, a
// headless view (log lines, or the installed callback) otherwise, so solvers run without windows.
#include "platform/CObject.h"

#include <QString>
#include <functional>
#include <memory>

class QorProgressView;
namespace Qorcore {
class Log;
}

class QorProgress : public CObject
{
public:
    // What a headless view reports each time it changes.
    struct Report
    {
        QString title;
        QString message;
        int percent = 0;
        QString timeText;
        bool cancelled = false;
    };
    using Callback = std::function<void(const Report&)>;
    using ViewFactory = std::function<std::unique_ptr<QorProgressView>(QorProgress& owner)>;

    QorProgress();
    QorProgress(const QString& title, const int& noCancel = 0, const int& cancelHotKey = 0);
    ~QorProgress() override;
    QorProgress(const QorProgress&) = delete;
    QorProgress& operator=(const QorProgress&) = delete;

    // Restarts the clock; makes the view (1), or only activates the existing one (0). Clears cancel and StopNow.
    int Start(const QString& title);
    int ChangeTitle(const QString& title);
    QString GetTitle() const;
    int SetMsg(const QString& message);
    // Shows the text in a message box, then ends the view; 0 without a view.
    int SetAfxMsg(const QString& message);
    // Moves the bar; an update that moves it by less than the minimum change is skipped (returns 1), except the
    // first one after a start and 100 percent. 0 without a view. An update never reports a cancel.
    int Update(int percent);
    int Update(int done, int total);
    void StepBar(int steps);
    void StartAutoStepping();
    // Seconds since the start.
    double GetTime() const;
    int ChangeVisibility(const int& visible, const int& activate);
    int Kill();
    // Waits the given time while showing it as progress; ends early when StopNow is set.
    void DelayAndShowProgress(double seconds);
    void SuppressTimeRemaining(const int& suppress);
    void SetKeepOnTop(bool on) { m_keepOnTop = on; }
    void SetBringToTopOnUpdate(const bool& on) { m_bringToTopOnUpdate = on; }
    void SetProcessWM(bool on) { m_processMessages = on; }
    bool WasCancelPressed() const { return m_cancelPressed; }
    static void BringLastDisplayedProgDiagToTop();

    // For the views.
    void OnCancel();
    void OnWatchTimer();
    int GetNoCancel() const { return m_noCancel; }
    int GetCancelHotKey() const { return m_cancelHotKey; }
    bool GetKeepOnTop() const { return m_keepOnTop; }
    int GetSuppressTimeRemaining() const { return m_suppressTimeRemaining; }
    QorProgressView* GetView() const { return m_view.get(); }

    // The factory of the views (the program's windows install theirs); returns the previous one. An empty factory
    // restores the headless view.
    static ViewFactory SetViewFactory(ViewFactory factory);
    // Where headless views report: to the callback when one is installed, else as information lines to the log
    // when one is set (not owned), else as lines of the logging category "qor.progress".
    static Callback SetHeadlessCallback(Callback callback);
    static Qorcore::Log* SetHeadlessLog(Qorcore::Log* log);
    // Registers the view shown last (views call this when shown, and with null when destroyed).
    static void SetLastDisplayedView(QorProgressView* view, bool onlyIfCurrent = false);

    static constexpr int kDefaultMinimumChange = 2;

private:
    QString TimeText(int percent) const;

    int m_noCancel = 0;
    int m_cancelHotKey = 0;
    quint32 m_startTick;
    int m_minimumChange = kDefaultMinimumChange;
    int m_lastShown = 0;
    bool m_shownSinceStart = false;
    int m_suppressTimeRemaining = 0;
    std::unique_ptr<QorProgressView> m_view;
    bool m_keepOnTop = false;
    bool m_cancelPressed = false;
    bool m_bringToTopOnUpdate = true;
    bool m_processMessages = true;
};

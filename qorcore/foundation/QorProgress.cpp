/*
 * Reports the progress of long work through a view, which is either made by an installed factory
 * or is the headless one defined here. Start creates the view, the Update calls pass it the
 * position and time text, and Kill destroys it; without a view most calls do nothing and return 0.
 * A cancel is remembered in the reporter and signalled through StopNow. The factory, headless
 * callback, headless log and last displayed view are shared by all reporters and guarded by one
 * mutex.
 */
#include "qorcore/foundation/QorProgress.h"

#include "platform/HandlerCall.h"
#include "qorcore/foundation/FreeHelpers.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/foundation/QorLog.h"
#include "qorcore/foundation/QorProgressView.h"
#include "qorcore/foundation/StopNow.h"
#include "qorcore/foundation/StringHelper.h"

#include "platform/Prompts.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

// Information messages are off by default in this category, so the headless view's last resort in
// Report shows nothing until the category is enabled.
Q_LOGGING_CATEGORY(lcProgress, "qor.progress", QtWarningMsg)

namespace {

// Milliseconds of a steady clock, cut to 32 bits. The value wraps after about 49.7 days, so use it
// only for differences taken in quint32, as GetTime does.
quint32 NowTick()
{
    using namespace std::chrono;
    return quint32(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Guards the four values behind the accessors below, which do not lock by themselves: the caller
// must hold this mutex while using the returned reference. It is not recursive, so no foreign code
// should be called under it.
std::mutex& StaticLock()
{
    static std::mutex m;
    return m;
}

QorProgress::ViewFactory& Factory()
{
    static QorProgress::ViewFactory f;
    return f;
}

QorProgress::Callback& HeadlessCallback()
{
    static QorProgress::Callback c;
    return c;
}

Qorcore::Log*& HeadlessLog()
{
    static Qorcore::Log* log = nullptr;
    return log;
}

QorProgressView*& LastView()
{
    static QorProgressView* v = nullptr;
    return v;
}

// The view without a window: every change is reported to the callback, or written as a log line. Its watch timer
// keeps StopNow set while a cancel stands (on threads with an event loop).
class HeadlessProgressView : public QorProgressView
{
public:
    explicit HeadlessProgressView(QorProgress& owner) : m_owner(owner)
    {
        m_watch = new QTimer;
        m_watch->setInterval(100);
        QObject::connect(m_watch, &QTimer::timeout, [this] {
            CallHandler(lcQorEventLoop, "QorProgress: the watch timer", [this] { m_owner.OnWatchTimer(); });
        });
        StartWatch();
        QorProgress::SetLastDisplayedView(this);
    }
    // The timer goes first, so no tick can reach the owner through a view that is being destroyed.
    ~HeadlessProgressView() override
    {
        delete m_watch;
        QorProgress::SetLastDisplayedView(this, true);
    }

    void SetTitle(const QString& title) override
    {
        m_report.title = title;
        Report();
    }
    QString GetTitle() const override { return m_report.title; }
    void SetMessage(const QString& message) override
    {
        m_report.message = message;
        Report();
    }
    // Stores the position without reporting it. QorProgress::Update sets the time text next, and
    // that sends the report, so one update gives one report and not two.
    void SetPosition(int percent) override { m_report.percent = std::clamp(percent, 0, 100); }
    int GetPosition() const override { return m_report.percent; }
    void SetTimeText(const QString& text) override
    {
        m_report.timeText = text;
        Report();
    }
    void SetAutoStepping(bool on) override { m_autoStepping = on; }
    bool IsAutoStepping() const override { return m_autoStepping; }
    void SetSuppressTimeRemaining(int) override {}
    void BringToTop() override {}
    void Activate() override {}
    void SetVisible(bool visible, bool) override
    {
        if (visible)
            StartWatch();
        else
            m_watch->stop();
    }

private:
    // Only threads with an event loop can run the timer.
    void StartWatch()
    {
        if (QAbstractEventDispatcher::instance())
            m_watch->start();
    }

    // The callback is preferred to the log, and the log to the logging category. Title "Copy", 40
    // percent and message "a.txt" give "Copy: 40% a.txt".
    void Report()
    {
        m_report.cancelled = m_owner.WasCancelPressed();
        QorProgress::Callback callback;
        Qorcore::Log* log;
        {
            // Only copies are taken under the lock; the callback runs after it is released, so it
            // may itself install another callback without a deadlock.
            std::lock_guard<std::mutex> guard(StaticLock());
            callback = HeadlessCallback();
            log = HeadlessLog();
        }
        if (callback)
            callback(m_report);
        else if (log)
            log->Info(QStringLiteral("%s: %d%%%s"), m_report.title, m_report.percent, Details());
        else
            qCInfo(lcProgress).noquote() << QorFormat(QStringLiteral("%s: %d%%%s"), m_report.title, m_report.percent,
                                                      Details());
    }

    // The message and the time text, each after a blank when there is one.
    QString Details() const
    {
        QString text;
        for (const QString& part : { m_report.message, m_report.timeText })
            if (!part.isEmpty())
                text += QLatin1Char(' ') + part;
        return text;
    }

    QorProgress& m_owner;
    QorProgress::Report m_report;
    bool m_autoStepping = true;
    QTimer* m_watch;
};

} // namespace

QorProgress::QorProgress() : m_startTick(NowTick()) {}

QorProgress::QorProgress(const QString& title, const int& noCancel, const int& cancelHotKey)
    : m_noCancel(noCancel), m_cancelHotKey(cancelHotKey), m_startTick(NowTick())
{
    Start(title);
}

QorProgress::~QorProgress()
{
    Kill();
}

// Returns the former factory so that the caller can put it back later. A view that already exists
// is not affected; the next Start that needs a view uses the new factory.
QorProgress::ViewFactory QorProgress::SetViewFactory(ViewFactory factory)
{
    std::lock_guard<std::mutex> guard(StaticLock());
    ViewFactory previous = std::move(Factory());
    Factory() = std::move(factory);
    return previous;
}

QorProgress::Callback QorProgress::SetHeadlessCallback(Callback callback)
{
    std::lock_guard<std::mutex> guard(StaticLock());
    Callback previous = std::move(HeadlessCallback());
    HeadlessCallback() = std::move(callback);
    return previous;
}

Qorcore::Log* QorProgress::SetHeadlessLog(Qorcore::Log* log)
{
    std::lock_guard<std::mutex> guard(StaticLock());
    Qorcore::Log* previous = HeadlessLog();
    HeadlessLog() = log;
    return previous;
}

void QorProgress::SetLastDisplayedView(QorProgressView* view, bool onlyIfCurrent)
{
    std::lock_guard<std::mutex> guard(StaticLock());
    // A view being destroyed clears the entry only if it is still its own. Otherwise an older view
    // that closes late would remove a newer one.
    if (onlyIfCurrent) {
        if (LastView() == view)
            LastView() = nullptr;
        return;
    }
    LastView() = view;
}

void QorProgress::BringLastDisplayedProgDiagToTop()
{
    QorProgressView* view;
    {
        std::lock_guard<std::mutex> guard(StaticLock());
        view = LastView();
    }
    if (view)
        view->BringToTop();
}

// Returns 1 when a view was made. If there is one already, only the clock and the first-update
// mark are reset and the view is activated; it keeps its title, and 0 is returned.
int QorProgress::Start(const QString& title)
{
    m_startTick = NowTick();
    m_shownSinceStart = false;
    if (m_view) {
        m_view->Activate();
        return 0;
    }
    ViewFactory factory;
    {
        std::lock_guard<std::mutex> guard(StaticLock());
        factory = Factory();
    }
    m_view = factory ? factory(*this) : nullptr;
    // Covers both a missing factory and one that returns null, so m_view is set from here on.
    if (!m_view)
        m_view = std::make_unique<HeadlessProgressView>(*this);
    // Hands on a choice that may have been made before there was a view.
    m_view->SetSuppressTimeRemaining(m_suppressTimeRemaining);
    m_view->SetVisible(true, true);
    m_view->SetTitle(title);
    m_cancelPressed = false;
    StopNow = 0;
    return 1;
}

int QorProgress::ChangeTitle(const QString& title)
{
    if (!m_view)
        return 0;
    m_view->SetTitle(title);
    return 1;
}

QString QorProgress::GetTitle() const
{
    return m_view ? m_view->GetTitle() : QString();
}

int QorProgress::SetMsg(const QString& message)
{
    if (!m_view)
        return 0;
    m_view->SetMessage(message);
    return 1;
}

// Shows the message in a box of its own and then closes the view, so later calls find no view
// until the next Start.
int QorProgress::SetAfxMsg(const QString& message)
{
    if (!m_view)
        return 0;
    QorPrompts::Instance().MessageBox(message, QString(), Prompt::MB_OK);
    Kill();
    return 1;
}

QString QorProgress::TimeText(int percent) const
{
    if (m_suppressTimeRemaining)
        return QString();
    const double elapsed = GetTime();
    const double fraction = percent / 100.0;
    QString elapsedText;
    StringHelper::GetTimeIntervalString(elapsed, elapsedText);
    // The estimate is linear: what is left takes as long per percent as what is done.
    if (percent != 0 && elapsed / fraction - elapsed > 0) {
        QString remainingText;
        StringHelper::GetTimeIntervalString(elapsed / fraction - elapsed, remainingText);
        return QorFormat(QorLang[QStringLiteral("%s elapsed, %s remaining.")], elapsedText, remainingText);
    }
    return elapsedText;
}

int QorProgress::Update(int percent)
{
    // Small moves are skipped to keep the window cheap, but the first update after a start and the end of the
    // work are always shown, so the bar never stops short of 100.
    if (m_minimumChange > 0) {
        // The distance is measured from the last value let through, not from the last call, so
        // small steps add up. With a minimum of 5 and 40 shown last, 41 to 44 are skipped and 45
        // is shown.
        if (m_shownSinceStart && percent != 100 && std::abs(percent - m_lastShown) < m_minimumChange)
            return 1;
        m_lastShown = percent;
    }
    if (!m_view)
        return 0;
    m_shownSinceStart = true;
    if (percent > 0)
        m_view->SetAutoStepping(false);
    m_view->SetPosition(percent);
    m_view->SetTimeText(TimeText(percent));
    if (m_bringToTopOnUpdate)
        m_view->BringToTop();
    // Lets a press of the cancel button come through while the work keeps this thread busy.
    // Handlers run in here and may even close this reporter's view, so m_view must not be used
    // after this without a new check.
    if (m_processMessages && OnApplicationThread())
        QCoreApplication::processEvents();
    return 1;
}

int QorProgress::Update(int done, int total)
{
    // Multiplying by 100.0 works in double and so cannot overflow int; the result is cut, so 1 of
    // 3 gives 33. With a total of 0, done is taken as the percentage itself.
    const int percent = total != 0 ? int(done * 100.0 / total) : done;
    return Update(percent);
}

void QorProgress::StepBar(int steps)
{
    if (!m_view)
        return;
    m_view->SetAutoStepping(false);
    // A step past 100 starts the bar again at 0: 90 + 10 stays at 100, while 95 + 10 gives 0.
    const int next = m_view->GetPosition() + steps;
    m_view->SetPosition(next > 100 ? 0 : next);
}

void QorProgress::StartAutoStepping()
{
    if (m_view)
        m_view->SetAutoStepping(true);
}

double QorProgress::GetTime() const
{
    // The unsigned subtraction stays right across one wrap of the tick: a start at 4294967000 and
    // a present tick of 704 give 1000 ms, that is 1 second.
    return double(quint32(NowTick() - m_startTick)) / 1000.0;
}

int QorProgress::ChangeVisibility(const int& visible, const int& activate)
{
    if (!m_view)
        return 0;
    // Showing counts as a new beginning, with a fresh clock and no cancel; hiding leaves both
    // alone.
    if (visible) {
        m_startTick = NowTick();
        m_cancelPressed = false;
        StopNow = 0;
    }
    m_view->SetVisible(visible != 0, activate != 0);
    return 1;
}

int QorProgress::Kill()
{
    if (!m_view)
        return 0;
    m_view.reset();
    return 1;
}

// Waits for the given time while the view counts up in whole seconds, and ends early once StopNow
// is set. The view stays open afterwards. For 2.5 seconds totalSeconds is 2, so after 1.2 seconds
// the call is Update(1, 2), which is 50 percent.
void QorProgress::DelayAndShowProgress(double seconds)
{
    if (!m_view)
        Start(QorLang[QStringLiteral("Delaying...")]);
    QElapsedTimer clock;
    clock.start();
    const qint64 total = qint64(seconds * 1000.0);
    const int totalSeconds = int(seconds);
    while (clock.elapsed() < total && StopNow == 0) {
        Update(int(clock.elapsed() / 1000), totalSeconds);
        if (OnApplicationThread())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Sleeps at most 10 ms, so a cancel is noticed soon, and no longer than the rest of the
        // delay. The rest can have dropped below 0 since the loop test, hence the lower bound.
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::min<qint64>(10, std::max<qint64>(0, total - clock.elapsed()))));
    }
}

void QorProgress::SuppressTimeRemaining(const int& suppress)
{
    m_suppressTimeRemaining = suppress;
    if (m_view)
        m_view->SetSuppressTimeRemaining(suppress);
}

// StopNow tells the running work to stop; m_cancelPressed remembers the request, so that
// OnWatchTimer can set StopNow again if it was cleared.
void QorProgress::OnCancel()
{
    m_cancelPressed = true;
    StopNow = 1;
}

void QorProgress::OnWatchTimer()
{
    // A worker may clear the flag for its own next step; the cancel stands until the reporter starts again.
    if (m_cancelPressed)
        StopNow = 1;
}

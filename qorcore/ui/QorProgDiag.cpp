/*
 * Shows the progress of a QorProgress in a modeless window and passes the user's cancel back to
 * it. The reporter drives the window through the QorProgressView methods, while two timers work on
 * their own: one calls the reporter and matches the window's visibility to the main window, the
 * other moves the bar while auto-stepping is on. Button, Escape and close box all end in OnCancel,
 * which never closes the window. The timers need a running event loop on the thread that created
 * the window.
 */
#include "qorcore/ui/QorProgDiag.h"

#include "platform/HandlerCall.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/foundation/QorProgress.h"
#include "qorcore/ui/CDialogHotkeyHelper.h"
#include "qorcore/ui/DlgFontCode.h"
#include "qorcore/ui/PersistentWnd.h"
#include "qorcore/ui/QorDataExchange.h"
#include "qorcore/ui/TaskbarProgress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kProgressKey = QStringLiteral("QorProgDiag");
constexpr unsigned kProgressPlacement = PersistentWnd::Position | PersistentWnd::CheckMonitors;

} // namespace

QorProgDiag::QorProgDiag(QorProgress& owner, QWidget* parent)
    : QDialog(parent), m_owner(owner), m_noCancel(owner.GetNoCancel()), m_cancelHotKey(owner.GetCancelHotKey()),
      m_suppressTimeRemaining(owner.GetSuppressTimeRemaining())
{
    setWindowTitle(QorLang[QStringLiteral("Progress")]);
    setModal(false);

    // The controls must exist before the next steps, which use the Cancel button and the
    // "Cancelling..." label without a null check.
    createControls();
    setUpCancel();
    m_taskbar = TaskbarProgress::Create();
    startTimers();
    // The dialog font of the language; the bold "Cancelling..." is derived from it.
    useLanguageFont();

    QorProgress::SetLastDisplayedView(this);
}

void QorProgDiag::createControls()
{
    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    m_message->setMinimumWidth(320);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_time = new QLabel(QorLang[QStringLiteral("time")], this);
    m_cancelling = new QLabel(QorLang[QStringLiteral("Cancelling...")], this);
    m_cancelling->hide();
    m_cancel = new QPushButton(QorLang[QStringLiteral("Cancel")], this);
    // Keeps Enter from pressing Cancel merely because the button has the focus.
    m_cancel->setAutoDefault(false);
    QorDataExchange::SetControlId(*m_message, IDC_MESSAGE);
    QorDataExchange::SetControlId(*m_bar, IDC_BAR);
    QorDataExchange::SetControlId(*m_time, IDC_TIME);
    QorDataExchange::SetControlId(*m_cancelling, IDC_CANCELLING);
    QorDataExchange::SetControlId(*m_cancel, IDC_CANCEL);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_cancelling);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_message);
    layout->addWidget(m_bar);
    layout->addWidget(m_time);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
}

// Without cancelling the window has neither a Cancel button nor a close box; with the hot key F3 cancels too.
void QorProgDiag::setUpCancel()
{
    if (m_noCancel) {
        m_cancel->setEnabled(false);
        m_cancel->hide();
        // Changing the flags hides a window that is already visible; here it runs from the
        // constructor, before the first show.
        setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
                       & ~(Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint));
    } else if (m_cancelHotKey) {
        CDialogHotkeyHelper::Init(this);
        // Remembered so that the destructor removes the helper only if it was installed.
        m_hotKeyInstalled = true;
        m_cancel->setText(QorLang[QStringLiteral("Cancel [F3]")]);
    }
    connect(m_cancel, &QPushButton::clicked, this, GuardedSlot(this, &QorProgDiag::OnCancel, "QorProgDiag: OnCancel"));
}

void QorProgDiag::startTimers()
{
    m_watchTimer = new QTimer(this);
    m_watchTimer->setInterval(kWatchTimerMs);
    connect(m_watchTimer, &QTimer::timeout, this,
            GuardedSlot(this, &QorProgDiag::OnWatchTimer, "QorProgDiag: OnWatchTimer"));
    m_watchTimer->start();
    m_autoStepTimer = new QTimer(this);
    m_autoStepTimer->setInterval(kAutoStepMs);
    connect(m_autoStepTimer, &QTimer::timeout, this,
            GuardedSlot(this, &QorProgDiag::OnAutoStepTimer, "QorProgDiag: OnAutoStepTimer"));
    // This timer keeps running for the life of the window; m_autoStepping decides whether a tick
    // does anything.
    m_autoStepTimer->start();
}

void QorProgDiag::useLanguageFont()
{
    DlgFontCode::PreModalWithFont(*this, IDD, QorLang.dlgFontSize, QorLang.dlgFontName);
    QFont bold = font();
    bold.setBold(true);
    // The label stays at 10 points whatever size the language font has.
    bold.setPointSize(10);
    m_cancelling->setFont(bold);
}

QorProgDiag::~QorProgDiag()
{
    QorProgress::SetLastDisplayedView(this, true);
    // A window that was never shown has no place worth keeping, so the stored one is not
    // overwritten.
    if (m_placementRestored)
        PersistentWnd::SaveWndRect(PersistentWnd::WindowsSection(), kProgressKey, *this, kProgressPlacement);
    if (m_hotKeyInstalled)
        CDialogHotkeyHelper::Remove(this);
    if (m_taskbar)
        m_taskbar->Clear();
}

void QorProgDiag::InstallAsProgressView()
{
    QorProgress::SetViewFactory([](QorProgress& owner) -> std::unique_ptr<QorProgressView> {
        // Only a widget application on its own thread can show windows; elsewhere the headless view reports.
        const auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        // Tested each time the factory is called, not at installation, because the answer depends
        // on the calling thread.
        if (!app || app->thread() != QThread::currentThread())
            return nullptr;
        return std::make_unique<QorProgDiag>(owner);
    });
}

void QorProgDiag::SetTitle(const QString& title)
{
    setWindowTitle(title);
}

QString QorProgDiag::GetTitle() const
{
    return windowTitle();
}

void QorProgDiag::SetMessage(const QString& message)
{
    m_message->setText(message);
}

void QorProgDiag::SetPosition(int percent)
{
    // Out-of-range values are clamped, so 120 shows as 100 and -5 as 0. Auto-stepping is not
    // switched off here; the reporter does that with SetAutoStepping, or the next tick would add 3
    // to the real value.
    m_bar->setValue(std::clamp(percent, m_bar->minimum(), m_bar->maximum()));
    PositionChanged();
}

int QorProgDiag::GetPosition() const
{
    return m_bar->value();
}

void QorProgDiag::SetTimeText(const QString& text)
{
    m_timeText = m_suppressTimeRemaining ? QString() : text;
    m_time->setText(m_timeText);
}

void QorProgDiag::SetAutoStepping(bool on)
{
    m_autoStepping = on;
}

void QorProgDiag::SetSuppressTimeRemaining(int suppress)
{
    // Turning suppression on empties the label at once; turning it off brings nothing back until
    // the next SetTimeText.
    m_suppressTimeRemaining = suppress;
    if (suppress)
        SetTimeText(QString());
}

void QorProgDiag::BringToTop()
{
    if (isVisible())
        raise();
}

void QorProgDiag::Activate()
{
    ShowFollowingMainWindow(true);
}

void QorProgDiag::SetVisible(bool visible, bool activate)
{
    if (!visible) {
        // The timer has to stop too, because OnWatchTimer shows a hidden window again on its next
        // tick, at most about 100 ms later.
        m_watchTimer->stop();
        hide();
        return;
    }
    // Started even if the main window is hidden at the moment: ShowFollowingMainWindow then does
    // nothing, and a later tick shows the window once the main window is back.
    m_watchTimer->start();
    // A window shown without activation keeps the place it has.
    if (!activate)
        m_skipPlacementRestore = true;
    ShowFollowingMainWindow(activate);
}

void QorProgDiag::OnWatchTimer()
{
    // The reporter gets its turn on every tick, whether or not the window can be seen.
    m_owner.OnWatchTimer();
    if (MainWindowShown()) {
        if (!isVisible())
            show();
        if (m_owner.GetKeepOnTop())
            raise();
    } else if (isVisible()) {
        hide();
    }
}

void QorProgDiag::OnAutoStepTimer()
{
    if (!m_autoStepping)
        return;
    const int before = m_bar->value();
    // Steps by 3 and wraps before 100: 90 becomes 93, 93 becomes 96, and 96 becomes 3. A full
    // round is 32 ticks, about 8 seconds.
    SetPosition(before > 93 ? kAutoStepSize : before + kAutoStepSize);
}

void QorProgDiag::OnCancel()
{
    // Escape and the close box arrive here even without a Cancel button, hence the test of
    // m_noCancel. The disabled button marks a cancel already made, so a repeat does nothing.
    if (m_noCancel || !m_cancel->isEnabled())
        return;
    // Disabled before the reporter is called, so that a second cancel arriving during that call
    // stops at the test above.
    m_cancel->setEnabled(false);
    m_cancel->hide();
    m_owner.OnCancel();
    m_cancelling->show();
}

void QorProgDiag::reject()
{
    // Escape cancels the work; the window itself stays until the reporter ends it.
    OnCancel();
}

void QorProgDiag::showEvent(QShowEvent* event)
{
    // The stored place is applied at most once, at the first show; later shows leave the window
    // where the user moved it.
    if (!m_skipPlacementRestore && !m_placementRestored)
        PersistentWnd::RestoreWndRect(PersistentWnd::WindowsSection(), kProgressKey, *this, kProgressPlacement);
    // Set even when the restore was skipped, so the destructor still saves the place and a later
    // show does not move the window.
    m_placementRestored = true;
    m_skipPlacementRestore = false;
    QDialog::showEvent(event);
}

void QorProgDiag::closeEvent(QCloseEvent* event)
{
    // The window's close button is a cancel; only the reporter ends the window.
    event->ignore();
    OnCancel();
}

bool QorProgDiag::MainWindowShown()
{
    // The first QMainWindow found decides alone. A program without one gets true, so its progress
    // window is not held back.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(window))
            return window->isVisible() && !window->isMinimized();
    return true;
}

void QorProgDiag::ShowFollowingMainWindow(bool activate)
{
    if (!MainWindowShown())
        return;
    // Must be set before show() to have an effect. Both values are written, as an earlier call may
    // have left the other one.
    setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    show();
    raise();
    if (activate)
        activateWindow();
}

void QorProgDiag::PositionChanged()
{
    // Reads the clamped value back from the bar, so the taskbar shows the same position as the
    // window.
    if (m_taskbar)
        m_taskbar->SetProgress(m_bar->value(), m_bar->maximum());
}

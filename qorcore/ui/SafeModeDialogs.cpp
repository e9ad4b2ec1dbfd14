/*
 * Runs a safe mode operation behind a modal progress window, and lists files that could not be
 * saved so that the user can get at them. DialogProgressRunner opens the progress dialog, whose
 * show event starts the operation; a timer then polls the session for title and message and closes
 * the dialog once the work has finished. Cancelling only raises StopNow, so the window waits for
 * the work to end. InstallSafeModeDialogs hooks both dialogs in, and neither is shown outside the
 * QApplication's thread.
 */
#include "qorcore/ui/SafeModeDialogs.h"

#include "platform/HandlerCall.h"
#include "qorcore/foundation/CTempFile.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/foundation/StopNow.h"
#include "qorcore/ui/DlgFontCode.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

bool OnWidgetThread()
{
    // The application test comes first, so thread() is not called on a null instance.
    return qobject_cast<QApplication*>(QCoreApplication::instance())
           && QThread::currentThread() == QCoreApplication::instance()->thread();
}

class DialogProgressRunner : public SafeModeProgressRunner
{
public:
    void Run(SafeModeOperation& operation) override
    {
        // Windows belong to the user-interface thread; work started elsewhere runs without a display.
        if (!OnWidgetThread()) {
            // Without a window the caller simply blocks until the operation ends; there is no
            // progress and no cancel button.
            operation.Start();
            operation.Join();
            return;
        }
        DTextFileContainerModalProgress dialog(operation, QApplication::activeWindow());
        DlgFontCode::PreModalWithFont(dialog, DTextFileContainerModalProgress::IDD, QorLang.dlgFontSize,
                                      QorLang.dlgFontName);
        dialog.exec();
        // The dialog closes once IsFinished is true; the join then completes before the caller
        // goes on with the operation.
        operation.Join();
    }
};

} // namespace

DTextFileContainerModalProgress::DTextFileContainerModalProgress(SafeModeOperation& operation, QWidget* parent)
    : QDialog(parent), m_operation(operation), m_bar(new QProgressBar(this)),
      m_message(new QLabel(QorLang[QStringLiteral("Operation Pending...")], this)),
      m_cancel(new QPushButton(QorLang[QStringLiteral("Cancel")], this)), m_barTimer(new QTimer(this)),
      m_pollTimer(new QTimer(this))
{
    setWindowTitle(QorLang[QStringLiteral("Please Wait...")]);
    setModal(true);
    // The range matches the counter in OnBarTimer, which is used as the bar's value without
    // scaling.
    m_bar->setRange(0, 1000);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setMinimumWidth(320);
    m_message->setWordWrap(true);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_message, 1);
    layout->addWidget(m_bar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this,
            GuardedSlot(this, &DTextFileContainerModalProgress::OnCancel, "DTextFileContainerModalProgress: OnCancel"));
    connect(
        m_barTimer, &QTimer::timeout, this,
        GuardedSlot(this, &DTextFileContainerModalProgress::OnBarTimer, "DTextFileContainerModalProgress: OnBarTimer"));
    connect(m_pollTimer, &QTimer::timeout, this,
            GuardedSlot(this, &DTextFileContainerModalProgress::OnPoll, "DTextFileContainerModalProgress: OnPoll"));
}

void DTextFileContainerModalProgress::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can get further show events, for instance after being minimised. A running poll
    // timer means the operation was already started and must not be started again.
    if (m_pollTimer->isActive())
        return;
    m_operation.Start();
    m_barTimer->start(kBarTimerMs);
    m_pollTimer->start(kPollMs);
    // Polling at once puts the session's title and message in place without waiting for the first
    // tick.
    OnPoll();
}

void DTextFileContainerModalProgress::reject()
{
    // Escape and the window's close button cancel like the button; the window stays until the work has ended.
    OnCancel();
}

void DTextFileContainerModalProgress::OnCancel()
{
    // Nothing is interrupted from here: the flag asks the work to stop, and polling goes on until
    // it has. Repeating the call sets the same state again.
    StopNow = 1;
    m_cancelled = true;
    m_message->setText(QorLang[QStringLiteral("User Canceled... Please Wait...")]);
    m_cancel->setEnabled(false);
}

void DTextFileContainerModalProgress::OnBarTimer()
{
    // The bar fills in five steps, stays full for a second, then starts again.
    m_barCounter += kBarTimerMs;
    // Over 2000 the count restarts at 0. A count of 600 shows the bar at 600, and 1400 is held at
    // 1000, which gives the pause with a full bar.
    if (m_barCounter > 2000)
        m_barCounter = 0;
    m_bar->setValue(std::min(m_barCounter, 1000));
}

void DTextFileContainerModalProgress::OnPoll()
{
    if (m_operation.IsFinished()) {
        m_barTimer->stop();
        m_pollTimer->stop();
        // The result is overwritten only after the work has finished, so the operation cannot
        // replace it afterwards. A cancelled run reports 0 even if the work got to its end before
        // it noticed the flag.
        if (m_cancelled)
            m_operation.Session().SetFileOpResult(0);
        // Also used after a cancel, since reject() is overridden and does not close the window;
        // the dialog's own result therefore does not tell the two apart.
        accept();
        return;
    }
    const SafeModeSession& session = m_operation.Session();
    // The title is put through the translation table here, while the message below is shown as the
    // session gives it.
    const QString title = QorLang[session.GetProgTitle()];
    if (windowTitle() != title)
        setWindowTitle(title);
    // After a cancel the session's messages are ignored, so that the notice to wait stays visible.
    if (!m_cancelled) {
        const QString message = session.GetProgMessage();
        if (m_message->text() != message)
            m_message->setText(message);
    }
}

DFileRecovery::DFileRecovery(const QString& sessionFolder, const QStringList& files, bool allowOpening, QWidget* parent)
    : QDialog(parent), m_sessionFolder(sessionFolder), m_list(new QListWidget(this)),
      m_open(new QPushButton(QorLang[QStringLiteral("Open Selected File")], this))
{
    setWindowTitle(QorLang[QStringLiteral("File Recovery")]);
    auto* text = new QLabel(
        QorLang[QStringLiteral("Unable to save the below files.  They are available for manual recovery.")], this);
    text->setWordWrap(true);
    for (const QString& path : files) {
        auto* item = new QListWidgetItem(QFileInfo(path).fileName(), m_list);
        // The list shows bare file names, so the full path travels with the item;
        // MakeCopyOfSelectedFile reads it back from this role.
        item->setData(Qt::UserRole, path);
        item->setToolTip(path);
    }
    auto* view = new QPushButton(QorLang[QStringLiteral("View Recovery Directory")], this);
    view->setObjectName(QStringLiteral("viewDirectory"));
    m_open->setObjectName(QStringLiteral("openFile"));
    m_open->setVisible(allowOpening);
    // Nothing is selected at first; the selection handler below enables the button.
    m_open->setEnabled(false);
    auto* ok = new QPushButton(QorLang[QStringLiteral("OK")], this);
    ok->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(view);
    buttons->addWidget(m_open);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    resize(480, 300);

    connect(m_list, &QListWidget::itemSelectionChanged, this,
            [this] { m_open->setEnabled(!m_list->selectedItems().isEmpty()); });
    connect(view, &QPushButton::clicked, this,
            GuardedSlot(this, &DFileRecovery::OnViewDirectory, "DFileRecovery: OnViewDirectory"));
    connect(m_open, &QPushButton::clicked, this,
            GuardedSlot(this, &DFileRecovery::OnOpenSelectedFile, "DFileRecovery: OnOpenSelectedFile"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void DFileRecovery::OnViewDirectory()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_sessionFolder));
}

void DFileRecovery::OnOpenSelectedFile()
{
    // The user's program is given a copy, so edits made there do not reach the recovery file. An
    // empty path means no selection or a failed copy, and nothing is opened.
    const QString copy = MakeCopyOfSelectedFile();
    if (!copy.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(copy));
}

QString DFileRecovery::MakeCopyOfSelectedFile() const
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    // Tested here as well as by the button's enabled state, because first() on an empty list is
    // not allowed.
    if (selected.isEmpty())
        return QString();
    const QString source = selected.first()->data(Qt::UserRole).toString();
    // A fresh, unguessable name: the placeholder file goes and a folder of the same name takes its place.
    const CTempFile placeholder(QStringLiteral("TFCFR"), QStringLiteral("DAT"), false);
    if (!placeholder.WasCreated())
        return QString();
    const QString folder = placeholder.GetPathName();
    // The file has to go first, as mkdir fails while something of that name exists.
    QFile::remove(folder);
    if (!QDir().mkdir(folder))
        return QString();
    // A folder of its own lets the copy keep its file name, and with it the extension by which the
    // desktop picks the program to open it.
    const QString copy = folder + QLatin1Char('/') + QFileInfo(source).fileName();
    // A failed copy gives an empty string, the same answer as having no selection.
    return QFile::copy(source, copy) ? copy : QString();
}

void InstallSafeModeDialogs()
{
    // Static because the installed pointer is used after this function has returned.
    static DialogProgressRunner runner;
    SafeModeProgressRunner::Install(&runner);
    SafeModeSession::SetRecoveryPresenter([](const SafeModeSession& session, const QStringList& files) {
        // On another thread the list is not shown, and the presenter returns without telling its
        // caller.
        if (!OnWidgetThread())
            return;
        DFileRecovery dialog(session.GetSessionDir(), files, session.AllowsOpening(), QApplication::activeWindow());
        DlgFontCode::PreModalWithFont(dialog, DFileRecovery::IDD, QorLang.dlgFontSize, QorLang.dlgFontName);
        // Blocks until the user closes the list, so the session reference stays in use only during
        // this call.
        dialog.exec();
    });
}

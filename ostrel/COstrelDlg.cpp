/*
 * Runs the reporter's window while a worker thread writes the dump, and carries the outcome back
 * to the user. The constructor builds the widgets and starts the worker; Worker touches no widget
 * but posts OnWorkerDone and then OnDumpWritten to the GUI thread. Those slots take the window
 * from its progress bar to its result and on to the contact dialog, whose refusal deletes the
 * dump. The window ends through done(), which makes Run return, and the worker is joined before
 * that.
 */
#include "ostrel/COstrelDlg.h"

#include "ostrel/DInfo.h"
#include "ostrel/OstrelReport.h"
#include "qorcore/foundation/QorProfile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTimerEvent>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Turns off autoDefault, which push buttons in a QDialog otherwise have, so that Enter does not
// press one.
QPushButton* Button(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}
} // namespace

COstrelDlg::COstrelDlg(OstrelReport& report, bool silent, const QString& processName, QWidget* parent)
    : QDialog(parent), m_report(report), m_silent(silent), m_processName(processName)
{
    setWindowTitle(QStringLiteral("Application Error - Collecting diagnostic info..."));
    auto* layout = new QVBoxLayout(this);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    layout->addWidget(m_progress);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setAlignment(Qt::AlignCenter);
    // font() returns a const reference, so the bold version is made on a copy and set back.
    QFont bold = m_status->font();
    bold.setBold(true);
    m_status->setFont(bold);
    m_status->hide();
    layout->addWidget(m_status);
    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(QStringLiteral("log"));
    m_log->setReadOnly(true);
    layout->addWidget(m_log);

    auto* buttons = new QHBoxLayout;
    m_abort = Button(QStringLiteral("Abort"), "abort", this);
    m_abort->hide();
    m_openDirectory = Button(QStringLiteral("Open Diagnostic Directory"), "openDirectory", this);
    m_openDirectory->hide();
    m_sendToSupport = Button(QStringLiteral("Send to Support"), "sendToSupport", this);
    m_sendToSupport->hide();
    m_close = Button(QStringLiteral("Close"), "close", this);
    m_close->setEnabled(false);
    buttons->addWidget(m_abort);
    buttons->addWidget(m_openDirectory);
    buttons->addWidget(m_sendToSupport);
    buttons->addStretch();
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    resize(760, 240);

    connect(m_abort, &QPushButton::clicked, this, &COstrelDlg::OnClose);
    connect(m_close, &QPushButton::clicked, this, &COstrelDlg::OnClose);
    connect(m_openDirectory, &QPushButton::clicked, this, &COstrelDlg::OnOpenDiagnosticDirectory);
    connect(m_sendToSupport, &QPushButton::clicked, this, &COstrelDlg::OnSendToSupport);

    // Set before Run shows the window, since changing the flags of a visible widget hides it.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    m_timer = startTimer(100);
    // Started once the widgets and the timer exist. The calls it posts wait for this thread's
    // event loop, so none arrives during construction.
    m_worker = std::thread(&COstrelDlg::Worker, this);
    // Queued so that it runs after Run has called show(); a direct call would find the window
    // hidden and return.
    QMetaObject::invokeMethod(this, &COstrelDlg::OnBringToFront, Qt::QueuedConnection);
}

COstrelDlg::~COstrelDlg()
{
    // Destroying a std::thread that is still joinable terminates the program.
    JoinWorker();
}

QString COstrelDlg::SupportUploadPage()
{
    return QorProfile::Open(QString(), QStringLiteral("Ostrel"))
        ->value(QStringLiteral("SupportUploadPage"), QStringLiteral("https://support.quorvane.com/upload"))
        .toString();
}

void COstrelDlg::Worker()
{
    const bool written = m_report.WriteDump();
    // written is captured by value because Worker may have returned before the GUI thread runs the
    // call.
    QMetaObject::invokeMethod(
        this, [this, written] { OnWorkerDone(written); }, Qt::QueuedConnection);
    // Released only once the dump is on disk and before anything is asked: the failed process ends now.
    m_report.ReleaseFailedProcess();
    // The event queue keeps the posting order, so OnWorkerDone has set the final state of the
    // window before the contact dialog opens. After a failed dump nothing is asked, and the window
    // waits for Close.
    if (written)
        QMetaObject::invokeMethod(this, &COstrelDlg::OnDumpWritten, Qt::QueuedConnection);
}

void COstrelDlg::JoinWorker()
{
    // joinable() is false after the first join, so OnClose and the destructor can both come here.
    // Worker does not wait for the calls it posts, so blocking the GUI thread here does not
    // deadlock with them.
    if (m_worker.joinable())
        m_worker.join();
}

int COstrelDlg::Run()
{
    QEventLoop loop;
    // done() emits finished even while the window is hidden, which ends the loop after a refusal
    // in the contact dialog.
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    show();
    loop.exec();
    return result();
}

void COstrelDlg::OnBringToFront()
{
    if (!isVisible())
        return;
    raise();
    activateWindow();
    QApplication::alert(this);
}

void COstrelDlg::OnWorkerDone(bool written)
{
    setWindowTitle(QStringLiteral("Application Error"));
    m_status->setText(written ? QStringLiteral("Please send diagnostic file to support")
                              : QStringLiteral("ERROR: Unable to collect diagnostic info"));
    m_log->setPlainText(m_report.Log());
    m_abort->setEnabled(false);
    m_close->setEnabled(true);
    if (m_timer) {
        killTimer(m_timer);
        m_timer = 0;
    }
    m_progress->hide();
    m_status->show();
    if (written) {
        m_openDirectory->show();
        m_sendToSupport->show();
    }
}

void COstrelDlg::OnDumpWritten()
{
    // A silent run keeps the dump, asks nothing and ends with Accepted.
    if (m_silent) {
        OnClose();
        return;
    }
    hide();
    DInfo info(m_processName, this);
    // No and Cancel both end here: the dump is deleted and Run returns Rejected.
    if (info.exec() != QDialog::Accepted) {
        m_report.DeleteDump();
        JoinWorker();
        done(QDialog::Rejected);
        return;
    }
    show();
    // A dump that cannot be reopened keeps what it has: nothing more to tell the user than the log says.
    m_report.AppendContactBlock(info.ContactName(), info.ContactEmail(), info.AdditionalInfo());
    m_log->setPlainText(m_report.Log());
}

void COstrelDlg::OnClose()
{
    // The join below can block, so further clicks are shut out first.
    setEnabled(false);
    // The worker is never killed: it ends once the dump is written and the failed process released.
    JoinWorker();
    // Accepted is also the result after a failed dump; it does not tell that a dump exists.
    done(QDialog::Accepted);
}

void COstrelDlg::OnOpenDiagnosticDirectory()
{
    if (!m_report.Folder().isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_report.Folder()));
}

void COstrelDlg::OnSendToSupport()
{
    QDesktopServices::openUrl(QUrl(SupportUploadPage()));
}

void COstrelDlg::reject() {}

void COstrelDlg::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer)
        return;
    // Counts 10, 20 ... 150 and then back to 0, one step per 100 ms tick. The bar is capped at
    // 100, so it stays full from 100 to 150, six ticks, before it starts again.
    m_animation += 10;
    if (m_animation > 150)
        m_animation = 0;
    m_progress->setValue(qMin(m_animation, 100));
}

void COstrelDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void COstrelDlg::closeEvent(QCloseEvent* event)
{
    // Keeps the window open; OnClose and OnDumpWritten end it through done().
    event->ignore();
}

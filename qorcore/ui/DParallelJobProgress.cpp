#include "qorcore/ui/DParallelJobProgress.h"

#include "platform/HandlerCall.h"
#include "qorcore/foundation/FreeHelpers.h"
#include "qorcore/foundation/JobAggregator.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/foundation/StopNow.h"
#include "qorcore/ui/DlgFontCode.h"
#include "qorcore/ui/FancyList.h"
#include "qorcore/ui/QorDataExchange.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <map>
#include <memory>

namespace {

enum JobColumn { kJob = 0, kProgress = 1, kState = 2, kInfo = 3 };

// One tracker per aggregator that had a window, with the link its window uses; both go with the aggregator.
struct Registration
{
    std::unique_ptr<ModelessDialogTracker> tracker;
    std::shared_ptr<DParallelJobProgress::AggregatorLink> link;
};

std::mutex& ProgressWindowsLock()
{
    static std::mutex m;
    return m;
}

std::map<const JobAggregator*, Registration>& Registry()
{
    static std::map<const JobAggregator*, Registration> registry;
    return registry;
}

} // namespace

DParallelJobProgress::DParallelJobProgress(JobAggregator& aggregator, ModelessDialogTracker& tracker, QWidget* parent)
    : QDialog(parent), ModelessDialogHelper(tracker, this), m_link(std::make_shared<AggregatorLink>(&aggregator))
{
    setModal(false);
    setWindowTitle(QorLang[QStringLiteral("Parallel progress")]);
    m_list = new FancyList(this);
    m_list->setRootIsDecorated(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->InsertColumn(kJob, QorLang[QStringLiteral("Job")], 150);
    m_list->InsertColumn(kProgress, QorLang[QStringLiteral("Progress")], 70);
    m_list->InsertColumn(kState, QorLang[QStringLiteral("State")], 70);
    m_list->InsertColumn(kInfo, QorLang[QStringLiteral("Info")], 400);
    for (int column : { kProgress, kState })
        m_list->headerItem()->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    m_cancel = new QPushButton(QorLang[QStringLiteral("Cancel")], this);
    m_cancel->setAutoDefault(false);
    QorDataExchange::SetControlId(*m_list, IDC_LIST);
    QorDataExchange::SetControlId(*m_cancel, IDC_CANCEL);

    // The list takes every pixel the window gains; Cancel stays in the bottom right corner.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(640, 300);
    connect(m_cancel, &QPushButton::clicked, this,
            GuardedSlot(this, &DParallelJobProgress::OnCancel, "DParallelJobProgress: OnCancel"));

    Refresh();
    // The user opened the window to watch this run: an earlier cancel is over.
    StopNow = 0;
    m_refreshTimer = new QTimer(this);
    connect(m_refreshTimer, &QTimer::timeout, this,
            GuardedSlot(this, &DParallelJobProgress::Refresh, "DParallelJobProgress: Refresh"));
    m_refreshTimer->start(kRefreshMs);
}

DParallelJobProgress::~DParallelJobProgress() = default;

void DParallelJobProgress::SetTitle(const QString& title)
{
    if (!title.isEmpty())
        setWindowTitle(title);
}

QString DParallelJobProgress::ProgressText(quint64 done, quint64 total)
{
    return QorFormat(QStringLiteral("%.1f %%"), double(done) * 100.0 / double(total == 0 ? 1 : total));
}

void DParallelJobProgress::SetCell(int row, int column, const QString& text)
{
    if (m_list->GetItemText(row, column) != text)
        m_list->SetItemText(row, column, text);
}

void DParallelJobProgress::Refresh()
{
    std::lock_guard<std::mutex> guard(m_link->lock);
    if (!m_link->aggregator)
        return;
    JobAggregator& aggregator = *m_link->aggregator;
    const int jobs = int(aggregator.GetJobCount());
    m_list->setUpdatesEnabled(false);
    while (m_list->GetItemCount() > jobs)
        m_list->DeleteItem(0);
    while (m_list->GetItemCount() < jobs)
        m_list->InsertItem(m_list->GetItemCount(), QString(), DWORD(jobs + m_list->GetItemCount()));
    for (int row = 0; row < jobs; ++row) {
        Job& job = aggregator.GetJob(quint64(row));
        quint64 done = 0;
        quint64 total = 0;
        QString info;
        job.GetProgress(done, total, info);
        QString name = job.getJobName();
        if (name.isEmpty())
            name = QorFormat(QorLang[QStringLiteral("Job %d")], row);
        QString state;
        if (job.getState() == Job::Running)
            state = QorLang[QStringLiteral("Running...")];
        else if (job.getState() == Job::Finished)
            state = QorLang[QStringLiteral("Done")];
        SetCell(row, kJob, name);
        SetCell(row, kProgress, ProgressText(done, total));
        SetCell(row, kState, state);
        SetCell(row, kInfo, info);
        if (QTreeWidgetItem* item = m_list->topLevelItem(row)) {
            // Rows deleted from the top shift the others: each row's identifier is kept equal to its index.
            item->setData(0, Qt::UserRole, QVariant::fromValue<quint32>(quint32(row)));
            for (int column : { kProgress, kState })
                item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    m_list->setUpdatesEnabled(true);
}

void DParallelJobProgress::OnCancel()
{
    // The cancel waits for the running jobs with this thread's events flowing and the link locked: neither the
    // refresh nor a second Cancel (or Escape) may come back in meanwhile, or the lock would be taken twice.
    if (m_cancelling)
        return;
    m_refreshTimer->stop();
    {
        const QScopedValueRollback<bool> cancelling(m_cancelling, true);
        // Through the aggregator, which drops the waiting jobs before it raises StopNow; a window that outlived it
        // has only StopNow to raise.
        std::lock_guard<std::mutex> guard(m_link->lock);
        if (m_link->aggregator)
            m_link->aggregator->CancelRun();
        else
            StopNow = 1;
    }
    close();
}

void DParallelJobProgress::reject()
{
    if (m_cancelling)
        return; // the cancel under way closes the window once the jobs have stopped
    // Escape and the window's close button cancel the run as Cancel does; a window gone unnoticed must not
    // leave the jobs running on.
    if (isVisible() && m_refreshTimer->isActive()) {
        OnCancel();
        return;
    }
    QDialog::reject();
}

void DParallelJobProgress::Pop(JobAggregator& aggregator, const QString& title)
{
    ModelessDialogTracker* tracker;
    std::shared_ptr<AggregatorLink> link;
    {
        std::lock_guard<std::mutex> guard(ProgressWindowsLock());
        Registration& registration = Registry()[&aggregator];
        if (!registration.tracker) {
            registration.tracker = std::make_unique<ModelessDialogTracker>();
            registration.link = std::make_shared<AggregatorLink>(&aggregator);
        }
        tracker = registration.tracker.get();
        link = registration.link;
    }
    if (tracker->IsAlreadyPopped(true)) {
        if (auto* open = static_cast<DParallelJobProgress*>(tracker->GetDlg()))
            open->SetTitle(title);
        return;
    }
    auto* dialog = new DParallelJobProgress(aggregator, *tracker);
    dialog->m_link = link;
    dialog->SetTitle(title);
    DlgFontCode::PreModelessWithFont(*dialog, IDD, QorLang.dlgFontSize, QorLang.dlgFontName);
    dialog->show();
}

void DParallelJobProgress::CloseFor(JobAggregator& aggregator)
{
    Registration registration;
    {
        std::lock_guard<std::mutex> guard(ProgressWindowsLock());
        auto it = Registry().find(&aggregator);
        if (it == Registry().end())
            return;
        registration = std::move(it->second);
        Registry().erase(it);
    }
    {
        std::lock_guard<std::mutex> guard(registration.link->lock);
        registration.link->aggregator = nullptr;
    }
    if (OnApplicationThread()) {
        registration.tracker.reset();
        return;
    }
    // Windows belong to the application's thread: the window is closed there.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        auto* tracker = registration.tracker.release();
        QMetaObject::invokeMethod(
            app, [tracker] { delete tracker; }, Qt::QueuedConnection);
    }
}

void DParallelJobProgress::InstallAsStatusDialog()
{
    JobAggregator::SetStatusDialogOpener(
        [](JobAggregator& aggregator, const QString& title) {
            if (qobject_cast<QApplication*>(QCoreApplication::instance()) && OnApplicationThread())
                Pop(aggregator, title);
        },
        [](JobAggregator& aggregator) { CloseFor(aggregator); });
}

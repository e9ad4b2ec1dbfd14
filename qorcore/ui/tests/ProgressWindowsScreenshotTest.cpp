// Pictures of the progress, error, job status and log windows (run under Xvfb by scripts/test; offscreen otherwise).
// The log before Qt's headers: its memory file names enumerators begin and end, which Qt declares as functions.
#include "qorcore/ui/LogWrapper.h"
#include "WindowShot.h"
#include "qorcore/foundation/JobAggregator.h"
#include "qorcore/foundation/QorProgress.h"
#include "qorcore/foundation/StopNow.h"
#include "qorcore/ui/DParallelJobProgress.h"
#include "qorcore/ui/DQorError.h"
#include "qorcore/ui/QorProgDiag.h"
#include "qorcore/ui/DLogReport.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A job that does no work: run() is empty, so its progress is whatever the test hands to Report,
// out of a total of 100.
class ScreenshotJob : public JobTrackedByAggregator
{
public:
    explicit ScreenshotJob(QString name) : m_name(std::move(name)) {}
    // Progress is recorded once the job belongs to an aggregator.
    void Report(qint64 done, const QString& text) { sendJobProgress(100, done, text); }
    QString getJobName() const override { return m_name; }
    void run() override {}

private:
    QString m_name;
};

TEST(ProgressWindowsScreenshot, ProgressWindow)
{
    QTemporaryDir profile;
    // User settings in INI form now go to a temporary folder, so values stored by earlier runs
    // cannot shape the picture.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, profile.path());
    // Emptying the factory returns the one in force, which must be kept before the next line
    // installs another.
    auto previous = QorProgress::SetViewFactory({});
    QorProgDiag::InstallAsProgressView();
    {
        // The inner block ends the progress before the old factory comes back.
        QorProgress progress(QStringLiteral("Calibrating robot"), 0, 1);
        progress.SetMsg(QStringLiteral("Solving joint offsets, pose 12 of 40"));
        progress.Update(30);
        // Null when the view is missing or of another type, so the assertion also proves that the
        // installed factory made it.
        auto* window = dynamic_cast<QorProgDiag*>(progress.GetView());
        ASSERT_NE(window, nullptr);
        window->SetTimeText(QStringLiteral("12.0 sec elapsed, 28.0 sec remaining."));
        const QImage picture = windowshot::Take(*window, QStringLiteral("progress-window"));
        EXPECT_TRUE(windowshot::LooksLikeWindow(picture, *window));
    }
    QorProgress::SetViewFactory(previous);
    // StopNow is global: a value left over would reach the tests that follow.
    StopNow = 0;
}

TEST(ProgressWindowsScreenshot, ErrorWindow)
{
    DQorError window;
    // The window lives on the stack, so closing it must not delete it.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.PostError(QStringLiteral("Could not connect to the tracker at 127.0.0.1:6008."));
    window.PostError(QStringLiteral("Axis 3 is out of its range."));
    const QImage picture = windowshot::Take(window, QStringLiteral("error-window"));
    EXPECT_TRUE(windowshot::LooksLikeWindow(picture, window));
}

TEST(ProgressWindowsScreenshot, JobStatusWindow)
{
    JobAggregator aggregator;
    // Out of 100, these are a finished job, one at 45 percent, and one with no name, text or
    // progress.
    const struct
    {
        const char* name;
        qint64 done;
        const char* text;
    } jobs[] = { { "Start 1", 100, "converged after 14 iterations" }, { "Start 2", 45, "iteration 9" }, { "", 0, "" } };
    for (const auto& spec : jobs) {
        auto* job = new ScreenshotJob(QLatin1String(spec.name));
        aggregator.AddJob(*job);
        job->Report(spec.done, QLatin1String(spec.text));
    }
    // Locals end in reverse order, so the tracker, which takes its open dialog with it, goes
    // before the aggregator the window was built on.
    ModelessDialogTracker tracker;
    auto* window = new DParallelJobProgress(aggregator, tracker);
    window->SetTitle(QStringLiteral("Multi-start search"));
    const QImage picture = windowshot::Take(*window, QStringLiteral("job-status-window"));
    EXPECT_TRUE(windowshot::LooksLikeWindow(picture, *window));
    StopNow = 0;
}

} // namespace

namespace {

TEST(ProgressWindowsScreenshot, LogReport)
{
    QTemporaryDir profile;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, profile.path());
    LogWrapper log;
    CStringArray details;
    details.Add(QStringLiteral("pose 7: residual 0.41 mm"));
    details.Add(QStringLiteral("pose 19: residual 0.38 mm"));
    log.AddEntry(QStringLiteral("Program started"), LogEntry::LOW);
    log.AddEntry(QStringLiteral("Calibration finished: 2 poses above tolerance"), details, LogEntry::HIGH);
    log.AddEntry(QStringLiteral("Measurement file saved"), LogEntry::FILE_OPERATION);
    log.AddEntry(QStringLiteral("Tracker warmed up"), LogEntry::MEDIUM);
    // Fixed times over two days replace the moment of adding, so the dates in the report are the
    // same on every run. Entries are numbered from 0 in the order added.
    log.GetEntry(0)->SetTimeStamp(CTime(2024, 3, 1, 9, 0, 0));
    log.GetEntry(1)->SetTimeStamp(CTime(2024, 3, 1, 17, 30, 0));
    log.GetEntry(2)->SetTimeStamp(CTime(2024, 3, 2, 8, 15, 0));
    log.GetEntry(3)->SetTimeStamp(CTime(2024, 3, 2, 8, 40, 0));
    log.ViewLog(QStringLiteral("Session log"));
    // The log's viewer tracks the report window, so GetDlg gives it back. The cast is unchecked
    // but keeps a null, which the next line catches.
    auto* report = static_cast<DLogReport*>(log.Viewer().GetDlg());
    ASSERT_NE(report, nullptr);
    report->FillList(true);
    const QImage picture = windowshot::Take(*report, QStringLiteral("log-report"));
    EXPECT_TRUE(windowshot::LooksLikeWindow(picture, *report));
}

} // namespace

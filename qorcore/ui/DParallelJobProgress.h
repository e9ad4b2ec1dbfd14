#pragma once
// The status window of a JobAggregator's run: one row per job with its name, progress, state and progress text,
// refreshed once a second, and Cancel, which stops the whole run through StopNow and the aggregator. One window per
// aggregator: a second request brings the open one forward with the new caption, and the window closes when its
// aggregator is destroyed.
#include "qorcore/ui/ModelessDialogTracker.h"

#include <QDialog>

#include <memory>
#include <mutex>

class FancyList;
class JobAggregator;
class QPushButton;
class QTimer;

class DParallelJobProgress : public QDialog, public ModelessDialogHelper
{
    Q_OBJECT
public:
    enum : int { IDD = 21021, IDC_CANCEL = 2, IDC_LIST = 8009 };
    static constexpr int kRefreshMs = 1000;

    DParallelJobProgress(JobAggregator& aggregator, ModelessDialogTracker& tracker, QWidget* parent = nullptr);
    ~DParallelJobProgress() override;

    // The caption (empty keeps "Parallel progress").
    void SetTitle(const QString& title);
    // Brings the rows in line with the aggregator's jobs, writing only cells whose text changed.
    void Refresh();
    void OnCancel();

    FancyList* List() const { return m_list; }
    QPushButton* CancelButton() const { return m_cancel; }

    // Opens the aggregator's window, or brings the open one forward with the title as its caption.
    static void Pop(JobAggregator& aggregator, const QString& title);
    // Closes the aggregator's window, if one is open. Any thread may call it (the aggregator's destructor does):
    // from then on the window no longer touches the aggregator, and it is closed on the application's thread.
    static void CloseFor(JobAggregator& aggregator);
    // Makes JobAggregator::PopStatusDialog open this window in a widget application.
    static void InstallAsStatusDialog();

    // The text of the progress column for done of total (a total of 0 counts as 1).
    static QString ProgressText(quint64 done, quint64 total);

public slots:
    void reject() override;

public:
    // The window's way to its aggregator, cut when the aggregator goes.
    struct AggregatorLink
    {
        explicit AggregatorLink(JobAggregator* a) : aggregator(a) {}
        std::mutex lock;
        JobAggregator* aggregator;
    };

private:
    void SetCell(int row, int column, const QString& text);

    std::shared_ptr<AggregatorLink> m_link;
    FancyList* m_list;
    QPushButton* m_cancel;
    QTimer* m_refreshTimer;
    bool m_cancelling = false;
};

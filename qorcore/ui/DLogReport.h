#pragma once
// The viewer of a LogWrapper: the entries grouped under a header row per day, newest or oldest first, each entry's
// detail lines shown or hidden through the icon before its time, coloured by significance. The log can be copied,
// exported as text, searched and trimmed from here. A modeless window, one per log (the log's tracker sees to
// that); it refills itself whenever the log changes and keeps its place on the screen in the profile.
// The log first: its memory file names enumerators begin and end, which Qt's headers would otherwise already
// have declared as functions.
#include "qorcore/ui/LogEntry.h"
#include "qorcore/ui/FancyList.h"
#include "qorcore/ui/ModelessDialogTracker.h"
#include "qorcore/ui/WildSearchWrapper.h"

#include <QColor>
#include <QDialog>
#include <QIcon>

#include <set>
#include <vector>

class DLogReport;
class LogWrapper;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTimer;
class QVBoxLayout;

// The report's list: a click on an entry's icon shows or hides its details.
class LogReportListCtrl : public FancyList
{
    Q_OBJECT
public:
    explicit LogReportListCtrl(DLogReport& report, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    DLogReport& m_report;
};

class DLogReport : public QDialog, public ModelessDialogHelper, public WildSearchWrapper
{
    Q_OBJECT
public:
    enum : int {
        IDD = 21012,
        IDC_EXPORT = 8010,
        IDC_EXPAND_ALL = 8011,
        IDC_COPY = 8012,
        IDC_COLLAPSE_ALL = 8013,
        IDC_LIST = 8014,
        IDC_ASCENDING = 8015,
        IDC_DESCENDING = 8016,
        IDC_TRIM = 8039,
        IDC_SEARCH = 8074,
    };
    enum Icon { kNoDetails = 0, kDetailsHidden = 1, kDetailsShown = 2 };
    static constexpr int kTitleTimerMs = 250;

    // One row of the list; a row's identifier is the index of its record.
    struct ListItemData
    {
        int entry = -1;
        int detail = -1; // -1 on the entry's own row
        bool dayHeader = false;
    };
    struct DrawSpecs
    {
        QColor text = Qt::black;
        QColor background = Qt::white;
    };

    DLogReport(LogWrapper& log, ModelessDialogTracker& tracker, QWidget* parent = nullptr);
    ~DLogReport() override;

    void SetTitle(const QString& title);
    void SetAllowCopyAndExport(int allow);
    void SetMinimumSignificance(int significance) { m_minimumSignificance = significance; }
    void SetDescending(bool descending);

    void FillList(bool withDetails);
    void OnLogChanged() { FillList(false); }
    // The icon of the entry on that item was clicked: its details are shown or hidden.
    void OnClickExpansionBox(int item);
    // Selects the next place the pattern occurs, after the selection; false (after telling the user) when none.
    bool OnWildSearchRequested(const QString& pattern) override;
    void OnTrimLog();
    void OnExport();
    void OnCopy();
    void UpdateTitle();

    DrawSpecs GetItemCustomDrawSpecs(DWORD row, int column) const;
    QString GetToolTip(DWORD row, int column) const;
    const ListItemData* Record(DWORD row) const;
    LogReportListCtrl* List() const { return m_list; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The constructor's parts: the two option groups, the command buttons and the entry list.
    QGroupBox* createAllEntriesGroup();
    QGroupBox* createOrderGroup();
    QVBoxLayout* createButtonColumn();
    void createList();
    int AddRow(int item, const ListItemData& record, const QString& time, const QString& description, int icon);
    void InsertDetailRows(int item, int entry);
    void SetIcon(int item, int icon);

    LogWrapper& m_log;
    QString m_title;
    int m_minimumSignificance = 0;
    bool m_descending = true;
    bool m_placementRestored = false;
    std::vector<ListItemData> m_records;
    QIcon m_icons[3];
    LogReportListCtrl* m_list;
    QPushButton* m_copy;
    QPushButton* m_export;
    QRadioButton* m_ascending;
    QRadioButton* m_descendingButton;
    QTimer* m_titleTimer;
};

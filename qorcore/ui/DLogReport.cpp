/*
 * Shows a log as a flat two-column list of day headers, entries and optional detail lines, with
 * search, copy, export and trimming. Every list row carries a number that indexes m_records, and
 * the record there names the log entry and detail line; clicks, search, colours and tooltips go
 * from row to record to entry. FillList rebuilds list and records together, while opening or
 * closing one entry changes only the rows below it. An item is a position in the list and shifts
 * as rows come and go; a row number stays fixed until the next FillList. A timer keeps the
 * selection count in the title current.
 */
#include "qorcore/ui/DLogReport.h"

#include "platform/HandlerCall.h"
#include "platform/Prompts.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/foundation/QorUserPrompter.h"
#include "qorcore/ui/LogWrapper.h"
#include "qorcore/ui/PersistentWnd.h"
#include "qorcore/ui/QorDataExchange.h"
#include "qorcore/ui/TextFileChoice.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

enum Column { kTime = 0, kDescription = 1 };
const QString kKey = QStringLiteral("LogReport");
// Saving and restoring must use the same flags, so both take them from here.
constexpr unsigned kPlacement =
    PersistentWnd::Position | PersistentWnd::Size | PersistentWnd::ShowState | PersistentWnd::CheckMonitors;
const QString kDayFormat = QStringLiteral("%a %b %d, %Y  %I:%M:%S %p");

// The three icons: a dot for an entry without details, a box with a plus (details hidden) or a minus (shown).
QIcon MakeIcon(DLogReport::Icon kind)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // Smoothing helps the round dot only; the straight lines of the box stay sharp without it.
    painter.setRenderHint(QPainter::Antialiasing, kind == DLogReport::kNoDetails);
    if (kind == DLogReport::kNoDetails) {
        painter.setBrush(QColor(128, 128, 128));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(5, 5, 6, 6));
        return QIcon(pixmap);
    }
    painter.setPen(QColor(96, 96, 96));
    painter.setBrush(Qt::white);
    painter.drawRect(3, 3, 10, 10);
    painter.setPen(Qt::black);
    painter.drawLine(5, 8, 11, 8);
    // Both box icons share the horizontal stroke; this vertical one through the centre at 8 turns
    // the minus into a plus.
    if (kind == DLogReport::kDetailsHidden)
        painter.drawLine(8, 5, 8, 11);
    return QIcon(pixmap);
}

// Compares calendar fields, not elapsed time: 23:59 and 00:01 are two minutes apart yet on
// different days.
bool SameDay(const CTime& a, const CTime& b)
{
    return a.GetDay() == b.GetDay() && a.GetMonth() == b.GetMonth() && a.GetYear() == b.GetYear();
}

} // namespace

LogReportListCtrl::LogReportListCtrl(DLogReport& report, QWidget* parent) : FancyList(parent), m_report(report) {}

void LogReportListCtrl::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (QTreeWidgetItem* item = itemAt(pos); item && columnAt(pos.x()) == kTime) {
        // The icon sits at the left edge of the time cell, after the item's margin.
        const int icon =
            iconSize().isValid() ? iconSize().width() : style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
        // The section position already allows for horizontal scrolling, so the offset is measured
        // from the cell's real left edge. With the 16 pixel icons set in createList, offsets 0 to
        // 22 count as a click on the box.
        const int offset = pos.x() - header()->sectionViewportPosition(kTime);
        if (offset >= 0 && offset <= icon + 6)
            m_report.OnClickExpansionBox(indexOfTopLevelItem(item));
    }
    // The press is passed on in every case, so the base class still does its own handling after a
    // box has been toggled.
    FancyList::mousePressEvent(event);
}

DLogReport::DLogReport(LogWrapper& log, ModelessDialogTracker& tracker, QWidget* parent)
    : QDialog(parent), ModelessDialogHelper(tracker, this), m_log(log), m_title(QorLang[QStringLiteral("Log Report")])
{
    setModal(false);
    setWindowTitle(QorLang[QStringLiteral("Log File")]);
    // The icons must exist before FillList below, because AddRow hands them to the rows.
    for (Icon kind : { kNoDetails, kDetailsHidden, kDetailsShown })
        m_icons[kind] = MakeIcon(kind);

    QGroupBox* all = createAllEntriesGroup();
    QGroupBox* order = createOrderGroup();
    QVBoxLayout* buttons = createButtonColumn();
    createList();
    auto* top = new QHBoxLayout;
    top->addWidget(all);
    top->addWidget(order);
    top->addStretch(1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    resize(760, 480);

    // Needs the list from createList. The time column is fitted to its contents afterwards, so the
    // rows have to be there first.
    FillList(false);
    m_list->resizeColumnToContents(kTime);
    m_list->setColumnWidth(kDescription, 2000);
    UpdateTitle();
    // The selection is polled, not followed by a signal, so the count in the title can lag by up
    // to one timer interval. As a child of the dialog the timer is destroyed with it.
    m_titleTimer = new QTimer(this);
    connect(m_titleTimer, &QTimer::timeout, this,
            GuardedSlot(this, &DLogReport::UpdateTitle, "DLogReport: UpdateTitle"));
    m_titleTimer->start(kTitleTimerMs);
}

QGroupBox* DLogReport::createAllEntriesGroup()
{
    auto* all = new QGroupBox(QorLang[QStringLiteral("All entries")], this);
    auto* expand = new QPushButton(QStringLiteral("+"), all);
    auto* collapse = new QPushButton(QStringLiteral("-"), all);
    auto* allLayout = new QHBoxLayout(all);
    allLayout->addWidget(expand);
    allLayout->addWidget(collapse);
    QorDataExchange::SetControlId(*expand, IDC_EXPAND_ALL);
    QorDataExchange::SetControlId(*collapse, IDC_COLLAPSE_ALL);
    // Push buttons in a QDialog are auto-default, so without this the Enter key could trigger one
    // of them.
    for (QPushButton* button : { expand, collapse })
        button->setAutoDefault(false);

    // Both buttons rebuild the whole list, so the selection and any entries opened one by one are
    // lost.
    connect(expand, &QPushButton::clicked, this,
            [this] { CallHandler(lcQorEventLoop, "DLogReport: Expand", [this] { FillList(true); }); });
    connect(collapse, &QPushButton::clicked, this,
            [this] { CallHandler(lcQorEventLoop, "DLogReport: Collapse", [this] { FillList(false); }); });
    return all;
}

QGroupBox* DLogReport::createOrderGroup()
{
    auto* order = new QGroupBox(QorLang[QStringLiteral("Order")], this);
    m_ascending = new QRadioButton(QorLang[QStringLiteral("Ascending")], order);
    m_descendingButton = new QRadioButton(QorLang[QStringLiteral("Descending")], order);
    m_descendingButton->setChecked(true);
    auto* orderLayout = new QHBoxLayout(order);
    orderLayout->addWidget(m_ascending);
    orderLayout->addWidget(m_descendingButton);
    QorDataExchange::SetControlId(*m_ascending, IDC_ASCENDING);
    QorDataExchange::SetControlId(*m_descendingButton, IDC_DESCENDING);

    // clicked is not emitted by setChecked, so SetDescending can set both buttons without calling
    // itself again.
    connect(m_ascending, &QRadioButton::clicked, this,
            [this] { CallHandler(lcQorEventLoop, "DLogReport: Ascending", [this] { SetDescending(false); }); });
    connect(m_descendingButton, &QRadioButton::clicked, this,
            [this] { CallHandler(lcQorEventLoop, "DLogReport: Descending", [this] { SetDescending(true); }); });
    return order;
}

QVBoxLayout* DLogReport::createButtonColumn()
{
    m_copy = new QPushButton(QorLang[QStringLiteral("Copy to Clipboard")], this);
    m_export = new QPushButton(QorLang[QStringLiteral("Export Entire Log as Text File")], this);
    auto* search = new QPushButton(QorLang[QStringLiteral("Search")], this);
    auto* trim = new QPushButton(QorLang[QStringLiteral("Trim Log")], this);
    const std::pair<QPushButton*, int> ids[] = {
        { m_copy, IDC_COPY }, { m_export, IDC_EXPORT }, { search, IDC_SEARCH }, { trim, IDC_TRIM }
    };
    for (const auto& [button, id] : ids) {
        QorDataExchange::SetControlId(*button, id);
        button->setAutoDefault(false);
    }

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_copy);
    buttons->addWidget(m_export);
    auto* more = new QHBoxLayout;
    more->addWidget(search);
    more->addWidget(trim);
    buttons->addLayout(more);

    connect(m_copy, &QPushButton::clicked, this, GuardedSlot(this, &DLogReport::OnCopy, "DLogReport: OnCopy"));
    connect(m_export, &QPushButton::clicked, this, GuardedSlot(this, &DLogReport::OnExport, "DLogReport: OnExport"));
    connect(trim, &QPushButton::clicked, this, GuardedSlot(this, &DLogReport::OnTrimLog, "DLogReport: OnTrimLog"));
    connect(search, &QPushButton::clicked, this,
            [this] { CallHandler(lcQorEventLoop, "DLogReport: Search", [this] { OpenWildSearchDialog(this); }); });
    return buttons;
}

void DLogReport::createList()
{
    m_list = new LogReportListCtrl(*this, this);
    // Detail lines are top-level rows and not child items, so the tree's own expand marks have no
    // use; the icon in the time cell takes their place.
    m_list->setRootIsDecorated(false);
    m_list->setIconSize(QSize(16, 16));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setAllColumnsShowFocus(true);
    m_list->InsertColumn(kTime, QorLang[QStringLiteral("Time")]);
    m_list->InsertColumn(kDescription, QorLang[QStringLiteral("Description")]);
    QorDataExchange::SetControlId(*m_list, IDC_LIST);
}

DLogReport::~DLogReport()
{
    // A report that was never shown has not loaded its stored placement, and saving then would
    // replace it with the constructor's default size.
    if (m_placementRestored)
        PersistentWnd::SaveWndRect(PersistentWnd::WindowsSection(), kKey, *this, kPlacement);
}

void DLogReport::showEvent(QShowEvent* event)
{
    // Restored on the first show only, so hiding and showing the report again leaves it where the
    // user put it.
    if (!m_placementRestored)
        PersistentWnd::RestoreWndRect(PersistentWnd::WindowsSection(), kKey, *this, kPlacement);
    m_placementRestored = true;
    QDialog::showEvent(event);
}

void DLogReport::SetTitle(const QString& title)
{
    m_title = title;
    UpdateTitle();
}

void DLogReport::SetAllowCopyAndExport(int allow)
{
    m_copy->setEnabled(allow != 0);
    m_export->setEnabled(allow != 0);
}

// Sets the buttons too, so they stay right when the call does not come from them. The refill
// closes all details, whatever was open before.
void DLogReport::SetDescending(bool descending)
{
    m_descending = descending;
    m_descendingButton->setChecked(descending);
    m_ascending->setChecked(!descending);
    FillList(false);
}

// Null for an unknown row. The row is unsigned, so the one comparison also rejects a -1, which
// wraps to a huge value. The result points into m_records and must not be kept across FillList,
// which empties it.
const DLogReport::ListItemData* DLogReport::Record(DWORD row) const
{
    return row < m_records.size() ? &m_records[row] : nullptr;
}

int DLogReport::AddRow(int item, const ListItemData& record, const QString& time, const QString& description, int icon)
{
    // The number is the index the record is about to get: with five records the new row is 5, even
    // if it is inserted at item 2. The record must be stored before the colours and tooltip are
    // asked for, as both look it up by this number.
    const DWORD row = DWORD(m_records.size());
    m_records.push_back(record);
    item = m_list->InsertItem(item, time, row);
    m_list->SetItemText(item, kDescription, description);
    QTreeWidgetItem* widgetItem = m_list->topLevelItem(item);
    for (int column : { kTime, kDescription }) {
        const DrawSpecs specs = GetItemCustomDrawSpecs(row, column);
        widgetItem->setForeground(column, specs.text);
        widgetItem->setBackground(column, specs.background);
    }
    widgetItem->setToolTip(kTime, GetToolTip(row, kTime));
    SetIcon(item, icon);
    return item;
}

// Icons 0 to 2 pick a picture; anything else, such as the -1 used for headers and detail lines,
// clears it. An item outside the list is ignored.
void DLogReport::SetIcon(int item, int icon)
{
    if (QTreeWidgetItem* widgetItem = m_list->topLevelItem(item))
        widgetItem->setIcon(kTime, icon >= 0 && icon < 3 ? m_icons[icon] : QIcon());
}

void DLogReport::FillList(bool withDetails)
{
    m_list->setUpdatesEnabled(false);
    m_list->DeleteAllItems();
    // Goes together with emptying the list: row numbers restart at 0 and would otherwise point at
    // old records.
    m_records.clear();
    const int count = int(m_log.GetNumEntries());
    CTime previous;
    bool first = true;
    for (int k = 0; k < count; ++k) {
        // With five entries, descending order visits 4, 3, 2, 1, 0 and ascending 0 to 4.
        const int index = m_descending ? count - 1 - k : k;
        const LogEntry* entry = m_log.GetEntry(index);
        // A skipped entry does not touch previous or first, so a day whose entries are all below
        // the limit gets no header.
        if (entry->GetSignificance() < m_minimumSignificance)
            continue;
        const CTime& time = entry->TimeStamp();
        // A header is added when the day differs from that of the last entry shown. first covers
        // the opening entry, when previous holds no real time yet. The header's record carries the
        // index of the entry below it, with detail -1 and the header flag.
        if (first || !SameDay(time, previous))
            AddRow(m_list->GetItemCount(), { index, -1, true }, QString(),
                   QStringLiteral("       ") + time.Format(kDayFormat), -1);
        previous = time;
        first = false;
        // An entry without details keeps the dot even when everything is expanded, so its icon
        // never promises something to open.
        const int icon = !entry->CheckDetails() ? kNoDetails : withDetails ? kDetailsShown : kDetailsHidden;
        AddRow(m_list->GetItemCount(), { index, -1, false }, time.Format(QStringLiteral("%I:%M %p")), entry->Summary(),
               icon);
        if (withDetails)
            InsertDetailRows(m_list->GetItemCount(), index);
    }
    m_list->setUpdatesEnabled(true);
}

// The entry index must be valid, as the entry is used without a test. Line n goes to item + n, so
// details read top to bottom in both sort orders: three lines inserted at item 4 take 4, 5 and 6.
void DLogReport::InsertDetailRows(int item, int entry)
{
    CStringArray details;
    m_log.GetEntry(entry)->GetDetails(details);
    for (qint64 line = 0; line < details.GetSize(); ++line)
        AddRow(item + int(line), { entry, int(line), false }, QString(), details[line], -1);
}

void DLogReport::OnClickExpansionBox(int item)
{
    const ListItemData* record = Record(m_list->GetItemData(item));
    // Only an entry's own row can be toggled. This also stops an item of -1, which the search
    // passes when the entry has no row.
    if (!record || record->dayHeader || record->detail >= 0 || item < 0 || item >= m_list->GetItemCount())
        return;
    // Copied out because the steps below add or delete rows and need the entry, not the record.
    const int entry = record->entry;
    if (!m_log.GetEntry(entry) || !m_log.GetEntry(entry)->CheckDetails())
        return;
    // Whether an entry is open is not stored anywhere; it is read from the list, by checking if
    // the row below is a detail line of the same entry.
    const auto isDetailOfEntry = [this, entry](int at) {
        const ListItemData* below = Record(m_list->GetItemData(at));
        return at < m_list->GetItemCount() && below && !below->dayHeader && below->entry == entry && below->detail >= 0;
    };
    if (isDetailOfEntry(item + 1)) {
        // Deletes at the same position each time, since the following rows move up: three detail
        // lines mean three deletions at item + 1. Their records stay in m_records, so the numbers
        // of the other rows remain valid.
        while (item + 1 < m_list->GetItemCount() && isDetailOfEntry(item + 1))
            m_list->DeleteItem(item + 1);
        SetIcon(item, kDetailsHidden);
    } else {
        InsertDetailRows(item + 1, entry);
        SetIcon(item, kDetailsShown);
    }
}

bool DLogReport::OnWildSearchRequested(const QString& pattern)
{
    // With nothing selected the search starts at the top entry of the current order. A detail of
    // -1 stands for the entry's summary, 0 and up for its detail lines.
    int entry = m_descending ? int(m_log.GetNumEntries()) - 1 : 0;
    int detail = -1;
    CDWordArray selected;
    // Otherwise it goes on just past the last selected row, so repeating a search moves forward: a
    // selected summary (-1) continues at detail 0, detail 2 at detail 3.
    if (m_list->GetSelectedRows(selected) > 0) {
        if (const ListItemData* record = Record(selected[selected.GetSize() - 1])) {
            entry = record->entry;
            detail = record->detail + 1;
        }
    }
    // entry and detail go in as the starting place and are used below as the place of the match.
    if (!m_log.Search(pattern, entry, detail, m_descending)) {
        QorPrompts::Instance().MessageBox(QorLang[QStringLiteral("Text not found in log.")], QString(),
                                          Prompt::MB_OK | Prompt::MB_ICONINFORMATION);
        return false;
    }
    // Turns a log position into a list position. Headers must be skipped: they carry an entry
    // index and detail -1 too, and stand above that entry, so they would match first.
    const auto findRow = [this](int wantedEntry, int wantedDetail) -> int {
        for (int item = 0; item < m_list->GetItemCount(); ++item) {
            const ListItemData* record = Record(m_list->GetItemData(item));
            if (record && !record->dayHeader && record->entry == wantedEntry && record->detail == wantedDetail)
                return item;
        }
        return -1;
    };
    int item = findRow(entry, detail);
    if (item < 0 && detail >= 0) {
        // The details of that entry are hidden: show them first.
        OnClickExpansionBox(findRow(entry, -1));
        item = findRow(entry, detail);
    }
    // An entry that FillList left out for its significance has no row, so a match there ends here.
    if (item < 0)
        return false;
    // Selecting and scrolling take the row number, not the position in the list.
    const DWORD row = m_list->GetItemData(item);
    m_list->SetSingleSelection(row);
    m_list->EnsureRowVisible(row);
    return true;
}

void DLogReport::OnTrimLog()
{
    if (!QorPrompts::Instance().AskYesNo(QorLang[QStringLiteral("Trim log file.  Are you sure?")]))
        return;
    UserQuestion question;
    question.kind = UserQuestion::Integer;
    question.prompt = QorLang[QStringLiteral("Number of entries to keep")];
    question.initialAnswer = QStringLiteral("10");
    QString answer;
    if (!QorUserPrompter::Instance().Ask(question, answer))
        return;
    bool ok = false;
    const int keep = answer.trimmed().toInt(&ok);
    // Text that is not a whole number, or a negative one, leaves the log as it is; 0 is accepted
    // and asks to keep none.
    if (ok && keep >= 0)
        m_log.ClearAllButMostRecent(unsigned(keep));
}

// Works from the log and not from the list, so the selection and closed details play no part. The
// file is opened in the desktop's default program only if writing succeeded.
void DLogReport::OnExport()
{
    QString path;
    if (!ChooseTextFileToSave(QorLang[QStringLiteral("Export Entire Log as Text File")], QStringLiteral("LogFile.txt"),
                              path))
        return;
    if (m_log.WriteToTextFile(path))
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void DLogReport::OnCopy()
{
    CDWordArray rows;
    m_list->GetSelectedRows(rows);
    QString text;
    // One line per selected row, with a tab between time and description. Headers and detail lines
    // have no time text, so their lines begin with the tab.
    for (DWORD row : rows.values()) {
        const int item = m_list->GetItemFromRow(row);
        text += m_list->GetItemText(item, kTime) + QLatin1Char('\t') + m_list->GetItemText(item, kDescription)
                + QLatin1Char('\n');
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

void DLogReport::UpdateTitle()
{
    CDWordArray rows;
    m_list->GetSelectedRows(rows);
    int count = 0;
    // Headers are left out, but detail lines count: a header, an entry and two of its details give
    // "(3 selected)".
    for (DWORD row : rows.values())
        if (const ListItemData* record = Record(row); record && !record->dayHeader)
            ++count;
    const QString title = count ? QorFormat(QStringLiteral("%s (%d selected)"), m_title, count) : m_title;
    // This runs on every timer tick, so the window is touched only when the text has changed.
    if (windowTitle() != title)
        setWindowTitle(title);
}

DLogReport::DrawSpecs DLogReport::GetItemCustomDrawSpecs(DWORD row, int column) const
{
    DrawSpecs specs;
    const ListItemData* record = Record(row);
    if (!record)
        return specs;
    // Tested before the column, so the grey band covers the whole header row.
    if (record->dayHeader) {
        specs.background = QColor(225, 225, 225);
        return specs;
    }
    const LogEntry* entry = m_log.GetEntry(record->entry);
    if (column != kTime || !entry)
        return specs;
    const int significance = entry->GetSignificance();
    // The order matters: anything above 224 gets the red background and skips the named levels.
    // HIGH and MEDIUM must match exactly, while LOW also takes in everything below it; a value
    // between the levels keeps the default colours.
    if (significance > 224)
        specs.background = QColor(200, 0, 0);
    else if (significance == LogEntry::HIGH)
        specs.text = QColor(200, 0, 0);
    else if (significance == LogEntry::MEDIUM)
        specs.text = QColor(0, 0, 220);
    else if (significance <= LogEntry::LOW)
        specs.text = QColor(190, 190, 190);
    return specs;
}

// Gives the full date with seconds, which the time cell shortens to hours and minutes. On a header
// it is the time of the first entry listed under it.
QString DLogReport::GetToolTip(DWORD row, int column) const
{
    const ListItemData* record = Record(row);
    const LogEntry* entry = record ? m_log.GetEntry(record->entry) : nullptr;
    if (!entry || column != kTime)
        return QString();
    return entry->TimeStamp().Format(kDayFormat);
}

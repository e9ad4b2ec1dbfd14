/*
 * Builds the system-information window from three groups of labels and bars and keeps their values
 * current. Each value control is registered by id in m_controls when it is created, and a timer
 * tick reads a snapshot and writes it through SetText() and SetPosition() to those ids. Expanding
 * or collapsing shows or hides the two lower groups and stores the choice in the profile.
 * PopSystemInfoDialog() creates the window through one shared tracker, sets the dialog font and
 * then shows it.
 */
#include "qorcore/ui/DSystemInfo.h"

#include "platform/HandlerCall.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/ui/DialogKit.h"
#include "qorcore/ui/DlgFontCode.h"
#include "qorcore/ui/PersistentWnd.h"
#include "qorcore/ui/QorDataExchange.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kPlacementKey = QStringLiteral("DSystemInfo");
const QString kStateSection = QStringLiteral("settings");
const QString kStateKey = QStringLiteral("DSystemInfo_Expanded");
// Only the position is kept, not the size, because the layout fixes the size from its contents.
constexpr unsigned kInfoPlacement = PersistentWnd::Position | PersistentWnd::CheckMonitors;

QString Translated(const char* english)
{
    return QorLang[QString::fromLatin1(english)];
}

// The text is translated when the label is made, and the owner widget deletes the label.
QLabel* Caption(QWidget* owner, const char* english)
{
    return new QLabel(Translated(english), owner);
}

} // namespace

DSystemInfo::DSystemInfo(ModelessDialogTracker& tracker, QWidget* parent)
    : QDialog(parent), ModelessDialogHelper(tracker, this)
{
    setModal(false);
    setWindowTitle(Translated("System Info"));
    // The bold font must exist before the groups are built, because createValue() gives it to each
    // value label.
    m_boldFont = font();
    m_boldFont.setWeight(QFont::Bold);

    QGroupBox* application = createApplicationGroup();
    QGroupBox* resources = createResourcesGroup();
    QGroupBox* machine = createMachineGroup();
    m_lowerGroups[0] = resources;
    m_lowerGroups[1] = machine;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(application);
    layout->addWidget(resources);
    layout->addWidget(machine);
    // The window always takes the layout's preferred size, so the user cannot resize it and it
    // shrinks when the lower groups are hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Both heights are measured once: the whole window, and the window ending below the application's group.
    m_expandedHeight = sizeHint().height();
    // Hidden widgets drop out of the layout's size hint, so the second measurement must come after
    // both groups are hidden.
    resources->hide();
    machine->hide();
    m_collapsedHeight = sizeHint().height();

    // Without a profile or a stored entry the window starts expanded. A stored 0 means collapsed
    // and any other number means expanded.
    int expanded = 1;
    if (auto profile = dialogkit::Profile(kStateSection))
        expanded = profile->value(kStateKey, 1).toInt();
    m_state = expanded ? Expanded : Collapsed;
    ApplyState();
    connect(m_expand, &QPushButton::clicked, this,
            GuardedSlot(this, &DSystemInfo::ToggleExpanded, "DSystemInfo: ToggleExpanded"));

    // Filling the values now spares the window from appearing empty until the first tick, 200 ms
    // later.
    Refresh();
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("timer%1").arg(kTimerId));
    // Refresh is overloaded; the empty qOverload picks the version without arguments, which reads
    // the system itself.
    connect(m_timer, &QTimer::timeout, this,
            GuardedSlot(this, qOverload<>(&DSystemInfo::Refresh), "DSystemInfo: Refresh"));
    m_timer->start(kRefreshMs);
}

// Makes a bold label whose text can be selected for copying, and registers it so that SetText()
// can find it by id.
QLabel* DSystemInfo::createValue(QWidget* owner, int id)
{
    auto* label = new QLabel(owner);
    label->setFont(m_boldFont);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QorDataExchange::SetControlId(*label, id);
    m_controls[id] = label;
    return label;
}

QProgressBar* DSystemInfo::createBar(QWidget* owner, int id)
{
    auto* progress = new QProgressBar(owner);
    // The bar takes whole percentages. Its own text is off because a label beside it shows the
    // number.
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->setTextVisible(false);
    QorDataExchange::SetControlId(*progress, id);
    m_controls[id] = progress;
    return progress;
}

QGroupBox* DSystemInfo::createApplicationGroup()
{
    // Its caption is the application's own name.
    auto* application = new QGroupBox(QCoreApplication::applicationName(), this);
    QorDataExchange::SetControlId(*application, IDC_APPLICATION);
    auto* appGrid = new QGridLayout(application);
    appGrid->addWidget(Caption(application, "App Memory Usage"), 0, 0);
    // The bar spans columns 1 and 2, which leaves column 3 for its percentage.
    appGrid->addWidget(createBar(application, IDC_APP_MEMORY_BAR), 0, 1, 1, 2);
    appGrid->addWidget(createValue(application, IDC_APP_MEMORY_PERCENT), 0, 3);
    appGrid->addWidget(Caption(application, "Used"), 1, 0);
    appGrid->addWidget(createValue(application, IDC_APP_USED), 1, 1);
    appGrid->addWidget(Caption(application, "(working set)"), 1, 2);
    appGrid->addWidget(Caption(application, "Total"), 2, 0);
    appGrid->addWidget(createValue(application, IDC_APP_TOTAL), 2, 1);
    appGrid->addWidget(Caption(application, "# Handles"), 3, 0);
    appGrid->addWidget(createValue(application, IDC_APP_HANDLES), 3, 1);
    m_expand = new QPushButton(QStringLiteral("<<"), application);
    // Push buttons in a dialog are auto-default, so without this the Enter key could toggle the
    // window.
    m_expand->setAutoDefault(false);
    QorDataExchange::SetControlId(*m_expand, IDC_EXPAND);
    appGrid->addWidget(m_expand, 3, 3);
    return application;
}

QGroupBox* DSystemInfo::createResourcesGroup()
{
    auto* resources = new QGroupBox(Translated("System Resources"), this);
    QorDataExchange::SetControlId(*resources, IDC_SYSTEM_RESOURCES);
    auto* resourceGrid = new QGridLayout(resources);
    resourceGrid->addWidget(Caption(resources, "Physical Memory Usage"), 0, 0);
    resourceGrid->addWidget(createBar(resources, IDC_PHYSICAL_BAR), 0, 1, 1, 2);
    resourceGrid->addWidget(createValue(resources, IDC_PHYSICAL_PERCENT), 0, 3);
    const std::pair<const char*, int> memory[] = { { "Used", IDC_PHYSICAL_USED },
                                                   { "Avail", IDC_PHYSICAL_AVAIL },
                                                   { "Total", IDC_PHYSICAL_TOTAL } };
    const std::pair<const char*, int> counts[] = { { "# Processes", IDC_PROCESSES },
                                                   { "# Threads", IDC_THREADS },
                                                   { "# Handles", IDC_HANDLES } };
    // Each pass fills one grid row from both tables, memory on the left and counts on the right.
    // Row 0 holds the bar, hence row + 1: pass 1 puts "Avail" and "# Threads" in grid row 2. Both
    // tables need as many entries as the loop has passes.
    for (int row = 0; row < 3; ++row) {
        resourceGrid->addWidget(Caption(resources, memory[row].first), row + 1, 0);
        resourceGrid->addWidget(createValue(resources, memory[row].second), row + 1, 1);
        resourceGrid->addWidget(Caption(resources, counts[row].first), row + 1, 2);
        resourceGrid->addWidget(createValue(resources, counts[row].second), row + 1, 3);
    }
    return resources;
}

QGroupBox* DSystemInfo::createMachineGroup()
{
    auto* machine = new QGroupBox(Translated("Machine Configuration"), this);
    QorDataExchange::SetControlId(*machine, IDC_MACHINE);
    auto* machineGrid = new QGridLayout(machine);
    const std::pair<const char*, int> configuration[] = { { "Operating System", IDC_OPERATING_SYSTEM },
                                                          { "OS Version", IDC_OS_VERSION },
                                                          { "Processor", IDC_PROCESSOR } };
    for (int row = 0; row < 3; ++row) {
        machineGrid->addWidget(Caption(machine, configuration[row].first), row, 0);
        machineGrid->addWidget(createValue(machine, configuration[row].second), row, 1);
    }
    // The value column takes the spare width, which leaves the captions at their natural size.
    machineGrid->setColumnStretch(1, 1);
    return machine;
}

DSystemInfo::~DSystemInfo()
{
    // A window that was never shown has no position worth keeping, and saving it would overwrite
    // the stored one.
    if (m_placementRestored)
        PersistentWnd::SaveWndRect(PersistentWnd::WindowsSection(), kPlacementKey, *this, kInfoPlacement);
}

void DSystemInfo::showEvent(QShowEvent* event)
{
    // The stored place is applied on the first show only, so a window the user has moved stays put
    // if it is hidden and shown again.
    if (!m_placementRestored)
        PersistentWnd::RestoreWndRect(PersistentWnd::WindowsSection(), kPlacementKey, *this, kInfoPlacement);
    m_placementRestored = true;
    QDialog::showEvent(event);
}

void DSystemInfo::changeEvent(QEvent* event)
{
    // The language's dialog font arrives after construction; the values follow it, in bold.
    if (event->type() == QEvent::FontChange) {
        m_boldFont = font();
        m_boldFont.setWeight(QFont::Bold);
        // The labels carry a font of their own and so need the new one set explicitly. The bars
        // share the map but show no text, so the cast skips them.
        for (const auto& [id, control] : m_controls)
            if (qobject_cast<QLabel*>(control))
                control->setFont(m_boldFont);
    }
    QDialog::changeEvent(event);
}

// Returns null for an id that was not registered; the group boxes and the expand button are not in
// the map.
QWidget* DSystemInfo::Control(int id) const
{
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

void DSystemInfo::ToggleExpanded()
{
    m_state = m_state == Expanded ? Collapsed : Expanded;
    // The profile holds 1 or 0, not the State values 1 and 2, matching what the constructor reads.
    // Without a profile the toggle still works but is not remembered.
    if (auto profile = dialogkit::Profile(kStateSection))
        profile->setValue(kStateKey, m_state == Expanded ? 1 : 0);
    ApplyState();
}

void DSystemInfo::ApplyState()
{
    const bool expanded = m_state == Expanded;
    for (QGroupBox* group : m_lowerGroups)
        group->setVisible(expanded);
    m_expand->setText(expanded ? QStringLiteral("<<") : QStringLiteral(">>"));
    // Has to follow the visibility change, so that the new size is computed from the groups now
    // shown.
    adjustSize();
}

void DSystemInfo::SetText(int id, const QString& text)
{
    // The cast is unchecked: the id must belong to a label made by createValue(), which holds for
    // the ids Refresh() passes.
    auto* label = static_cast<QLabel*>(Control(id));
    // The comparison ignores case, so a text that differs only in letter case is not written
    // again.
    if (label->text().compare(text, Qt::CaseInsensitive) != 0)
        label->setText(text);
}

void DSystemInfo::SetPosition(int id, int position)
{
    // The same rule applies here: the id must be one that createBar() registered.
    auto* progress = static_cast<QProgressBar*>(Control(id));
    if (progress->value() != position)
        progress->setValue(position);
}

void DSystemInfo::Refresh()
{
    SystemSnapshot snapshot;
    if (ReadSystemSnapshot(snapshot))
        Refresh(snapshot);
}

// Writes every value from one snapshot, so the figures on screen belong to the same reading. A
// value added here also needs its control created in one of the groups.
void DSystemInfo::Refresh(const SystemSnapshot& s)
{
    SetPosition(IDC_APP_MEMORY_BAR, s.appMemoryPercent);
    // The doubled percent sign prints one, so 42 becomes "42%".
    SetText(IDC_APP_MEMORY_PERCENT, QorFormat(QStringLiteral("%d%%"), s.appMemoryPercent));
    SetText(IDC_APP_USED, formatNumBytes(s.workingSet));
    // The application's total is the machine's physical memory, the same figure the resources
    // group shows.
    SetText(IDC_APP_TOTAL, formatNumBytes(s.physicalTotal));
    SetText(IDC_APP_HANDLES, QorFormat(QStringLiteral("%d"), s.appHandles));
    SetPosition(IDC_PHYSICAL_BAR, s.memoryLoad);
    SetText(IDC_PHYSICAL_PERCENT, QorFormat(QStringLiteral("%d%%"), s.memoryLoad));
    SetText(IDC_PHYSICAL_USED, formatNumBytes(s.physicalUsed));
    SetText(IDC_PHYSICAL_AVAIL, formatNumBytes(s.physicalAvailable));
    SetText(IDC_PHYSICAL_TOTAL, formatNumBytes(s.physicalTotal));
    SetText(IDC_PROCESSES, QorFormat(QStringLiteral("%d"), s.processes));
    SetText(IDC_THREADS, QorFormat(QStringLiteral("%d"), s.threads));
    SetText(IDC_HANDLES, QorFormat(QStringLiteral("%d"), s.handles));
    SetText(IDC_OPERATING_SYSTEM, s.operatingSystem);
    SetText(IDC_OS_VERSION, s.osVersion);
    SetText(IDC_PROCESSOR, s.processor);
}

ModelessDialogTracker& SystemInfoTracker()
{
    // Created on first use and kept until the program ends, so it outlives the windows that hold a
    // reference to it.
    static ModelessDialogTracker tracker;
    return tracker;
}

void PopSystemInfoDialog()
{
    ModelessDialogTracker& tracker = SystemInfoTracker();
    // A window that is already open ends the call here, so no second one is created.
    if (tracker.IsAlreadyPopped(true))
        return;
    auto* dialog = new DSystemInfo(tracker);
    // Setting the font before show() lets changeEvent() restyle the values, and the layout settle,
    // before the window appears.
    DlgFontCode::PreModelessWithFont(*dialog, DSystemInfo::IDD, QorLang.dlgFontSize, QorLang.dlgFontName);
    dialog->show();
}

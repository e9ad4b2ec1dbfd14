#pragma once
// The "System Info" window: the machine's and this application's memory use and the machine configuration,
// refreshed five times a second. A modeless window, at most one at a time; it can be collapsed to the application's
// group alone, and it remembers that state and its place on the screen in the profile.
#include "qorcore/foundation/SystemInfo.h"
#include "qorcore/ui/ModelessDialogTracker.h"

#include <QDialog>
#include <QFont>
#include <map>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class DSystemInfo : public QDialog, public ModelessDialogHelper
{
    Q_OBJECT
public:
    enum : int {
        IDD = 21041,
        IDC_APPLICATION = 8175,
        IDC_APP_MEMORY_BAR = 8179,
        IDC_APP_MEMORY_PERCENT = 8182,
        IDC_APP_USED = 8180,
        IDC_APP_TOTAL = 8181,
        IDC_APP_HANDLES = 8176,
        IDC_EXPAND = 8183,
        IDC_SYSTEM_RESOURCES = 8165,
        IDC_PHYSICAL_BAR = 8164,
        IDC_PHYSICAL_PERCENT = 8168,
        IDC_PHYSICAL_USED = 8166,
        IDC_PHYSICAL_AVAIL = 8178,
        IDC_PHYSICAL_TOTAL = 8167,
        IDC_PROCESSES = 8169,
        IDC_THREADS = 8170,
        IDC_HANDLES = 8171,
        IDC_MACHINE = 8177,
        IDC_OPERATING_SYSTEM = 8172,
        IDC_OS_VERSION = 8173,
        IDC_PROCESSOR = 8174,
    };
    enum State { Expanded = 1, Collapsed = 2 };
    static constexpr int kTimerId = 101;
    static constexpr int kRefreshMs = 200;

    explicit DSystemInfo(ModelessDialogTracker& tracker, QWidget* parent = nullptr);
    ~DSystemInfo() override;

    static QString formatNumBytes(std::uint64_t bytes) { return FormatNumBytes(bytes); }

    // Shows the snapshot; a control is written only when its content changes, so nothing flickers.
    void Refresh(const SystemSnapshot& snapshot);
    // Reads the system and shows it; a tick whose reading fails changes nothing.
    void Refresh();
    void ToggleExpanded();
    State GetState() const { return m_state; }
    // The value control of that identifier (a label or a progress bar), for the window's users and tests.
    QWidget* Control(int id) const;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The three groups, top to bottom, and the two kinds of value they show.
    QGroupBox* createApplicationGroup();
    QGroupBox* createResourcesGroup();
    QGroupBox* createMachineGroup();
    QLabel* createValue(QWidget* owner, int id);
    QProgressBar* createBar(QWidget* owner, int id);
    void ApplyState();
    void SetText(int id, const QString& text);
    void SetPosition(int id, int position);

    QTimer* m_timer = nullptr;
    int m_expandedHeight = 0;
    int m_collapsedHeight = 0;
    State m_state = Expanded;
    QFont m_boldFont;
    std::map<int, QWidget*> m_controls;
    QGroupBox* m_lowerGroups[2] = { nullptr, nullptr };
    QPushButton* m_expand = nullptr;
    bool m_placementRestored = false;
};

// Opens the system-information window unless it is already open.
void PopSystemInfoDialog();
// The tracker of that window (for closing it and for tests).
ModelessDialogTracker& SystemInfoTracker();

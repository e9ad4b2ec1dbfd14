/*
 * Tests the system information window with a fixed snapshot, whose formatted texts can be compared
 * exactly, and with live data, where only the form of a text is predictable. The windows are
 * created on the heap and held by the shared SystemInfoTracker(), so a test must close its window
 * there or the next one would find it still open. Collapsing writes to the settings profile, which
 * a later window reads as it opens.
 */
#include "qorcore/ui/DSystemInfo.h"

#include "DialogTestSupport.h"
#include "WindowShot.h"
#include "qorcore/ui/DialogKit.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

SystemSnapshot FixedSnapshot()
{
    SystemSnapshot s;
    s.memoryLoad = 43;
    s.physicalTotal = 16ULL << 30;
    s.physicalAvailable = 9ULL << 30;
    s.physicalUsed = 7ULL << 30;
    s.processes = 312;
    s.threads = 1204;
    s.handles = 8832;
    s.workingSet = 180ULL << 20;
    s.appHandles = 57;
    s.appMemoryPercent = 1;
    s.operatingSystem = QStringLiteral("Debian GNU/Linux 12 (bookworm), 64-bit");
    s.osVersion = QStringLiteral("6.1 (build 0) #1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1");
    s.processor = QStringLiteral("x64 (AMD or Intel), 8 processors");
    return s;
}

// The cast is not checked at run time, so the id must belong to a label; the progress bar needs
// its own cast.
QString Text(DSystemInfo& dialog, int id)
{
    return static_cast<QLabel*>(dialog.Control(id))->text();
}

using SystemInfoDialog = DialogTest;

TEST_F(SystemInfoDialog, ShowsTheSnapshot)
{
    auto* dialog = new DSystemInfo(SystemInfoTracker());
    dialog->Refresh(FixedSnapshot());
    EXPECT_EQ("System Info", dialog->windowTitle());
    EXPECT_EQ("43%", Text(*dialog, DSystemInfo::IDC_PHYSICAL_PERCENT));
    EXPECT_EQ(43, static_cast<QProgressBar*>(dialog->Control(DSystemInfo::IDC_PHYSICAL_BAR))->value());
    EXPECT_EQ("7.0 GB", Text(*dialog, DSystemInfo::IDC_PHYSICAL_USED));
    // The snapshot has no separate total for the application; this field repeats the physical
    // total.
    EXPECT_EQ("16.0 GB", Text(*dialog, DSystemInfo::IDC_APP_TOTAL));
    EXPECT_EQ("180 MB", Text(*dialog, DSystemInfo::IDC_APP_USED));
    EXPECT_EQ("1204", Text(*dialog, DSystemInfo::IDC_THREADS));
    EXPECT_EQ("57", Text(*dialog, DSystemInfo::IDC_APP_HANDLES));
    EXPECT_EQ("x64 (AMD or Intel), 8 processors", Text(*dialog, DSystemInfo::IDC_PROCESSOR));
    EXPECT_TRUE(static_cast<QLabel*>(dialog->Control(DSystemInfo::IDC_THREADS))->font().bold());
    // A text that differs only in case is left alone.
    SystemSnapshot other = FixedSnapshot();
    other.processor = other.processor.toUpper();
    dialog->Refresh(other);
    EXPECT_EQ("x64 (AMD or Intel), 8 processors", Text(*dialog, DSystemInfo::IDC_PROCESSOR));
    SystemInfoTracker().CloseDialog();
}

TEST_F(SystemInfoDialog, CollapsedStateIsRememberedAndOnlyOneWindowOpens)
{
    PopSystemInfoDialog();
    auto* first = static_cast<DSystemInfo*>(SystemInfoTracker().GetDlg());
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(DSystemInfo::Expanded, first->GetState());
    // Kept for a relative comparison, because the height in pixels depends on font and style.
    const int expandedHeight = first->sizeHint().height();
    PopSystemInfoDialog();
    EXPECT_EQ(first, SystemInfoTracker().GetDlg());

    // Without a name, findChild returns the first push button it finds, so this relies on that
    // being the expand and collapse button.
    auto* button = first->findChild<QPushButton*>();
    ASSERT_NE(nullptr, button);
    button->click();
    EXPECT_EQ(DSystemInfo::Collapsed, first->GetState());
    EXPECT_EQ(">>", button->text());
    EXPECT_LT(first->sizeHint().height(), expandedHeight);
    // Stored as 0 by the click itself, while the window is still open.
    EXPECT_EQ(0, dialogkit::Profile("settings")->value("DSystemInfo_Expanded").toInt());
    SystemInfoTracker().CloseDialog();

    PopSystemInfoDialog();
    auto* second = static_cast<DSystemInfo*>(SystemInfoTracker().GetDlg());
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(DSystemInfo::Collapsed, second->GetState());
    SystemInfoTracker().CloseDialog();
}

TEST_F(SystemInfoDialog, RefreshesFromTheSystem)
{
    auto* dialog = new DSystemInfo(SystemInfoTracker());
    // Filled at once from the kernel's tables, without waiting for a tick.
    EXPECT_FALSE(Text(*dialog, DSystemInfo::IDC_PHYSICAL_TOTAL).isEmpty());
    // The live text depends on the machine; this ending fits both 32-bit and 64-bit systems.
    EXPECT_TRUE(Text(*dialog, DSystemInfo::IDC_OPERATING_SYSTEM).endsWith("-bit"));
    SystemInfoTracker().CloseDialog();
}

using SystemInfoScreenshot = DialogTest;

TEST_F(SystemInfoScreenshot, Expanded)
{
    auto* dialog = new DSystemInfo(SystemInfoTracker());
    // Replaces the live figures, so the picture does not vary with the load of the machine.
    dialog->Refresh(FixedSnapshot());
    const QImage picture = windowshot::Take(*dialog, QStringLiteral("system-info"));
    EXPECT_TRUE(windowshot::LooksLikeWindow(picture, *dialog));
    SystemInfoTracker().CloseDialog();
}

}

// Pictures of the toolkit's windows as a user sees them (run under Xvfb by scripts/test; offscreen otherwise).
#include "WindowShot.h"
#include "qorcore/ui/FancyList.h"

#include <gtest/gtest.h>

TEST(UiScreenshot, ReportList)
{
    FancyList list;
    list.resize(360, 180);
    list.InsertColumn(0, QStringLiteral("Pose"), 80);
    list.InsertColumn(1, QStringLiteral("Error (mm)"), 120);
    for (DWORD row = 0; row < 5; ++row) {
        const int item = list.InsertItem(int(row), QString::number(row + 1), row);
        list.SetItemText(item, 1, QString::number(0.01 * (row + 1), 'f', 3));
    }
    list.SetSingleSelection(2);
    const QImage picture = windowshot::Take(list, QStringLiteral("report-list"));
    EXPECT_TRUE(windowshot::LooksLikeWindow(picture, list));
}

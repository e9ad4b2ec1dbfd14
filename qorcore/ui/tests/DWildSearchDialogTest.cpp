/*
 * Tests the small box in which a user types a wildcard pattern for a target object. The target
 * opens at most one box, gets each pattern through OnWildSearchRequested and takes an open box
 * down with it when destroyed. RecordingTarget only stores the patterns, while the log viewer test
 * follows one through to the row it selects.
 */
#include "qorcore/ui/DWildSearchDialog.h"

#include "WindowShot.h"
#include "qorcore/ui/DLogReport.h"
#include "qorcore/ui/DlgFontCode.h"
#include "qorcore/ui/LogWrapper.h"
#include "qorcore/ui/WildSearchWrapper.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class RecordingTarget : public WildSearchWrapper
{
public:
    bool OnWildSearchRequested(const QString& pattern) override
    {
        patterns.append(pattern);
        return true;
    }
    // Kept in order of arrival, so a lost, doubled or swapped request shows up in the comparison.
    QStringList patterns;
};

class WildSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_profile.isValid());
        // Sends the settings to a temporary folder, away from the user's own. It affects only
        // QSettings objects made afterwards, so it has to come before any box opens.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_profile.path());
    }
    static QPushButton* Button(QDialog* box, const char* name) { return box->findChild<QPushButton*>(name); }
    // Types key by key as a user would. Without the clear, the second pattern would be added to
    // the first and give "*.txta?c".
    static void Enter(QDialog* box, const QString& pattern)
    {
        auto* edit = box->findChild<QLineEdit*>("pattern");
        edit->clear();
        QTest::keyClicks(edit, pattern);
    }
    QTemporaryDir m_profile;
};

TEST_F(WildSearchTest, OneBoxPerTargetHandsEachPatternOverUntilDone)
{
    RecordingTarget target;
    target.OpenWildSearchDialog();
    QPointer<QDialog> box = target.GetWildSearchDialog();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(DWildSearchDialog::IDD, int(DlgFontCode::TemplateId(*box)));
    target.OpenWildSearchDialog();
    EXPECT_EQ(box, target.GetWildSearchDialog()) << "a second request brings the open box forward";

    Enter(box, "*.txt");
    Button(box, "findNext")->click();
    Enter(box, "a?c");
    // Return must submit the pattern just as the button does, and the box stays open after both.
    QTest::keyClick(box->findChild<QLineEdit*>("pattern"), Qt::Key_Return);
    EXPECT_EQ((QStringList{"*.txt", "a?c"}), target.patterns);

    Button(box, "done")->click();
    // The box is deleted through the event queue, so events must run before the pointer turns
    // null.
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.isNull(); }));
    EXPECT_EQ(nullptr, target.GetWildSearchDialog());

    // Escape closes it too.
    target.OpenWildSearchDialog();
    box = target.GetWildSearchDialog();
    ASSERT_TRUE(box);
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.isNull(); }));

    // The target may go while its box is open.
    QPointer<QDialog> again;
    {
        RecordingTarget shortLived;
        shortLived.OpenWildSearchDialog();
        again = shortLived.GetWildSearchDialog();
        ASSERT_TRUE(again);
    }
    // No waiting here: the box must be gone by the time the target's destructor has returned.
    EXPECT_TRUE(again.isNull());
}

TEST_F(WildSearchTest, LogViewerSearchesThroughTheBox)
{
    LogWrapper log;
    log.AddEntry(QStringLiteral("first entry"), LogEntry::LOW);
    log.AddEntry(QStringLiteral("second entry"), LogEntry::LOW);
    log.ViewLog(QStringLiteral("Session"));
    auto* report = static_cast<DLogReport*>(log.Viewer().GetDlg());
    ASSERT_NE(nullptr, report);
    // The button is found by its caption. Clicking it opens a box whose target is the report
    // itself, which is why the box is then asked of the report.
    for (QPushButton* button : report->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Search"))
            button->click();
    QDialog* box = report->GetWildSearchDialog();
    ASSERT_NE(nullptr, box);
    // Upper case against the stored "second entry" shows that matching ignores case; the star
    // covers the rest.
    Enter(box, "SECOND*");
    Button(box, "findNext")->click();
    CDWordArray selected;
    ASSERT_EQ(1, report->List()->GetSelectedRows(selected));
    // The selected row is mapped back to its record. Entries count from 0, so 1 is the second one
    // added.
    EXPECT_EQ(1, report->Record(selected[0])->entry);
}

TEST(DWildSearchDialogScreenshot, Box)
{
    RecordingTarget target;
    ModelessDialogTracker tracker;
    auto* box = new DWildSearchDialog(tracker, target);
    // Filled in beforehand so that the picture shows a pattern in the field.
    box->SetPattern(QStringLiteral("*calib?"));
    const QImage picture = windowshot::Take(*box, QStringLiteral("wild-search"));
    EXPECT_TRUE(windowshot::LooksLikeWindow(picture, *box));
}

}  // namespace

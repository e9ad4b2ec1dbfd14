/*
 * Drives the log viewer on a real log: the fixture adds three entries and opens the viewer, and
 * the tests call its handlers and read the list back. A list row carries item data that Record()
 * turns into an entry index, a detail index (-1 for the entry's own line) and a day header flag.
 * Row numbers shift when details open or the log changes, so tests look rows up by entry and
 * detail. Where a handler asks the user something, scripted prompters are installed first and the
 * previous ones put back afterwards.
 */
#include "qorcore/ui/DLogReport.h"

#include "platform/Prompts.h"
#include "qorcore/foundation/QorUserPrompter.h"
#include "qorcore/ui/LogWrapper.h"

#include <QSettings>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A log over two days: "a" and "b" (with details) on the first, "c" on the second.
class DLogReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_profile.isValid());
        // From here on, user settings in ini format are kept in the temporary folder, so the
        // viewer opened below neither reads nor changes the real profile. This has to precede
        // ViewLog.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_profile.path());
        CStringArray details;
        details.Add(QStringLiteral("first detail"));
        details.Add(QStringLiteral("second detail"));
        m_log.AddEntry(QStringLiteral("a"), LogEntry::LOW);
        m_log.AddEntry(QStringLiteral("b"), details, LogEntry::HIGH);
        m_log.AddEntry(QStringLiteral("c"), LogEntry::FILE_OPERATION);
        // The entries get fixed times before the viewer opens, so that its first fill already
        // groups them by these days.
        m_log.GetEntry(0)->SetTimeStamp(CTime(2024, 3, 1, 9, 0, 0));
        m_log.GetEntry(1)->SetTimeStamp(CTime(2024, 3, 1, 17, 30, 0));
        m_log.GetEntry(2)->SetTimeStamp(CTime(2024, 3, 2, 8, 15, 0));
        m_log.ViewLog(QStringLiteral("Session"));
        m_report = static_cast<DLogReport*>(m_log.Viewer().GetDlg());
        // A fatal failure in SetUp keeps the test body from running, so the tests can use m_report
        // without checking it.
        ASSERT_NE(m_report, nullptr);
    }

    // Each row as (entry, detail, day header) and its description.
    std::vector<std::tuple<int, int, bool, QString>> Rows() const
    {
        std::vector<std::tuple<int, int, bool, QString>> rows;
        for (int item = 0; item < m_report->List()->GetItemCount(); ++item) {
            const auto* record = m_report->Record(m_report->List()->GetItemData(item));
            rows.emplace_back(record->entry, record->detail, record->dayHeader,
                              m_report->List()->GetItemText(item, 1).trimmed());
        }
        return rows;
    }
    // Gives the list row of an entry (detail -1) or of one of its details, or -1 when it is not
    // listed, which is how the tests see that details are closed. Headers are skipped because they
    // carry an entry index and detail -1 too: { 2, -1 } occurs both as a header and as entry c.
    int ItemOf(int entry, int detail) const
    {
        for (int item = 0; item < m_report->List()->GetItemCount(); ++item) {
            const auto* record = m_report->Record(m_report->List()->GetItemData(item));
            if (!record->dayHeader && record->entry == entry && record->detail == detail)
                return item;
        }
        return -1;
    }

    // Declared before the log so that it is destroyed after it: the log and its viewer are gone
    // when the folder is removed.
    QTemporaryDir m_profile;
    LogWrapper m_log;
    // Not owned. The log closes the viewer, so this pointer must not be used after m_log.Clear().
    DLogReport* m_report = nullptr;
};

using Row = std::tuple<int, int, bool, QString>;

// The newest entry comes first by default. A header takes its time from the entry directly below
// it, so March 1 shows 05:30 PM in descending order and 09:00 AM in ascending order.
TEST_F(DLogReportTest, DaysHeadTheirEntriesInEitherOrder)
{
    EXPECT_EQ(Rows(), (std::vector<Row>{ { 2, -1, true, "Sat Mar 02, 2024  08:15:00 AM" }, { 2, -1, false, "c" },
                                         { 1, -1, true, "Fri Mar 01, 2024  05:30:00 PM" }, { 1, -1, false, "b" },
                                         { 0, -1, false, "a" } }));
    EXPECT_EQ(m_report->List()->GetItemText(1, 0), QStringLiteral("08:15 AM"));
    m_report->SetDescending(false);
    EXPECT_EQ(Rows(), (std::vector<Row>{ { 0, -1, true, "Fri Mar 01, 2024  09:00:00 AM" }, { 0, -1, false, "a" },
                                         { 1, -1, false, "b" }, { 2, -1, true, "Sat Mar 02, 2024  08:15:00 AM" },
                                         { 2, -1, false, "c" } }));
    m_report->FillList(true);
    // Two headers, three entries and two details make 7.
    EXPECT_EQ(Rows().size(), 7u) << "with details both lines of b follow it";
}

TEST_F(DLogReportTest, IconTogglesTheDetails)
{
    // In descending order b is row 3, after a header, c and another header. Opening it puts its
    // details in rows 4 and 5 and moves a to row 6; closing it brings a back to row 4.
    const int b = ItemOf(1, -1);
    m_report->OnClickExpansionBox(b);
    EXPECT_EQ(ItemOf(1, 0), b + 1);
    EXPECT_EQ(ItemOf(1, 1), b + 2);
    m_report->OnClickExpansionBox(b);
    EXPECT_EQ(ItemOf(1, 0), -1);
    EXPECT_EQ(ItemOf(0, -1), b + 1);

    // A click on the icon itself does the same; a click on the text does not.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_report));
    m_report->List()->doItemsLayout(); // the view lays its rows out lazily
    QTreeWidgetItem* item = m_report->List()->topLevelItem(b);
    // Measured once and reused for the later clicks: details are inserted below b, so its own
    // rectangle stays where it is.
    const QRect cell = m_report->List()->visualItemRect(item);
    const auto clickAt = [this, &cell](int x) {
        // An item view receives its mouse events through the viewport, and visualItemRect uses the
        // viewport's coordinates as well.
        QTest::mouseClick(m_report->List()->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + x, cell.center().y()));
    };
    clickAt(120);
    EXPECT_EQ(ItemOf(1, 0), -1);
    clickAt(8);
    EXPECT_EQ(ItemOf(1, 0), b + 1);
    clickAt(8);
    EXPECT_EQ(ItemOf(1, 0), -1);

    const size_t rows = Rows().size();
    m_report->OnClickExpansionBox(ItemOf(0, -1)); // no details: nothing happens
    m_report->OnClickExpansionBox(0);             // a day header: nothing happens
    EXPECT_EQ(Rows().size(), rows);
}

TEST_F(DLogReportTest, ColoursBySignificance)
{
    struct Case
    {
        int entry, column;
        QColor text, background;
    };
    // Significance colours only column 0. The last row repeats entry b in column 1 to show that
    // the description stays black on white.
    const Case cases[] = {
        { 2, 0, Qt::black, QColor(200, 0, 0) },         // file operation: red background
        { 1, 0, QColor(200, 0, 0), Qt::white },         // high: red text
        { 0, 0, QColor(190, 190, 190), Qt::white },     // low: grey text
        { 1, 1, Qt::black, Qt::white },                 // the description keeps the defaults
    };
    for (const Case& c : cases) {
        const auto specs = m_report->GetItemCustomDrawSpecs(m_report->List()->GetItemData(ItemOf(c.entry, -1)),
                                                            c.column);
        EXPECT_EQ(specs.text, c.text) << c.entry << "/" << c.column;
        EXPECT_EQ(specs.background, c.background) << c.entry << "/" << c.column;
    }
    // Row 0 is a day header in the default order.
    const auto header = m_report->GetItemCustomDrawSpecs(m_report->List()->GetItemData(0), 1);
    EXPECT_EQ(header.background, QColor(225, 225, 225));
    EXPECT_EQ(m_report->GetToolTip(m_report->List()->GetItemData(ItemOf(2, -1)), 0),
              QStringLiteral("Sat Mar 02, 2024  08:15:00 AM"));
}

TEST_F(DLogReportTest, SearchSelectsAndOpensHiddenDetails)
{
    auto prompts = std::make_unique<ScriptedPrompts>();
    // Ownership moves to Install on the next line, so this plain pointer is kept for reading the
    // messages. It is valid until the previous prompts are put back at the end.
    ScriptedPrompts* shown = prompts.get();
    auto previous = QorPrompts::Install(std::move(prompts));

    // The pattern matches only the second detail of b, which is not listed while b is closed. The
    // search has to open b before it can select the line, which then is row 5.
    ASSERT_TRUE(m_report->OnWildSearchRequested(QStringLiteral("second*")));
    const int found = ItemOf(1, 1);
    ASSERT_GE(found, 0) << "the hidden details were opened";
    CDWordArray selected;
    ASSERT_EQ(m_report->List()->GetSelectedRows(selected), 1);
    // GetSelectedRows fills the array with item data rather than row numbers, hence the comparison
    // with GetItemData.
    EXPECT_EQ(selected[0], m_report->List()->GetItemData(found));
    // Brings the title up to date with the selection before it is read.
    m_report->UpdateTitle();
    EXPECT_EQ(m_report->windowTitle(), QStringLiteral("Session (1 selected)"));

    EXPECT_FALSE(m_report->OnWildSearchRequested(QStringLiteral("nowhere")));
    ASSERT_EQ(shown->shown().size(), 1u);
    EXPECT_EQ(shown->shown()[0].text, QStringLiteral("Text not found in log."));
    QorPrompts::Install(std::move(previous));
}

TEST_F(DLogReportTest, TrimAsksTwiceAndFollowsTheLog)
{
    auto prompts = std::make_unique<ScriptedPrompts>();
    // Both answers are queued before OnTrimLog runs: Yes for the confirmation and the text 1 for
    // the question that expects an entry.
    prompts->QueueAnswer(Prompt::IDYES);
    auto previousPrompts = QorPrompts::Install(std::move(prompts));
    auto user = std::make_unique<ScriptedUserPrompter>();
    user->QueueAnswer(true, QStringLiteral("1"));
    auto previousUser = QorUserPrompter::Install(std::move(user));

    m_report->OnTrimLog();
    EXPECT_EQ(m_log.GetNumEntries(), 1);
    // Only c is left and its index drops from 2 to 0, so rows built before the trim would point at
    // the wrong entries.
    EXPECT_EQ(Rows(), (std::vector<Row>{ { 0, -1, true, "Sat Mar 02, 2024  08:15:00 AM" }, { 0, -1, false, "c" } }))
        << "the viewer refills when the log changes";

    QorPrompts::Install(std::move(previousPrompts));
    QorUserPrompter::Install(std::move(previousUser));
}

TEST_F(DLogReportTest, OneViewerPerLogClosedWithTheLog)
{
    m_log.ViewLog(QStringLiteral("Again"));
    EXPECT_EQ(m_log.Viewer().GetDlg(), m_report) << "a second request brings the open viewer forward";
    // A QPointer turns null when its dialog is destroyed, so the deletion can be tested where a
    // plain pointer would dangle.
    QPointer<QDialog> viewer = m_report;
    m_log.Clear();
    EXPECT_TRUE(viewer.isNull());
    EXPECT_EQ(m_log.GetNumEntries(), 0);

    // Created with new so that its destructor can run in the middle of the test, showing that a
    // log takes its viewer with it when it is deleted, not only when it is cleared.
    auto* other = new LogWrapper;
    other->ViewLog();
    viewer = other->Viewer().GetDlg();
    ASSERT_FALSE(viewer.isNull());
    delete other;
    EXPECT_TRUE(viewer.isNull());
}

} // namespace

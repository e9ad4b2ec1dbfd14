/*
 * Tests the dialog that lists the calibrations of a map, makes one of them active and deletes them
 * on request. The fixture owns the map and the calibration lock, and each dialog works on these
 * directly, so the tests compare what the list shows with what the map holds. A dialog is filled
 * by OnInitDialog, which has to run before an entry is chosen. Message boxes go to installed
 * scripted prompts, whose answers are queued before the deletion that asks for them. Two tests
 * also draw the dialog and check its size and its open drop-down.
 */
#include "tarvix/DCalSel.h"

#include "platform/Prompts.h"
#include "qorcore/foundation/CriticalSectionWrapper.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/ui/DlgFontCode.h"
#include "qorcore/ui/QorDataExchange.h"
#include "tarvix/ZKCalDataMap.h"
#include "testsupport/WindowShot.h"

#include "LockProbe.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Answers every box with Yes and notes whether the calibration lock was held while it was shown.
class LockWatchingPrompts : public ScriptedPrompts
{
public:
    // Only a reference is kept, so the lock must outlive the prompts; the fixture takes the
    // prompts out in TearDown, while its members still exist.
    explicit LockWatchingPrompts(CriticalSectionWrapper& lock) : m_lock(lock) {}
    int MessageBox(const QString& text, const QString& caption, unsigned type) override
    {
        // Sampled before the base class records the box. The base's own answer is dropped, so no
        // answer has to be queued.
        lockHeldWhileAsking = HeldHere(m_lock);
        ScriptedPrompts::MessageBox(text, caption, type);
        return Prompt::IDYES;
    }
    // Starts true, so a deletion that never asks fails the test as well.
    bool lockHeldWhileAsking = true;

private:
    CriticalSectionWrapper& m_lock;
};

class DCalSelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Add(2, { 2023, 12, 0, 31, 23, 59, 58, 0 }, true);
        // The third figure does not appear in the entry: this stamp is listed as 2024-01-05
        // 07:08:09. The single digits show that the text is padded with zeros.
        Add(10, { 2024, 1, 0, 5, 7, 8, 9, 0 }, false);
        m_map.SetActiveCal(2);
        InstallPrompts(std::make_unique<ScriptedPrompts>());
    }
    // Puts the earlier prompts back, after which m_prompts must no longer be used.
    void TearDown() override { QorPrompts::Install(std::move(m_previous)); }

    // Ownership passes to QorPrompts and the caller gets a plain pointer, valid until the next
    // installation. Once replaced prompts have been kept in m_previous, a later call does not
    // overwrite them, so a test can swap in its own prompts and TearDown still restores the ones
    // from before the test.
    template <typename P>
    P* InstallPrompts(std::unique_ptr<P> prompts)
    {
        P* installed = prompts.get();
        auto previous = QorPrompts::Install(std::move(prompts));
        if (!m_previous)
            m_previous = std::move(previous);
        m_prompts = installed;
        return installed;
    }

    // Starts from a copy of the default calibration and changes only id, stamp and validity. The
    // map takes ownership, so the returned reference is good until that calibration is deleted.
    // The probed type lets a test watch the deletion.
    ZKCalibration& Add(quint16 id, ZKTimeStamp stamp, bool valid)
    {
        auto cal = std::make_unique<ProbedCalibration>(ZKCalDataMap::DefaultCal());
        cal->m_calibrationId = id;
        cal->m_timestamp = stamp;
        cal->m_valid = valid;
        ZKCalibration& added = *cal;
        m_map.AddCalData(std::move(cal));
        return added;
    }

    static QStringList Entries(const DCalSel& dialog)
    {
        QStringList texts;
        for (int i = 0; i < dialog.Calibrations().count(); ++i)
            texts << dialog.Calibrations().itemText(i);
        return texts;
    }
    // The id of the selected entry, -1 when none is selected.
    static int Selected(const DCalSel& dialog)
    {
        const int index = dialog.Calibrations().currentIndex();
        return index < 0 ? -1 : dialog.Calibrations().itemData(index).toInt();
    }
    static void Choose(DCalSel& dialog, int calId)
    {
        // An id that is not listed gives index -1, which clears the selection.
        dialog.Calibrations().setCurrentIndex(dialog.Calibrations().findData(calId));
    }

    ZKCalDataMap m_map;
    CriticalSectionWrapper m_lock;
    ScriptedPrompts* m_prompts = nullptr;
    std::unique_ptr<QorPrompts> m_previous;
};

const QString kEntry10 = QStringLiteral("Calibration[10], 2024-01-05 07:08:09, <Not Valid>");
const QString kEntry2 = QStringLiteral("Calibration[2], 2023-12-31 23:59:58, <Valid>");

TEST_F(DCalSelTest, ListsEveryCalibrationSortedAsTextWithTheActiveOneSelected)
{
    DCalSel dialog(m_map, m_lock);
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Active Robot Calibration"));
    // As text, "Calibration[10]" sorts before "Calibration[2]".
    EXPECT_EQ(Entries(dialog), (QStringList{ kEntry10, kEntry2 }));
    EXPECT_EQ(dialog.Calibrations().itemData(0).toInt(), 10);
    EXPECT_EQ(dialog.Calibrations().itemData(1).toInt(), 2);
    EXPECT_EQ(Selected(dialog), 2);
    EXPECT_EQ(QorDataExchange::ControlId(dialog.Calibrations()), DCalSel::IDC_CALIBRATIONS);
    EXPECT_FALSE(dialog.Calibrations().isEditable());
    EXPECT_FALSE(dialog.OkButton().isDefault());
}

TEST_F(DCalSelTest, OnlyOkChangesTheActiveCalibration)
{
    // The close command ends with Accepted just as OK does, yet keeps calibration 2 active, so the
    // dialog's result alone does not tell whether the choice was taken.
    const struct
    {
        const char* how;
        std::function<void(DCalSel&)> end;
        int result;
        int active;
    } cases[] = {
        { "OK", [](DCalSel& d) { d.OkButton().click(); }, QDialog::Accepted, 10 },
        { "Cancel", [](DCalSel& d) { d.OnBnClickedCancel(); }, QDialog::Rejected, 2 },
        { "close command", [](DCalSel& d) { d.close(); }, QDialog::Accepted, 2 },
    };
    for (const auto& c : cases) {
        // The OK case leaves 10 active, so each case starts again from 2.
        m_map.SetActiveCal(2);
        DCalSel dialog(m_map, m_lock);
        dialog.OnInitDialog();
        dialog.show();
        Choose(dialog, 10);
        c.end(dialog);
        EXPECT_FALSE(dialog.isVisible()) << c.how;
        EXPECT_EQ(dialog.result(), c.result) << c.how;
        EXPECT_EQ(m_map.ActiveCal().m_calibrationId, c.active) << c.how;
        EXPECT_EQ(m_map.GetCount(), 2) << c.how;
    }
}

TEST_F(DCalSelTest, OkWithoutASelectionKeepsTheActiveCalibration)
{
    // A calibration filed under 65535 must not become active because nothing was chosen.
    Add(0xFFFF, {}, false);
    DCalSel dialog(m_map, m_lock);
    dialog.OnInitDialog();
    // Index -1 narrowed to a 16-bit id is 65535, the id just added, so converting the missing
    // selection would hit a real calibration.
    dialog.Calibrations().setCurrentIndex(-1);
    dialog.OnBnClickedOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(m_map.ActiveCal().m_calibrationId, 2);
}

TEST_F(DCalSelTest, EnterAndEscapeLeaveTheDialogOpen)
{
    DCalSel dialog(m_map, m_lock);
    dialog.OnInitDialog();
    dialog.show();
    // With 10 chosen, a key that triggered OK would show up as a changed active calibration.
    Choose(dialog, 10);
    // Each key goes to the dialog and to the list, since either could handle it.
    for (Qt::Key key : { Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape }) {
        QTest::keyClick(&dialog, key);
        QTest::keyClick(&dialog.Calibrations(), key);
    }
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(m_map.ActiveCal().m_calibrationId, 2);
}

TEST_F(DCalSelTest, DeleteAsksAndDeletesOnlyOnYes)
{
    DCalSel dialog(m_map, m_lock);
    dialog.OnInitDialog();
    Choose(dialog, 10);

    m_prompts->QueueAnswer(Prompt::IDNO);
    dialog.DeleteButton().click();
    ASSERT_EQ(m_prompts->shown().size(), 1u);
    EXPECT_EQ(m_prompts->shown()[0].text,
              QStringLiteral("Do you really want to permanently delete Calibration[10]?\r"
                             "Date/Time performed: 2024-01-05 07:08:09\rStatus: Not Valid"));
    // The mask leaves only the button set, so an icon flag does not matter here.
    EXPECT_EQ(m_prompts->shown()[0].type & Prompt::MB_TYPEMASK, unsigned(Prompt::MB_YESNO));
    EXPECT_EQ(m_map.GetCount(), 2);
    EXPECT_EQ(Entries(dialog), (QStringList{ kEntry10, kEntry2 }));

    m_prompts->QueueAnswer(Prompt::IDYES);
    dialog.OnBnClickedDelete();
    ZKCalibration* gone = nullptr;
    EXPECT_FALSE(m_map.GetCalData(10, gone));
    EXPECT_EQ(Entries(dialog), QStringList{ kEntry2 });
    // The deleted entry was the selected one, and the selection falls back to the active
    // calibration.
    EXPECT_EQ(Selected(dialog), 2);
    EXPECT_EQ(m_map.ActiveCal().m_calibrationId, 2);
}

TEST_F(DCalSelTest, DeletingTheActiveOneListsAFreshDefaultCopyAndCancelKeepsTheDeletion)
{
    const int defaultId = ZKCalDataMap::DefaultCal().m_calibrationId;
    DCalSel dialog(m_map, m_lock);
    dialog.OnInitDialog();
    m_prompts->QueueAnswer(Prompt::IDYES);
    dialog.OnBnClickedDelete(); // the active calibration 2 is the one selected

    ZKCalibration* gone = nullptr;
    EXPECT_FALSE(m_map.GetCalData(2, gone));
    // Calibration 10 and the new default copy remain.
    ASSERT_EQ(dialog.Calibrations().count(), 2);
    EXPECT_EQ(Selected(dialog), defaultId);
    EXPECT_EQ(m_map.ActiveCal().m_calibrationId, defaultId);

    dialog.OnBnClickedCancel();
    EXPECT_FALSE(m_map.GetCalData(2, gone));
    EXPECT_EQ(m_map.GetCount(), 2);
}

TEST_F(DCalSelTest, DeletesUnderTheCalibrationLockButAsksWithoutIt)
{
    auto* prompts = InstallPrompts(std::make_unique<LockWatchingPrompts>(m_lock));
    ZKCalibration* cal = nullptr;
    ASSERT_TRUE(m_map.GetCalData(10, cal));
    // Starts false, so a deletion that never runs the callback fails the test.
    bool lockHeldWhileDeleting = false;
    // The cast holds because SetUp added calibration 10 through Add. The callback writes to a
    // local variable, so the deletion has to happen before the test returns.
    static_cast<ProbedCalibration*>(cal)->onDelete = [&] { lockHeldWhileDeleting = HeldHere(m_lock); };

    DCalSel dialog(m_map, m_lock);
    dialog.OnInitDialog();
    Choose(dialog, 10);
    dialog.OnBnClickedDelete();
    EXPECT_FALSE(prompts->lockHeldWhileAsking);
    EXPECT_TRUE(lockHeldWhileDeleting);
    EXPECT_FALSE(HeldHere(m_lock));
}

// As the main dialog opens it: with the language's dialog font.
TEST_F(DCalSelTest, Screenshot)
{
    DCalSel dialog(m_map, m_lock);
    // The font is set before OnInitDialog, so the dialog is filled with its final font in place.
    DlgFontCode::PreModalWithFont(dialog, DCalSel::IDD, QorLang.dlgFontSize, QorLang.dlgFontName);
    dialog.OnInitDialog();
    const QImage picture = windowshot::Take(dialog, QStringLiteral("calibration-selection"));
    EXPECT_TRUE(windowshot::LooksLikeWindow(picture, dialog));
    // The selection field shows the active calibration's entry whole.
    const QComboBox& box = dialog.Calibrations();
    EXPECT_EQ(box.currentText(), kEntry2);
    // Measured with the longer entry, five characters more than the one shown, so either fits.
    EXPECT_GE(box.width(), box.fontMetrics().horizontalAdvance(kEntry10));
}

// More calibrations than a drop-down shows by default: opened, it shows them all at once, without scrolling, in
// the styles that draw it as a menu and in those that draw it as a list of a limited height.
TEST_F(DCalSelTest, ScreenshotOfTheOpenDropDownWithEveryEntry)
{
    // Ids 11 to 24 add 14 entries to the two from SetUp, 16 in all, against Qt's default of 10
    // visible ones. The id also serves as the seconds of the stamp, and even ids are valid.
    for (quint16 id = 11; id <= 24; ++id)
        Add(id, { 2024, 2, 0, 1, 0, 0, id, 0 }, id % 2 == 0);
    for (const char* styleName : { "Fusion", "Windows" }) {
        // setStyle does not take ownership, so the style is declared before the dialog and
        // outlives it.
        const std::unique_ptr<QStyle> style(QStyleFactory::create(QLatin1String(styleName)));
        ASSERT_TRUE(style) << styleName;
        DCalSel dialog(m_map, m_lock);
        dialog.Calibrations().setStyle(style.get());
        dialog.OnInitDialog();
        ASSERT_EQ(dialog.Calibrations().count(), 16);
        const QString name = QStringLiteral("calibration-selection-drop-down-") + QString::fromLatin1(styleName).toLower();
        ASSERT_TRUE(windowshot::LooksLikeWindow(windowshot::Take(dialog, name + QStringLiteral("-closed")), dialog));

        dialog.Calibrations().showPopup();
        QAbstractItemView& view = *dialog.Calibrations().view();
        // The drop-down is a top-level window of its own, reached through its view.
        QWidget& dropDown = *view.window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dropDown)) << styleName;
        // A maximum of 0 means there is nothing to scroll.
        EXPECT_EQ(view.verticalScrollBar()->maximum(), 0) << styleName;
        const QModelIndex last = view.model()->index(dialog.Calibrations().count() - 1, 0);
        // Positions are relative to the viewport, so a first entry scrolled out of sight would
        // have a negative top.
        EXPECT_GE(view.visualRect(view.model()->index(0, 0)).top(), 0) << styleName << ": the first entry shows whole";
        EXPECT_LE(view.visualRect(last).bottom(), view.viewport()->rect().bottom())
            << styleName << ": the last entry shows whole";
        const QImage picture = windowshot::Take(dropDown, name);
        EXPECT_TRUE(windowshot::LooksLikeWindow(picture, dropDown)) << styleName;
        dialog.Calibrations().hidePopup();
    }
}

} // namespace

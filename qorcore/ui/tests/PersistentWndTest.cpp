/*
 * Checks how a window's position, size and show state are saved in the profile and restored from
 * it. The flags pick the parts: 1 for position, 2 for size, 4 for the show state, and 8 for the
 * check against the monitors. Tests write or read the keys directly through Profile(), which must
 * name the same store as the code under test. When a result rectangle is passed, restoring only
 * reports and leaves the window alone.
 */
#include "qorcore/ui/PersistentWnd.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Each test gets its own profile folder, so nothing leaks between runs.
class PersistentWndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Must precede the first QSettings of a test, since a path set later does not affect
        // objects already made.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        m_window.setGeometry(40, 50, 300, 200);
    }
    // The object is built directly in the caller, because QSettings can be neither copied nor
    // moved.
    QSettings Profile() const
    {
        return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quorvane"),
                         QCoreApplication::applicationName());
    }

    QTemporaryDir m_dir;
    QWidget m_window;
};

TEST_F(PersistentWndTest, SavesTheRequestedPartsUnderTheKeyNames)
{
    // Added to the saved size: 300 + 10 = 310 and 200 + 20 = 220.
    const QSize extra(10, 20);
    PersistentWnd::SaveWndRect(QStringLiteral("windows"), QStringLiteral("Main"), m_window, 1 | 2 | 4, &extra);
    QSettings profile = Profile();
    profile.beginGroup(QStringLiteral("windows"));
    EXPECT_EQ(profile.value(QStringLiteral("Main_X")).toInt(), m_window.pos().x());
    EXPECT_EQ(profile.value(QStringLiteral("Main_Y")).toInt(), m_window.pos().y());
    EXPECT_EQ(profile.value(QStringLiteral("Main_CX")).toInt(), 310);
    EXPECT_EQ(profile.value(QStringLiteral("Main_CY")).toInt(), 220);
    EXPECT_EQ(profile.value(QStringLiteral("Main_SHOWCMD")).toInt(), 1);

    // Only the size is asked for. The profile object opened before this save still sees it, since
    // QSettings objects on one file share their data within a process.
    PersistentWnd::SaveWndRect(QStringLiteral("windows"), QStringLiteral("Other"), m_window, 2);
    EXPECT_FALSE(profile.contains(QStringLiteral("Other_X")));
    EXPECT_TRUE(profile.contains(QStringLiteral("Other_CX")));
}

TEST_F(PersistentWndTest, RestoreAppliesSavedPositionAndSizeAndLeavesAFirstRunAlone)
{
    QRect out;
    // 15 sets all four flags, so even with everything asked for an empty profile changes nothing.
    PersistentWnd::RestoreWndRect(QStringLiteral("windows"), QStringLiteral("Main"), m_window, 15, &out);
    EXPECT_EQ(out, QRect(m_window.pos(), m_window.size())) << "nothing saved: the window stays as created";

    {
        QSettings profile = Profile();
        profile.beginGroup(QStringLiteral("windows"));
        profile.setValue(QStringLiteral("Main_X"), 100);
        profile.setValue(QStringLiteral("Main_Y"), 120);
        profile.setValue(QStringLiteral("Main_CX"), 250);
        profile.setValue(QStringLiteral("Main_CY"), 150);
        profile.setValue(QStringLiteral("Main_SHOWCMD"), 2); // minimised is never restored
    }
    PersistentWnd::RestoreWndRect(QStringLiteral("windows"), QStringLiteral("Main"), m_window, 1 | 2 | 4, &out);
    EXPECT_EQ(out.left(), 100);
    EXPECT_EQ(out.top(), 120);
    // QRect counts its right and bottom edges as inside: 100 + 250 - 1 = 349 and 120 + 150 - 1 =
    // 269.
    EXPECT_EQ(out.right(), 100 + 250 - 1);
    EXPECT_EQ(out.bottom(), 120 + 150 - 1);
    EXPECT_EQ(m_window.size(), QSize(300, 200)) << "with a rectangle out nothing changes";

    PersistentWnd::RestoreWndRect(QStringLiteral("windows"), QStringLiteral("Main"), m_window, 2);
    EXPECT_EQ(m_window.size(), QSize(250, 150));
    EXPECT_FALSE(m_window.isMinimized());
}

TEST_F(PersistentWndTest, AMissingMarkerCountsAsNothingSaved)
{
    {
        QSettings profile = Profile();
        profile.beginGroup(QStringLiteral("windows"));
        // One marked half is enough to drop the pair: Y holds a usable 10, yet the position stays
        // as it was.
        profile.setValue(QStringLiteral("Main_X"), PersistentWnd::kMissing);
        profile.setValue(QStringLiteral("Main_Y"), 10);
    }
    const QPoint before = m_window.pos();
    QRect out;
    PersistentWnd::RestoreWndRect(QStringLiteral("windows"), QStringLiteral("Main"), m_window, 1, &out);
    EXPECT_EQ(out.topLeft(), before);
}

TEST_F(PersistentWndTest, MonitorCheckNeedsFourCaptionHeightsOfOverlap)
{
    const std::vector<QRect> monitors{ QRect(0, 0, 1920, 1080) };
    // Four captions of 23 make 92. A corner at 1828, 988 overlaps the monitor by exactly 92 each
    // way and passes; at 1829 only 91 columns are left and it fails.
    EXPECT_TRUE(PersistentWnd::WndRectValid(QRect(1920 - 92, 1080 - 92, 400, 400), monitors, 23));
    EXPECT_FALSE(PersistentWnd::WndRectValid(QRect(1920 - 91, 100, 400, 400), monitors, 23));
    EXPECT_FALSE(PersistentWnd::WndRectValid(QRect(2500, 100, 400, 400), monitors, 23)) << "on an unplugged monitor";
    EXPECT_TRUE(PersistentWnd::WndRectValid(QRect(QPoint(500, 500), QPoint(100, 100)), monitors, 23))
        << "a rectangle given the wrong way round is normalised";
}

TEST_F(PersistentWndTest, WithTheMonitorCheckARectangleOnNoMonitorIsNotRestored)
{
    {
        QSettings profile = Profile();
        profile.beginGroup(QStringLiteral("windows"));
        profile.setValue(QStringLiteral("Main_X"), 50000);
        profile.setValue(QStringLiteral("Main_Y"), 50000);
    }
    const QPoint before = m_window.pos();
    // The checked restore comes first, because the unchecked one really moves the window.
    PersistentWnd::RestoreWndRect(QStringLiteral("windows"), QStringLiteral("Main"), m_window, 1 | 8);
    EXPECT_EQ(m_window.pos(), before);
    PersistentWnd::RestoreWndRect(QStringLiteral("windows"), QStringLiteral("Main"), m_window, 1);
    EXPECT_EQ(m_window.pos(), QPoint(50000, 50000)) << "without the check the saved place is taken";
}

} // namespace

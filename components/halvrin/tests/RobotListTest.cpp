/*
 * Tests the robot list through the component's public interface, against the real profile. The
 * fixture empties the list's section around each test, and Describe flattens the listed robots
 * into text rows for comparison. One test covers adding, replacing, removing and persistence; the
 * other covers how Connect fills in a missing path or name and when it starts a link.
 */
#include "components/halvrin/HalvrinInterface.h"

#include "qorcore/foundation/QorProfile.h"

#include <QStringList>

#include <gtest/gtest.h>

using Halvrin::HalvrinInterface;
using Halvrin::QorFanucRobot;

namespace {

class RobotListTest : public ::testing::Test
{
protected:
    // Clearing before as well as after keeps entries left by an interrupted run out of the test.
    void SetUp() override { QorProfile::Open()->remove(QStringLiteral("FANUC Robots")); }
    void TearDown() override { QorProfile::Open()->remove(QStringLiteral("FANUC Robots")); }

    static QStringList Describe(const HalvrinInterface& component)
    {
        // The list starts with a leftover row, so the test fails if ListRealRobots appends to the
        // caller's list instead of replacing it.
        QList<QorFanucRobot> robots{QorFanucRobot{QStringLiteral("stale"), QString(), QString()}};
        component.ListRealRobots(robots);
        QStringList rows;
        for (const QorFanucRobot& r : robots)
            rows << r.NameStr + QLatin1Char(' ') + r.IpStr + QLatin1Char(' ') + r.PathStr;
        return rows;
    }
};

} // namespace

TEST_F(RobotListTest, KeepsTheOrderAddedReplacesByNameAndSurvivesARestart)
{
    {
        // The scope destroys this component before the next one is built, so what the second one
        // lists must come from the profile.
        HalvrinInterface component;
        EXPECT_TRUE(Describe(component).isEmpty());
        component.AddRealRobot(QStringLiteral("Cell B"), QStringLiteral("10.0.0.2"));
        component.AddRealRobot(QStringLiteral("Cell A"), QStringLiteral("127.0.0.1:4100"));
        component.AddRealRobot(QStringLiteral("Cell C"), QStringLiteral("10.0.0.3"));
        // The same name again: the address changes but the robot stays in first place.
        component.AddRealRobot(QStringLiteral("Cell B"), QStringLiteral("10.0.0.9"));
        // This call and the next are ignored, one for its empty name and one for its empty
        // address.
        component.AddRealRobot(QString(), QStringLiteral("10.0.0.4"));
        component.AddRealRobot(QStringLiteral("No address"), QString());
        component.RemoveRealRobot(QStringLiteral("Cell C"));
        component.RemoveRealRobot(QStringLiteral("Unknown"));
    }
    HalvrinInterface restarted;
    // Cell B before Cell A shows that the list is not sorted.
    EXPECT_EQ(Describe(restarted), (QStringList{QStringLiteral("Cell B 10.0.0.9 10.0.0.9:6010"),
                                                QStringLiteral("Cell A 127.0.0.1:4100 127.0.0.1:4100")}));
}

TEST_F(RobotListTest, ConnectCompletesThePathOrNameFromTheList)
{
    HalvrinInterface component;
    component.AddRealRobot(QStringLiteral("Cell A"), QStringLiteral("127.0.0.1:1"));

    const struct
    {
        QString path, name, wantPath, wantName;
        // An empty path is looked up by name and an empty name by path. A name not in the list is
        // no obstacle when a path is given. The last two rows fail on the port: one is not a
        // number, the other is above 65535.
        bool starts;
    } cases[] = {
        {QString(), QString(), QString(), QString(), false},
        {QString(), QStringLiteral("Cell A"), QStringLiteral("127.0.0.1:1"), QStringLiteral("Cell A"), true},
        {QStringLiteral("127.0.0.1:1"), QString(), QStringLiteral("127.0.0.1:1"), QStringLiteral("Cell A"), true},
        {QString(), QStringLiteral("Unknown"), QString(), QStringLiteral("Unknown"), false},
        {QStringLiteral("127.0.0.1"), QStringLiteral("X"), QStringLiteral("127.0.0.1:6010"), QStringLiteral("X"), true},
        {QStringLiteral("host:port"), QStringLiteral("X"), QStringLiteral("host:port"), QStringLiteral("X"), false},
        {QStringLiteral("host:99999"), QStringLiteral("X"), QStringLiteral("host:99999"), QStringLiteral("X"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.path + QLatin1Char('|') + c.name));
        // Connect writes its results into its arguments, so it gets copies of the table's texts.
        QString path = c.path, name = c.name;
        component.Connect(path, name);
        EXPECT_EQ(path, c.wantPath);
        EXPECT_EQ(name, c.wantName);
        // A started link keeps trying (port 1 refuses) until it is told to stop.
        EXPECT_EQ(component.IsConnecting() || component.IsConnected(), c.starts);
        // Runs for the rows that started nothing too, and leaves each next row an idle component.
        component.Disconnect();
        EXPECT_FALSE(component.IsConnecting());
        EXPECT_FALSE(component.IsConnected());
    }
}

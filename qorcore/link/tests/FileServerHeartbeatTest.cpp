// The file-share heartbeat with a ping the test answers. A network folder here is "//" followed by a path: the
// system resolves it as the path itself, so a local temporary folder serves as the share and the first part of
// its path as the server.
#include "qorcore/link/services/FileServerHeartbeat.h"

#include <QDir>
#include <QTemporaryDir>

#include <condition_variable>
#include <deque>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A ping that records whom it was asked about and answers from a script (then with the last answer).
class ScriptedPing
{
public:
    // The script must hold at least one answer, since the function reads the front without asking.
    // By default each ping succeeds.
    explicit ScriptedPing(std::deque<bool> answers = { true }) : m_answers(std::move(answers)) {}
    // The returned function keeps a pointer to this object, so the ScriptedPing has to outlive the
    // heartbeat that uses it. The tests declare it first for that reason.
    FileServerHeartbeat::PingFunction Function()
    {
        return [this](const QString& server) {
            // The heartbeat's worker calls this from its own thread while the test may be reading
            // the list.
            std::lock_guard<std::mutex> guard(m_lock);
            m_asked.push_back(server);
            const bool answer = m_answers.front();
            // The last answer is never removed: { true, false, true } gives true, false and from
            // then on true.
            if (m_answers.size() > 1)
                m_answers.pop_front();
            return answer;
        };
    }
    std::vector<QString> Asked() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_asked;
    }

private:
    mutable std::mutex m_lock;
    std::deque<bool> m_answers;
    std::vector<QString> m_asked;
};

// Collects the reports made on the worker's thread and lets the test's thread wait for them. Both
// sides go through m_lock, and every report wakes the waiter.
class RecordingCallback : public FileServerHeartbeat::Callback
{
public:
    void StatusChanged(const QString& folder, FileServerHeartbeat::StatusType status) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_folders.push_back(folder);
        m_statuses.push_back(status);
        m_changed.notify_all();
    }
    // Waits until count changes were told (bounded, so a fault fails the test instead of hanging it).
    std::vector<int> WaitFor(std::size_t count)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        // Counts all reports since construction, not new ones, so a second wait has to name the
        // running total. After a time-out the shorter list is returned and the caller's comparison
        // fails.
        m_changed.wait_for(guard, 20s, [&] { return m_statuses.size() >= count; });
        return m_statuses;
    }
    std::vector<int> Statuses() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_statuses;
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<QString> m_folders;
    std::vector<int> m_statuses;
};

// A "second" of one millisecond turns a period of 5 into about 5 ms, so several rounds of the
// worker fit into a test.
FileServerHeartbeat::Options FastOptions(ScriptedPing& ping)
{
    FileServerHeartbeat::Options options;
    options.ping = ping.Function();
    options.second = 1ms;
    return options;
}

class FileServerHeartbeatTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(m_share.isValid()); }
    // The share as a network folder, without a trailing slash.
    QString NetworkFolder() const { return QLatin1Char('/') + m_share.path(); }
    // Section 0 is the empty text before the leading slash, so "/tmp/abc" gives "tmp", the part
    // that stands in for the server.
    QString ServerName() const { return m_share.path().section(QLatin1Char('/'), 1, 1); }
    // Hidden files are listed too, otherwise a leftover test file could go unnoticed.
    QStringList FilesInShare() const { return QDir(m_share.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir m_share;
};

TEST_F(FileServerHeartbeatTest, FullCheckRoundTripsAFileAndLeavesNothingBehind)
{
    ScriptedPing ping;
    RecordingCallback callback;
    FileServerHeartbeat heartbeat(callback, FastOptions(ping));
    EXPECT_EQ(heartbeat.CheckNow(NetworkFolder(), FileServerHeartbeat::FullCheck), FileServerHeartbeat::Alive);
    EXPECT_EQ(ping.Asked(), std::vector<QString>{ ServerName() });
    EXPECT_TRUE(FilesInShare().isEmpty()) << FilesInShare().join(QLatin1Char(' ')).toStdString();

    // The ping would say yes, so Dead comes from the folder that does not exist.
    EXPECT_EQ(heartbeat.CheckNow(m_share.path() + QStringLiteral("/missing"), FileServerHeartbeat::FullCheck),
              FileServerHeartbeat::Dead);
    // With no folder there is nothing to judge, and the result is neither Alive nor Dead.
    EXPECT_EQ(heartbeat.CheckNow(QString(), FileServerHeartbeat::FullCheck), FileServerHeartbeat::Unknown);
    // CheckNow hands its result to the caller and leaves the callback alone; reports come from the
    // worker.
    EXPECT_TRUE(callback.Statuses().empty());
}

TEST_F(FileServerHeartbeatTest, OnlyNetworkFoldersArePingedAndOnlyTheirServer)
{
    struct Case
    {
        const char* folder;
        bool answer;
        const char* pinged; // null: no ping
        FileServerHeartbeat::StatusType expected;
    };
    // The rows without a ping have a script that answers false and still expect Alive: a local
    // path, three slashes or a bare "//" name no server to ask. Folders below the share and a
    // trailing slash do not change the server, "//filer/projects/cal/" giving "filer".
    const Case cases[] = {
        { "/nonexistent/share", false, nullptr, FileServerHeartbeat::Alive },
        { "//filer/projects", true, "filer", FileServerHeartbeat::Alive },
        { "//filer/projects/cal/", false, "filer", FileServerHeartbeat::Dead },
        { "//filer", true, "filer", FileServerHeartbeat::Alive },
        { "///filer/projects", false, nullptr, FileServerHeartbeat::Alive },
        { "//", false, nullptr, FileServerHeartbeat::Alive },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        ScriptedPing ping({ c.answer });
        FileServerHeartbeatCallbackNULL quiet;
        FileServerHeartbeat heartbeat(quiet, FastOptions(ping));
        EXPECT_EQ(heartbeat.CheckNow(QString::fromLatin1(c.folder), FileServerHeartbeat::ReachabilityOnly), c.expected);
        const std::vector<QString> expectedPings =
            c.pinged ? std::vector<QString>{ QString::fromLatin1(c.pinged) } : std::vector<QString>{};
        EXPECT_EQ(ping.Asked(), expectedPings);
    }
}

TEST_F(FileServerHeartbeatTest, TestFileNameCarriesTheWholeIndex)
{
    const QDateTime stamp(QDate(2024, 1, 2), QTime(3, 4, 5));
    // 5000000000 does not fit 32 bits and would turn into 705032704 if cut. The second index is
    // the largest 64-bit value, which a signed conversion would print as -1.
    EXPECT_EQ(FileServerHeartbeat::TestFileName(QStringLiteral("//filer/share/"), stamp, 1234, 5000000000ULL),
              QStringLiteral("//filer/share/fshb-20240102030405-1234-5000000000.dat"));
    EXPECT_EQ(FileServerHeartbeat::TestFileName(QStringLiteral("/data/"), stamp, 0, 18446744073709551615ULL),
              QStringLiteral("/data/fshb-20240102030405-0-18446744073709551615.dat"));
}

TEST_F(FileServerHeartbeatTest, RetriesMakeAtLeastOneTryAndStopAtTheFirstSuccess)
{
    struct Case
    {
        unsigned long tries;
        std::deque<bool> answers;
        std::size_t pings;
        FileServerHeartbeat::StatusType expected;
    };
    // Zero tries count as one. With three tries and { false, true } the second ping succeeds and
    // the third is not made.
    const Case cases[] = {
        { 0, { false }, 1, FileServerHeartbeat::Dead },
        { 3, { false }, 3, FileServerHeartbeat::Dead },
        { 3, { false, true }, 2, FileServerHeartbeat::Alive },
        { 1, { true }, 1, FileServerHeartbeat::Alive },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tries);
        ScriptedPing ping(c.answers);
        EXPECT_EQ(FileServerHeartbeat::CheckNowWithRetry(QStringLiteral("//filer/share"), c.tries, 1,
                                                         FileServerHeartbeat::ReachabilityOnly, ping.Function()),
                  c.expected);
        EXPECT_EQ(ping.Asked().size(), c.pings);
    }
    // No folder is a failed try, never "unknown".
    ScriptedPing ping;
    EXPECT_EQ(FileServerHeartbeat::CheckNowWithRetry(QString(), 2, 1, FileServerHeartbeat::FullCheck, ping.Function()),
              FileServerHeartbeat::Dead);
}

TEST_F(FileServerHeartbeatTest, WorkerReportsEachChangeOnceAndRestartsFromUnknown)
{
    // Alive, then the server stops answering, then answers again for good.
    ScriptedPing ping({ true, false, true });
    RecordingCallback callback;
    FileServerHeartbeat heartbeat(callback, FastOptions(ping));
    // Both periods are below the minimum and are raised to 5, as the two getters show.
    heartbeat.Start(NetworkFolder(), 0, 3);
    EXPECT_EQ(heartbeat.GetAlivePeriod(), 5u);
    EXPECT_EQ(heartbeat.GetDeadPeriod(), 5u);
    // 0 is Unknown, 1 Dead and 2 Alive. The start itself reports Unknown, then each of the
    // script's three answers changes the status.
    EXPECT_EQ(callback.WaitFor(4), (std::vector<int>{ 0, 2, 1, 2 }));
    // Stopped before the folder is listed, since a running check could have its test file there at
    // that moment.
    heartbeat.Stop();
    EXPECT_EQ(heartbeat.GetStatus(), FileServerHeartbeat::Alive);
    EXPECT_TRUE(FilesInShare().isEmpty());

    heartbeat.Start(NetworkFolder(), 60, 60);
    // Just two more reports, Unknown and Alive. Further successful rounds before the stop would
    // have shown up here as extra entries.
    EXPECT_EQ(callback.WaitFor(6), (std::vector<int>{ 0, 2, 1, 2, 0, 2 }));
    heartbeat.Stop();
}

TEST_F(FileServerHeartbeatTest, StopWithoutWaitLeavesABusyCheckUnreported)
{
    // One promise tells the test that the worker is inside the ping, the other holds it there. The
    // second is shared because the ping function must be copyable, which a plain future is not.
    std::promise<void> pingEntered;
    std::promise<void> releasePing;
    std::shared_future<void> released = releasePing.get_future().share();
    FileServerHeartbeat::Options options;
    options.ping = [&pingEntered, released](const QString&) {
        // A promise can be set only once, so this ping serves a single check. The period of 5
        // ordinary seconds keeps a second one away.
        pingEntered.set_value();
        released.wait();
        return true;
    };
    RecordingCallback callback;
    {
        FileServerHeartbeat heartbeat(callback, options);
        heartbeat.Start(QStringLiteral("//filer/share"), 5, 5);
        pingEntered.get_future().wait();
        heartbeat.Stop(1); // returns although the check is still inside the ping
        EXPECT_EQ(heartbeat.GetStatus(), FileServerHeartbeat::Unknown);
        // Has to come before the end of the block: the destructor waits for the worker, and the
        // worker waits for this.
        releasePing.set_value();
    } // the destructor joins the worker
    // Only the Unknown of the start. The ping did return true, but after the stop, so no Alive is
    // reported.
    EXPECT_EQ(callback.Statuses(), std::vector<int>{ 0 });
}

} // namespace

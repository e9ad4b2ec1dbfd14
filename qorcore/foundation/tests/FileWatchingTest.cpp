/*
 * Runs the folder watcher, the file tracker and the folder walker on real temporary folders and
 * compares what they report with exact lists. Each recording class overrides the callbacks and
 * stores what arrives; the tests act on the disk, wait for the report that proves the action was
 * noticed, and only then go on. Watcher reports are guarded by a mutex and a condition variable,
 * while tracker notifications are awaited by running the Qt event loop. A wait that times out
 * returns what it has, so a lost report shows as a failed comparison and not as a hang.
 */
#include "qorcore/foundation/DirWalker.h"
#include "qorcore/foundation/DirectoryWatcher.h"
#include "qorcore/foundation/FileChangeEvent.h"
#include "testsupport/TestFiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <tuple>
#include <vector>

namespace {

// A safety net only: every wait below ends as soon as the awaited report arrives.
constexpr int kPatienceMs = 20000;

using Report = std::pair<QString, int>; // name, kind

// Must outlive the watcher that reports to it, so every test declares it first; locals are
// destroyed in reverse order.
class RecordingWatcherCallback : public DirectoryWatcher::Callback
{
public:
    void OnFileEvent(const QString& /*folder*/, const QString& name, DirectoryWatcher::FileEventType kind) override
    {
        std::lock_guard lock(m_mutex);
        m_reports.emplace_back(name, int(kind));
        m_changed.notify_all();
    }
    // Waits until the report is among those received and returns everything received so far.
    std::vector<Report> WaitFor(const Report& wanted)
    {
        std::unique_lock lock(m_mutex);
        // The predicate is checked before sleeping, so a report that came before this call counts
        // as well. After a timeout the list is returned without the wanted entry, and the caller's
        // comparison has to catch that.
        m_changed.wait_for(lock, std::chrono::milliseconds(kPatienceMs),
                           [&] { return std::find(m_reports.begin(), m_reports.end(), wanted) != m_reports.end(); });
        return m_reports;
    }
    std::vector<Report> TakeAll()
    {
        std::lock_guard lock(m_mutex);
        // Taking and emptying the list under one lock means a report lands either in the returned
        // list or in the next one, never in both or in neither.
        return std::exchange(m_reports, {});
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Report> m_reports;
};

// Keeps the order of arrival. For example, kinds 1, 3, 3, 2 filtered with { 1, 2 } give 1, 2,
// which hides repeated write reports.
std::vector<Report> Only(const std::vector<Report>& reports, std::initializer_list<int> kinds)
{
    std::vector<Report> kept;
    for (const Report& r : reports)
        if (std::find(kinds.begin(), kinds.end(), r.second) != kinds.end())
            kept.push_back(r);
    return kept;
}

TEST(DirectoryWatcherTest, ReportsWritesRenamesAndDeletesInTheFolderAndItsSubfolders)
{
    QTemporaryDir dir;
    RecordingWatcherCallback callback;
    DirectoryWatcher watcher(callback, dir.path(), 1);
    // The first change must wait for this report; a file written before the folder is being
    // watched could go unnoticed.
    callback.WaitFor({ QString(), DirectoryWatcher::FET_DIR_AVAILABLE });

    ASSERT_TRUE(TestFiles::WriteAll(dir.filePath("a.txt"), "one"));
    ASSERT_TRUE(QFile::rename(dir.filePath("a.txt"), dir.filePath("b.txt")));
    ASSERT_TRUE(QFile::remove(dir.filePath("b.txt")));
    // The removal is the last change, and reports are appended as they arrive, so once it is in
    // the list the reports of the earlier steps are expected there too.
    const auto reports = callback.WaitFor({ "b.txt", DirectoryWatcher::FET_REMOVED });
    // In order: folder available (7, with an empty name), a.txt added (1), a.txt as the old name
    // (4), b.txt as the new name (5), b.txt removed (2).
    const std::vector<Report> expected = { { "", 7 }, { "a.txt", 1 }, { "a.txt", 4 }, { "b.txt", 5 }, { "b.txt", 2 } };
    // Writing may be announced more than once; names, renames and removals come exactly once and in order.
    EXPECT_EQ(expected, Only(reports, { 1, 2, 4, 5, 6, 7 }));
    EXPECT_FALSE(Only(reports, { 3 }).empty());

    // A folder made while watching is watched too; its changes are named relative to the watched folder.
    callback.TakeAll();
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    // The file is written only after the new folder has been reported, so the two steps cannot
    // overlap.
    callback.WaitFor({ "sub", DirectoryWatcher::FET_ADDED });
    ASSERT_TRUE(TestFiles::WriteAll(dir.filePath("sub/c.txt"), "two"));
    const auto inSub = callback.WaitFor({ "sub/c.txt", DirectoryWatcher::FET_ADDED });
    EXPECT_NE(inSub.end(), std::find(inSub.begin(), inSub.end(), Report{ "sub/c.txt", 1 }));
}

TEST(DirectoryWatcherTest, FolderThatIsMissingOrVanishesIsPickedUpWhenItComes)
{
    QTemporaryDir parent;
    const QString folder = parent.filePath("later");
    RecordingWatcherCallback callback;
    DirectoryWatcher watcher(callback, folder, 0, std::chrono::milliseconds(10));
    // The folder may be created only after this report. Otherwise the first opening could succeed
    // and the 6 expected before the 7 would never come.
    callback.WaitFor({ QString(), DirectoryWatcher::FET_DIR_UNAVAILABLE });
    ASSERT_TRUE(QDir(parent.path()).mkdir("later"));
    // However many times it was tried meanwhile, the missing folder is reported once.
    EXPECT_EQ((std::vector<Report>{ { "", 6 }, { "", 7 } }),
              callback.WaitFor({ QString(), DirectoryWatcher::FET_DIR_AVAILABLE }));

    // Without emptying the list, the waits below would be met at once by the 6 and 7 of the first
    // round, and the steps would run ahead of the watcher.
    callback.TakeAll();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    callback.WaitFor({ QString(), DirectoryWatcher::FET_DIR_UNAVAILABLE });
    ASSERT_TRUE(QDir(parent.path()).mkdir("later"));
    callback.WaitFor({ QString(), DirectoryWatcher::FET_DIR_AVAILABLE });
    ASSERT_TRUE(TestFiles::WriteAll(folder + "/back.txt", "x"));
    const auto reports = callback.WaitFor({ "back.txt", DirectoryWatcher::FET_ADDED });
    EXPECT_EQ((std::vector<Report>{ { "", 6 }, { "", 7 }, { "back.txt", 1 } }), Only(reports, { 1, 6, 7 }));
}

TEST(DirectoryWatcherTest, DestructionEndsAWorkerThatIsWaitingForChanges)
{
    QTemporaryDir dir;
    RecordingWatcherCallback callback;
    {
        // The watcher is destroyed at the closing brace, after it has reported the folder and
        // while no change is pending.
        DirectoryWatcher watcher(callback, dir.path(), 0);
        callback.WaitFor({ QString(), DirectoryWatcher::FET_DIR_AVAILABLE });
    }
    {
        // Also while it waits out the retry interval after a failed opening.
        DirectoryWatcher watcher(callback, dir.filePath("missing"), 0, std::chrono::hours(1));
        // Once this report is in, the next attempt is an hour away, so the closing brace is
        // reached in reasonable time only if destruction cuts that wait short.
        callback.WaitFor({ QString(), DirectoryWatcher::FET_DIR_UNAVAILABLE });
    }
    // This file lies in the folder the first watcher observed. With both watchers gone it must add
    // nothing to the 7 of the first and the 6 of the second.
    ASSERT_TRUE(TestFiles::WriteAll(dir.filePath("after.txt"), "x"));
    EXPECT_EQ((std::vector<Report>{ { "", 7 }, { "", 6 } }), callback.TakeAll());
}

TEST(DirectoryWatcherTest, EventTypeTexts)
{
    const char* texts[] = { "FET_NONE",
                            "FET_ADDED",
                            "FET_REMOVED",
                            "FET_MODIFIED",
                            "FET_RENAMED_OLDNAME",
                            "FET_RENAMED_NEWNAME",
                            "FET_DIR_UNAVAILABLE",
                            "FET_DIR_AVAILABLE" };
    // The position in the table is the numeric value of the enumerator, so reordering the enum
    // fails here; the other tests rely on the same numbers.
    for (int kind = 0; kind < 8; ++kind)
        EXPECT_EQ(texts[kind], DirectoryWatcher::GetFileEventTypeString(DirectoryWatcher::FileEventType(kind)));
    EXPECT_EQ("UNKNOWN", DirectoryWatcher::GetFileEventTypeString(DirectoryWatcher::FileEventType(8)));
}

// Puts all four notifications into one list, so their order across kinds can be checked. The list
// has no lock: the callbacks have to run on the thread that calls the waiting methods.
class RecordingTracker : public FileChangeEvent
{
public:
    void OnFileChanged() override { seen.push_back(kChanged); }
    void OnFileRemoved() override { seen.push_back(kRemoved); }
    void OnFileCreated() override { seen.push_back(kCreated); }
    void OnProcessTerminated() override { seen.push_back(kProcessEnded); }

    // Runs the event loop until the code arrives at or after index from; returns what arrived so far.
    std::vector<int> WaitFor(int code, size_t from)
    {
        QDeadlineTimer patience(kPatienceMs);
        // The search starts afresh each time, because a push_back may invalidate iterators. The
        // clamp keeps the start within the list: with from 5 and 3 entries it begins at the end
        // and finds nothing.
        const auto arrived = [&] {
            return std::find(seen.begin() + std::min(from, seen.size()), seen.end(), code) != seen.end();
        };
        while (!arrived() && !patience.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return seen;
    }
    // Runs the event loop until count notifications have arrived.
    std::vector<int> WaitForCount(size_t count)
    {
        // The count is the total since construction, not the number of new notifications.
        QDeadlineTimer patience(kPatienceMs);
        while (seen.size() < count && !patience.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return seen;
    }
    std::vector<int> seen;
};

bool SetWriteTime(const QString& path, qint64 secondsSinceEpoch)
{
    // setFileTime needs an open file, and ReadWrite opens it without truncating the content. The
    // result is false if either step fails.
    QFile file(path);
    return file.open(QIODevice::ReadWrite)
           && file.setFileTime(QDateTime::fromSecsSinceEpoch(secondsSinceEpoch), QFileDevice::FileModificationTime);
}

TEST(FileChangeEventTest, ReportsChangesUntilResetThenRemovalAndCreation)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tracked.txt");
    ASSERT_TRUE(TestFiles::WriteAll(path, "first"));
    // Fixed stamps far apart make the later change certain, whatever the resolution of the clock
    // or file system. The stamp is set before tracking begins, so it is the starting point.
    ASSERT_TRUE(SetWriteTime(path, 1'000'000));
    RecordingTracker tracker;
    EXPECT_TRUE(tracker.InitiateFileTracking(path));
    EXPECT_EQ(path, tracker.GetTrackedPath());
    EXPECT_FALSE(tracker.CheckForFileModification());

    ASSERT_TRUE(SetWriteTime(path, 2'000'000));
    EXPECT_TRUE(tracker.CheckForFileModification());
    const std::vector<int> first = tracker.WaitFor(FileChangeEvent::kChanged, 0);
    // An assertion that ends the test, since front() on an empty vector is undefined.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(FileChangeEvent::kChanged, first.front());

    // Until the owner resets the time, any change in the folder reports the file changed again.
    const size_t before = tracker.seen.size();
    ASSERT_TRUE(TestFiles::WriteAll(dir.filePath("other.txt"), "x"));
    // Starting at the earlier size skips the reports already received; from 0 the wait would end
    // at once on an old one.
    tracker.WaitFor(FileChangeEvent::kChanged, before);
    tracker.ResetFileModificationTime();
    EXPECT_FALSE(tracker.CheckForFileModification());
    ASSERT_TRUE(QFile::remove(path));
    tracker.WaitFor(FileChangeEvent::kRemoved, 0);
    ASSERT_TRUE(TestFiles::WriteAll(path, "again"));
    tracker.WaitFor(FileChangeEvent::kCreated, 0);
    // One write can arrive as several notifications, so runs of the same report count once.
    std::vector<int> runs = tracker.seen;
    // For example, changed, changed, removed, created, changed becomes changed, removed, created,
    // changed. Only the first three are compared, as the new file may be reported as changed
    // afterwards.
    runs.erase(std::unique(runs.begin(), runs.end()), runs.end());
    EXPECT_EQ((std::vector<int>{ FileChangeEvent::kChanged, FileChangeEvent::kRemoved, FileChangeEvent::kCreated }),
              std::vector<int>(runs.begin(), runs.begin() + std::min<size_t>(3, runs.size())));

    // Nothing arrives once tracking has stopped.
    tracker.StopTracking();
    // Notifications already queued are delivered before the list is copied, so they cannot be
    // mistaken for late ones after the removal.
    QCoreApplication::processEvents();
    const std::vector<int> seen = tracker.seen;
    ASSERT_TRUE(QFile::remove(path));
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, tracker.seen);
}

TEST(FileChangeEventTest, TracksTheEndOfAProcessAndCanKillIt)
{
    QTemporaryDir dir;
    RecordingTracker tracker;
    EXPECT_FALSE(tracker.KillTrackedProcess());

    QProcess editor;
    editor.start("sleep", { "600" });
    // processId() is 0 until the program runs, so the start has to be awaited before the id is
    // handed over.
    ASSERT_TRUE(editor.waitForStarted());
    tracker.InitiateFileAndProcessTracking(dir.filePath("edited.txt"), pid_t(editor.processId()));
    EXPECT_TRUE(tracker.KillTrackedProcess());
    // The tracked file is never created, so the end of the process is the single report expected.
    EXPECT_EQ(std::vector<int>{ FileChangeEvent::kProcessEnded }, tracker.WaitForCount(1));
    // Lets QProcess notice the end; its destructor would otherwise treat the program as still
    // running.
    editor.waitForFinished();
}

class RecordingWalk : public DirWalker::Callback
{
public:
    bool Visit(const QString& folder, const QString& name, int kind) override
    {
        // Cuts the temporary path off, so the expected lists can be fixed: root itself becomes an
        // empty string and root/A becomes /A.
        visits.emplace_back(folder.mid(root.size()), name, kind);
        return name != stopAt;
    }
    QString root;
    QString stopAt;
    std::vector<std::tuple<QString, QString, int>> visits;
};

TEST(DirWalkerTest, ShowsFoldersWithTheirSubtreesBeforeFilesAndStopsAtOnce)
{
    // root/A/B/b1, root/A/a1, root/A/loop -> root, root/r1: one folder a level, so the listing order is fixed.
    QTemporaryDir dir;
    QDir root(dir.path());
    ASSERT_TRUE(root.mkpath("A/B"));
    ASSERT_TRUE(TestFiles::WriteAll(dir.filePath("A/B/b1"), "") && TestFiles::WriteAll(dir.filePath("A/a1"), "")
                && TestFiles::WriteAll(dir.filePath("r1"), ""));
    // The link points back to the root. A walk that followed it would come round again, so it is
    // expected as kind 1, like a file, and not as a folder.
    ASSERT_TRUE(QFile::link(dir.path(), dir.filePath("A/loop")));

    RecordingWalk all;
    all.root = dir.path();
    // The trailing slash is deliberate: the root's own entries are still expected with an empty
    // folder, so the slash must not reach Visit. The second walk passes the path without it.
    DirWalker::Walk(dir.path() + "/", all);
    std::vector<std::tuple<QString, QString, int>> expected = { { "", "A", 2 },      { "/A", "B", 2 },
                                                                { "/A/B", "b1", 1 }, { "/A", "a1", 1 },
                                                                { "/A", "loop", 1 }, { "", "r1", 1 } };
    // The two files of A come in the system's order.
    auto visits = all.visits;
    // Entries 3 and 4 are the files of A. The size is compared first, so a walk that came out
    // short is not indexed past its end.
    if (visits.size() == expected.size() && std::get<1>(visits[3]) == "loop")
        std::swap(visits[3], visits[4]);
    EXPECT_EQ(expected, visits);

    RecordingWalk stopped;
    stopped.root = dir.path();
    stopped.stopAt = "B";
    DirWalker::Walk(dir.path(), stopped);
    // What remains is A and then B, the folder where Visit returned false. Neither b1 inside B nor
    // the later a1 and r1 may be visited.
    expected.resize(2);
    EXPECT_EQ(expected, stopped.visits);
}

} // namespace

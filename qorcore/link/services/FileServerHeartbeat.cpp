/*
 * Tests whether a folder can be reached and gives back what is written to it, either once on the
 * caller's thread or repeatedly on a worker thread. A check pings the server named in the path, if
 * there is one, then puts a small random text file there, copies it back and compares the two.
 * Start launches Work, which alternates CheckNow and Pause and reports changes of state through
 * the callback. Stop clears m_running and wakes the worker, and the worker sets m_workerDone when
 * it is through; both signals use the same lock and condition variable.
 */
#include "qorcore/link/services/FileServerHeartbeat.h"

#include "qorcore/foundation/CCrashHandler.h"
#include "qorcore/foundation/CTempFile.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/StringHelper.h"
#include "qorcore/foundation/SystemHelpers.h"
#include "qorcore/foundation/TextFileContainer.h"
#include "qorcore/math/RandomDataGenerator.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

#include <algorithm>
#include <system_error>

unsigned long long FileServerHeartbeat::uniqueIndex = 0;
CriticalSectionWrapper FileServerHeartbeat::uniqueIndexLock;

namespace {

// Lower limit of both periods: alive 1 and dead 60 become 5 and 60.
constexpr unsigned kShortestPeriod = 5; // seconds
constexpr int kStopWaitMs = 5000;
constexpr int kStopSliceMs = 200; // how long Stop waits before delivering events again
constexpr unsigned long kPingTimeoutMs = 2000;

// Writes the source's bytes over the destination (created or truncated); false unless every byte arrived.
bool CopyOver(const QString& source, const QString& destination)
{
    QFile in(source);
    QFile out(destination);
    // The source is opened first, so a source that cannot be read leaves the destination
    // untouched.
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // An empty source skips the loop and counts as copied. An empty block before the end means
    // that reading failed.
    while (!in.atEnd()) {
        const QByteArray block = in.read(64 * 1024);
        if (block.isEmpty() || out.write(block) != block.size())
            return false;
    }
    // Writes are buffered, so an error may show only at the flush; its result is part of the
    // answer.
    return in.error() == QFileDevice::NoError && out.flush();
}

} // namespace

bool FileServerHeartbeat::PingServer(const QString& server)
{
    return DoPingCommand(server, 1, kPingTimeoutMs) == 1;
}

FileServerHeartbeat::FileServerHeartbeat(Callback& callback, Options options)
    : m_callback(callback), m_options(std::move(options))
{}

FileServerHeartbeat::~FileServerHeartbeat()
{
    // Stop may give up with the thread still joinable, and destroying a joinable std::thread
    // terminates the process, hence the join after it.
    Stop(0);
    if (m_worker.joinable())
        m_worker.join();
}

void FileServerHeartbeat::Start(const QString& folder, unsigned alivePeriod, unsigned deadPeriod)
{
    Stop(0);
    // A worker that outlasted Stop's wait must be gone before the fields it reads change.
    if (m_worker.joinable())
        m_worker.join();
    m_folder = folder;
    m_alivePeriod = std::max(alivePeriod, kShortestPeriod);
    m_deadPeriod = std::max(deadPeriod, kShortestPeriod);
    // Set before the thread exists: Work would leave its loop at once if it still found false
    // here.
    m_running = true;
    m_workerDone = false;
    try {
        m_worker = std::thread([this] {
            CCrashHandler::SetThreadExceptionHandlers();
            Work();
        });
    } catch (const std::system_error&) {
        m_running = false;
        m_workerDone = true;
    }
}

void FileServerHeartbeat::Stop(int dontWait)
{
    if (!m_worker.joinable())
        return;
    {
        // Changed under the lock so that it cannot fall between Pause's test of the flag and its
        // going to sleep. The worker would miss the notification then and sleep out its whole
        // period.
        std::lock_guard<std::mutex> guard(m_wakeLock);
        m_running = false;
    }
    m_wake.notify_all();
    if (dontWait != 0)
        return;
    const QDeadlineTimer deadline(kStopWaitMs);
    for (;;) {
        {
            // Held only during the wait: the worker needs this lock to set m_workerDone, and so
            // must not find it taken while events are delivered.
            std::unique_lock<std::mutex> guard(m_wakeLock);
            // The last slice shrinks to what is left of the limit: with 120 ms remaining it waits
            // 120, not 200.
            const auto slice = std::chrono::milliseconds(std::min<qint64>(kStopSliceMs, deadline.remainingTime()));
            if (m_wake.wait_for(guard, slice, [this] { return m_workerDone.load(); }))
                break;
        }
        if (deadline.hasExpired())
            return;
        // A callback may be waiting for this thread's event loop; without it the worker could not finish.
        QCoreApplication::processEvents();
    }
    // The worker has set m_workerDone, so only its last notification and its return are left to
    // wait for.
    m_worker.join();
}

bool FileServerHeartbeat::Pause(unsigned seconds)
{
    std::unique_lock<std::mutex> guard(m_wakeLock);
    // wait_for returns the predicate's value, so the result is true when the time ran out with the
    // worker still wanted. The predicate is also tested before sleeping, so a stop made during a
    // check ends the pause at once.
    return !m_wake.wait_for(guard, seconds * m_options.second, [this] { return !m_running.load(); });
}

void FileServerHeartbeat::Work()
{
    // Each run begins with a report of Unknown, so a first result of Alive or Dead counts as a
    // change and is reported too.
    m_status = Unknown;
    m_callback.StatusChanged(m_folder, Unknown);
    while (m_running) {
        const StatusType result = CheckNow(m_folder, FullCheck);
        // The flag is read again because a check can take long; a result that arrives after the
        // stop is dropped.
        if (m_running && result != m_status) {
            m_status = result;
            m_callback.StatusChanged(m_folder, result);
        }
        if (!Pause(m_status == Alive ? m_alivePeriod : m_deadPeriod))
            break;
    }
    {
        // Set under the lock, so that Stop cannot miss the change between testing it and waiting.
        std::lock_guard<std::mutex> guard(m_wakeLock);
        m_workerDone = true;
    }
    m_wake.notify_all();
}

unsigned long long FileServerHeartbeat::NextUniqueIndex()
{
    CriticalSectionLock lock(uniqueIndexLock);
    return uniqueIndex++;
}

QString FileServerHeartbeat::NetworkServer(const QString& folder)
{
    if (folder.size() < 4 || !folder.startsWith(QLatin1String("//")) || folder[2] == QLatin1Char('/'))
        return {};
    // For "//nas/share/" the slash is found at 5 and three characters from 2 give "nas". Without
    // another slash the rest of the string is the server.
    const qsizetype end = folder.indexOf(QLatin1Char('/'), 2);
    return folder.mid(2, end < 0 ? -1 : end - 2);
}

QString FileServerHeartbeat::TestFileName(const QString& folder, const QDateTime& localTime, int random,
                                          unsigned long long index)
{
    // The index is unique only within this process; the time and the random number help to tell
    // apart the files of other processes using the same folder.
    return QorFormat(QStringLiteral("%sfshb-%s-%d-%llu.dat"), folder,
                     localTime.toString(QStringLiteral("yyyyMMddHHmmss")), random, index);
}

FileServerHeartbeat::StatusType FileServerHeartbeat::CheckNow(const QString& folder, CheckType type)
{
    if (folder.isEmpty())
        return Unknown;
    QString path = folder;
    StringHelper::EnsureTrailingBS(path);
    const QString server = NetworkServer(path);
    // A folder that names no server skips the ping. An unanswered ping ends the check before any
    // file access.
    if (!server.isEmpty() && !m_options.ping(server))
        return Dead;
    if (type == ReachabilityOnly)
        return Alive;

    const unsigned long long index = NextUniqueIndex();
    RandomDataGenerator random;
    random.Seed(-1);
    const QString testFile = TestFileName(path, QDateTime::currentDateTime(), int(10000 * random.Random()), index);
    // A draw of 0.5 gives a length of 45, and in the loop below the character 79, an 'O'.
    const int length = int(70 * random.Random()) + 10;
    QString line;
    line.reserve(length);
    for (int i = 0; i < length; ++i)
        line += QChar(char16_t(int(94 * random.Random()) + 32));

    TextFileContainer written;
    written.DisableSafeMode();
    written.AddLine(line);
    const CTempFile sent(QStringLiteral("FSH"), QStringLiteral("dat"));
    if (!sent.WasCreated() || !written.SaveToFileDirect(sent.GetPathName(), 0))
        return Dead;
    if (!CopyOver(sent.GetPathName(), testFile)) {
        // A copy that broke off may have left a partial file behind.
        QFile::remove(testFile);
        return Dead;
    }
    StatusType result = Dead;
    const CTempFile received(QStringLiteral("FSH"), QStringLiteral("dat"));
    // Copying the file back and comparing it finds a folder that accepts a write but does not
    // return the same content.
    if (received.WasCreated() && CopyOver(testFile, received.GetPathName())) {
        TextFileContainer readBack;
        readBack.DisableSafeMode();
        if (readBack.LoadFromFileDirect(received.GetPathName()))
            result = readBack == written ? Alive : Dead;
    }
    QFile::remove(testFile);
    return result;
}

FileServerHeartbeat::StatusType FileServerHeartbeat::CheckNowWithRetry(const QString& folder, unsigned long tries,
                                                                       unsigned long pauseMs, CheckType type)
{
    return CheckNowWithRetry(folder, tries, pauseMs, type, PingServer);
}

FileServerHeartbeat::StatusType FileServerHeartbeat::CheckNowWithRetry(const QString& folder, unsigned long tries,
                                                                       unsigned long pauseMs, CheckType type,
                                                                       const PingFunction& ping)
{
    for (unsigned long made = 1;; ++made) {
        // The checker keeps a reference to the callback, so the callback is declared first and
        // outlives it. Start is not called, so no thread is involved.
        FileServerHeartbeatCallbackNULL quiet;
        FileServerHeartbeat checker(quiet, Options{ ping });
        if (checker.CheckNow(folder, type) == Alive)
            return Alive;
        // Tested after the check, so one always runs; 3 tries mean at most three checks with two
        // sleeps between them. The Unknown of an empty folder also ends as Dead.
        if (made >= std::max(1UL, tries))
            return Dead;
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
}

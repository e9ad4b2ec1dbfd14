/*
 * Keeps a process-wide stack of sessions and carries out text file loads, saves and appends for
 * the newest one on a worker thread. Opening a session registers g_route with TextFileContainer; a
 * call arriving there goes to DoSafeModeOperation, which records path and type in the session, has
 * the installed runner or Start launch the operation, and waits for its end. Worker and progress
 * display share the session's fields, and StopNow carries a cancel to the worker. Recovery copies
 * that Store leaves behind are what the session's destructor finds and reports.
 */
#include "qorcore/foundation/SafeModeSession.h"

#include "qorcore/foundation/CCrashHandler.h"
#include "qorcore/foundation/FreeHelpers.h"
#include "qorcore/foundation/QorHash.h"
#include "qorcore/foundation/QorHashSHA256.h"
#include "qorcore/foundation/StopNow.h"
#include "qorcore/foundation/StringHelper.h"
#include "qorcore/foundation/TextFileContainer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <vector>

namespace {

// State shared by all sessions of the process. The lock guards every member except runner, which
// is atomic and read without it.
struct SessionRegistry
{
    std::mutex lock;
    std::vector<SafeModeSession*> stack; // the newest last
    int counter = 0;
    QString root;
    int serverTries = 24;
    std::chrono::milliseconds serverInterval{ 5000 };
    SafeModeSession::RecoveryPresenter presenter;
    std::atomic<SafeModeProgressRunner*> runner{ nullptr };
};

SessionRegistry& Registry()
{
    // Made on first use, so it exists even when another static object's constructor asks for it.
    static SessionRegistry registry;
    return registry;
}

class SafeModeRoute : public TextFileSafeModeRoute
{
public:
    bool IsSessionOpen() const override { return SafeModeSession::IsSafeModeSessionActive(); }
    bool Load(TextFileContainer& container, const QString& path) override
    {
        return SafeModeSession::DoSafeModeOperation(container, path, SMOT_LOAD);
    }
    bool Save(TextFileContainer& container, const QString& path, int) override
    {
        return SafeModeSession::DoSafeModeOperation(container, path, SMOT_SAVE);
    }
    bool Append(TextFileContainer& container, const QString& path) override
    {
        return SafeModeSession::DoSafeModeOperation(container, path, SMOT_APPEND);
    }
};

// Static because TextFileContainer is given its address, which has to stay valid after the session
// that registered it is gone.
SafeModeRoute g_route;

// The caller holds the registry's lock.
QString RootOf(const SessionRegistry& registry)
{
    if (!registry.root.isEmpty())
        return registry.root;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// Waits for the folder to be reachable; false when it stays away for every try or the user cancels.
bool WaitForFolder(const QString& folder)
{
    int tries = 0;
    std::chrono::milliseconds interval{ 0 };
    {
        // The settings are copied so that the lock is not held during the wait, which can last
        // minutes and would block every other user of the registry.
        SessionRegistry& registry = Registry();
        std::lock_guard guard(registry.lock);
        tries = registry.serverTries;
        interval = registry.serverInterval;
    }
    for (int attempt = 0; attempt < tries; ++attempt) {
        if (StopNow)
            return false;
        if (QFileInfo(folder).isDir())
            return true;
        // No pause follows the last try: with 24 tries 5000 ms apart there are 23 pauses, about
        // 115 seconds.
        if (attempt + 1 < tries) {
            // Waits in short steps so that a cancel is seen at once.
            const auto until = std::chrono::steady_clock::now() + interval;
            while (!StopNow && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::min(interval, std::chrono::milliseconds(20)));
        }
    }
    return false;
}

// Writes the source's bytes to the target, which is replaced only once the whole content is written; a cancel
// leaves the target as it was.
bool StoreFile(const QString& source, const QString& target)
{
    QFile in(source);
    // QSaveFile writes to a temporary file and renames it over the target in commit; cancelWriting
    // makes that commit impossible.
    QSaveFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    char buffer[65536];
    for (;;) {
        if (StopNow) {
            out.cancelWriting();
            return false;
        }
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            out.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
        if (out.write(buffer, n) != n) {
            out.cancelWriting();
            return false;
        }
    }
    return out.commit();
}

} // namespace

// The caller's filesSafe is kept by reference and written again by the destructor, so it must
// outlive the session. The folder name joins the time to the second with a counter padded to three
// digits (7 gives "007"), which keeps sessions opened within the same second apart.
SafeModeSession::SafeModeSession(const QString& applicationName, const QString& sessionName, bool& filesSafe,
                                 bool offerRecovery, bool allowOpening)
    : m_offerRecovery(offerRecovery), m_allowOpening(allowOpening), m_filesSafe(filesSafe)
{
    m_filesSafe = false;
    const QString application = CleanName(applicationName, QStringLiteral("FileGuardApp"));
    const QString session = CleanName(sessionName, QStringLiteral("FileGuardSession"));
    SessionRegistry& registry = Registry();
    {
        std::lock_guard guard(registry.lock);
        m_sessionDir = QStringLiteral("%1/%2FileRecovery/%3-%4-%5/")
                           .arg(RootOf(registry), application,
                                QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")))
                           .arg(registry.counter++, 3, 10, QLatin1Char('0'))
                           .arg(session);
        registry.stack.push_back(this);
    }
    QDir().mkpath(m_sessionDir);
    TextFileContainer::SetSafeModeRoute(&g_route);
}

SafeModeSession::~SafeModeSession()
{
    SessionRegistry& registry = Registry();
    bool newest = false;
    {
        std::lock_guard guard(registry.lock);
        // Has to be asked before the erase below, after which this session is no longer on the
        // stack.
        newest = !registry.stack.empty() && registry.stack.back() == this;
        // A session closed out of turn leaves its folder as it is, but never a dangling entry on the stack.
        std::erase(registry.stack, this);
    }
    if (!newest) {
        m_filesSafe = false;
        return;
    }
    // rmdir removes only an empty folder, so the search for files is needed only when something
    // kept the folder in place.
    RemoveEmptySubdirectories(m_sessionDir);
    QDir().rmdir(m_sessionDir);
    CStringArray files;
    if (QFileInfo(m_sessionDir).isDir())
        FindAllFilesRecursive(m_sessionDir, files, QStringLiteral("*"));
    // A successful Store deletes its copy, so a file still here belongs to a save or append that
    // did not get through to the end.
    m_filesSafe = files.GetSize() == 0;
    if (m_filesSafe || !m_offerRecovery)
        return;
    // The presenter is copied and called without the lock: it may show a dialog for a long time,
    // and a call from it into a function that takes the registry's lock would otherwise deadlock.
    RecoveryPresenter presenter;
    {
        std::lock_guard guard(registry.lock);
        presenter = registry.presenter;
    }
    if (presenter)
        presenter(*this, QStringList(files.values().begin(), files.values().end()));
}

// The parameter refers to a member of this session; taking the lock before copying it keeps the
// worker from changing the text halfway through the copy.
QString SafeModeSession::Read(const QString& field) const
{
    std::lock_guard guard(m_textLock);
    return field;
}

void SafeModeSession::Write(QString& field, const QString& value)
{
    std::lock_guard guard(m_textLock);
    field = value;
}

bool SafeModeSession::IsSafeModeSessionActive()
{
    SessionRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    return !registry.stack.empty();
}

// The lock covers only the lookup. The pointer stays good just as long as that session is open, so
// sessions must not be closed while an operation runs.
SafeModeSession* SafeModeSession::Newest()
{
    SessionRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    return registry.stack.empty() ? nullptr : registry.stack.back();
}

// For example, "/srv/a/../b:1/c.txt" is cleaned to "/srv/b:1/c.txt" and becomes "srv/b1/c.txt".
QString SafeModeSession::GetLocalPathForFile(const QString& path)
{
    if (path.isEmpty())
        return QString();
    // Normalised as an absolute path first, so no ".." can lead out of the session folder.
    QString local = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    local.remove(QLatin1Char(':'));
    while (local.startsWith(QLatin1Char('/')))
        local.remove(0, 1);
    // Checked after the colons are gone, because their removal can form a new "..": "/a/.:./b"
    // turns into "a/../b" and is refused.
    if (local.isEmpty() || local.endsWith(QLatin1Char('/'))
        || local.split(QLatin1Char('/')).contains(QLatin1String("..")))
        return QString();
    return local;
}

// "My App: 2" becomes "MyApp2"; a name made only of removed characters gives the fallback, so the
// folder name never has an empty part.
QString SafeModeSession::CleanName(const QString& name, const QString& fallback)
{
    static const QString removed = QStringLiteral("\\/ \n\t,:*?\"<>|");
    QString clean;
    for (QChar c : name)
        if (!removed.contains(c))
            clean.append(c);
    return clean.isEmpty() ? fallback : clean;
}

void SafeModeSession::SetRecoveryRoot(const QString& folder)
{
    SessionRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    registry.root = folder;
}

QString SafeModeSession::RecoveryRoot()
{
    SessionRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    return RootOf(registry);
}

void SafeModeSession::SetServerWait(int tries, std::chrono::milliseconds interval)
{
    SessionRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    // At least one try, since with none WaitForFolder would fail without looking at the folder.
    registry.serverTries = std::max(1, tries);
    registry.serverInterval = interval;
}

SafeModeSession::RecoveryPresenter SafeModeSession::SetRecoveryPresenter(RecoveryPresenter presenter)
{
    SessionRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    return std::exchange(registry.presenter, std::move(presenter));
}

// Path, type and a result of 0 are set before the operation starts, because the worker reads the
// first two from the session and an operation that never ran must count as failed. The type also
// has to be there before DescribeOperation, which picks its verb from it.
bool SafeModeSession::DoSafeModeOperation(TextFileContainer& container, const QString& path, SafeModeOpType type)
{
    SafeModeSession* session = Newest();
    if (!session)
        return false;
    session->SetFilePath(path);
    session->SetFileOpResult(0);
    session->SetOpType(type);
    session->SetProgTitle(QStringLiteral("Please Wait..."));
    SafeModeOperation operation(*session, container);
    session->SetProgMessage(operation.DescribeOperation());
    if (SafeModeProgressRunner* runner = Registry().runner.load()) {
        runner->Run(operation);
    } else {
        operation.Start();
    }
    // Without a runner this is where the caller waits for the worker. With one it normally returns
    // at once, and it makes the result below final in either case.
    operation.Join();
    return session->GetFileOpResult() != 0;
}

SafeModeProgressRunner* SafeModeProgressRunner::Install(SafeModeProgressRunner* runner)
{
    return Registry().runner.exchange(runner);
}

SafeModeOperation::SafeModeOperation(SafeModeSession& session, TextFileContainer& container)
    : m_session(session), m_container(container)
{}

// Destroying a std::thread that is still joinable ends the program, and the worker uses this
// object's members until it returns.
SafeModeOperation::~SafeModeOperation()
{
    Join();
}

QString SafeModeOperation::DescribeOperation() const
{
    QString folder;
    QString file;
    StringHelper::ExtractDirectoryAndFilenameFromPath(m_session.GetFilePath(), folder, file);
    // An append is shown as "Save File" too.
    const QString verb = m_session.GetOpType() == SMOT_LOAD ? QStringLiteral("Load File") : QStringLiteral("Save File");
    return QStringLiteral("%1:\n%2\n\nDirectory:\n%3").arg(verb, file, folder);
}

// An operation runs once: a second call does nothing, whether the worker is still running or done.
// StopNow is cleared before the thread exists, so a cancel left from an earlier operation cannot
// end this one, while a cancel given after the start is kept.
void SafeModeOperation::Start()
{
    if (m_worker.joinable() || m_finished)
        return;
    StopNow = 0;
    m_worker = std::thread([this] { Work(); });
}

// The flag is tested before waiting, so a call made after the end returns true at once. A display
// can call this repeatedly with a short timeout and refresh itself in between.
bool SafeModeOperation::WaitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock guard(m_lock);
    return m_done.wait_for(guard, timeout, [this] { return m_finished.load(); });
}

void SafeModeOperation::Join()
{
    if (m_worker.joinable())
        m_worker.join();
}

void SafeModeOperation::Work()
{
    CCrashHandler::SetThreadExceptionHandlers();
    int result = 0;
    // Nothing thrown by the file work may leave the thread: a failure is a result of 0.
    try {
        result = m_session.GetOpType() == SMOT_LOAD ? Load() : Store();
    } catch (...) {
        result = 0;
    }
    // Stored before m_finished is set, so whoever sees the operation finished reads its final
    // result.
    m_session.SetFileOpResult(result);
    {
        // Setting the flag under the lock keeps the notification from falling between WaitFor's
        // test of the flag and its sleep, where it would be lost until the timeout.
        std::lock_guard guard(m_lock);
        m_finished = true;
    }
    m_done.notify_all();
}

// Returns 1 only after the caller's container has received the lines and stands at its beginning;
// on a failed wait or read it is left untouched.
int SafeModeOperation::Load()
{
    const QString target = m_session.GetFilePath();
    if (!WaitForFolder(QFileInfo(target).absolutePath()))
        return 0;
    m_session.SetProgTitle(QStringLiteral("Reading File Contents..."));
    // Read into a scratch container: the caller's keeps no error from this path and changes only on success.
    TextFileContainer scratch;
    scratch.DisableSafeMode();
    if (!scratch.LoadFromFileDirect(target))
        return 0;
    CStringArray lines;
    scratch.Get(lines);
    m_container.Set(lines);
    m_container.SeekToBegin();
    m_session.SetProgTitle(QStringLiteral("Cleaning up..."));
    return 1;
}

// Gives 1 only when the stored file has been read back with the same digest as the recovery copy.
// A failure after that copy is written leaves it in the session folder, under the target's own
// path, for the destructor to find.
int SafeModeOperation::Store()
{
    const QString target = m_session.GetFilePath();
    const QString local = SafeModeSession::GetLocalPathForFile(target);
    if (local.isEmpty())
        return 0;
    const QString recovery = m_session.GetSessionDir() + local;
    if (!EnsureDirectoryExists(recovery))
        return 0;
    const QString folder = QFileInfo(target).absolutePath();
    TextFileContainer scratch(m_container);
    scratch.DisableSafeMode();
    m_session.SetProgTitle(QStringLiteral("Writing File..."));
    // The two branches wait at different points. A plain save writes its recovery copy first, so
    // the text is on the local disk even when the target's folder stays away; an append starts
    // from the stored file and therefore needs the folder before anything else.
    if (m_session.GetOpType() == SMOT_APPEND) {
        // An append is the stored file with the new lines after it, saved and checked like any save.
        if (!WaitForFolder(folder))
            return 0;
        // QFile::copy refuses to overwrite, so a copy left by an earlier failure has to go first.
        // When the target does not exist yet, the append starts with no file.
        QFile::remove(recovery);
        if (QFile::exists(target) && !QFile::copy(target, recovery))
            return 0;
        if (!scratch.AppendToFileDirect(recovery))
            return 0;
    } else {
        if (!scratch.SaveToFileDirect(recovery, 1))
            return 0;
        if (!WaitForFolder(folder))
            return 0;
    }
    m_session.SetProgTitle(QStringLiteral("Storing File..."));
    if (!StoreFile(recovery, target))
        return 0;
    m_session.SetProgTitle(QStringLiteral("Verifying Stored File..."));
    QorHashSHA256 first;
    QorHashSHA256 second;
    const QString kept = HashFileContentsToString(recovery, first);
    // The test for an empty digest comes first because two empty results would compare equal and
    // pass as a match.
    if (kept.isEmpty() || kept != HashFileContentsToString(target, second))
        return 0;
    m_session.SetProgTitle(QStringLiteral("Cleaning up..."));
    QFile::remove(recovery);
    return 1;
}

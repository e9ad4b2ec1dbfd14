#pragma once
// Safe mode for text files on network shares. While a SafeModeSession is open, every TextFileContainer load,
// save and append that has safe mode left on runs in a worker thread behind a progress display that can cancel.
// A save first writes a recovery copy into the session's folder on the local disk, then stores the file on its
// target (replacing it only once the new content is complete), reads the stored file back and deletes the
// recovery copy only when both digests match. When the session ends, copies still there are reported to the
// caller and, if wanted, offered to the user.
//
// Sessions form a stack opened and closed on one thread; the newest open session is the one in force.
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class TextFileContainer;

enum SafeModeOpType : int { SMOT_LOAD = 0, SMOT_SAVE = 1, SMOT_APPEND = 2 };

class SafeModeSession
{
public:
    // What the user is shown when copies remain at the session's end: the session and the copies' full paths.
    using RecoveryPresenter = std::function<void(const SafeModeSession& session, const QStringList& files)>;

    // filesSafe is set false now and, at the end of the session, true when no recovery copy was left behind.
    SafeModeSession(const QString& applicationName, const QString& sessionName, bool& filesSafe,
                    bool offerRecovery = true, bool allowOpening = true);
    virtual ~SafeModeSession();
    SafeModeSession(const SafeModeSession&) = delete;
    SafeModeSession& operator=(const SafeModeSession&) = delete;

    // The folder that receives the recovery copies, ending in '/'.
    QString GetSessionDir() const { return m_sessionDir; }
    bool OffersRecovery() const { return m_offerRecovery; }
    bool AllowsOpening() const { return m_allowOpening; }

    // The operation in progress. The worker writes these while the progress display reads them.
    void SetFilePath(const QString& path) { Write(m_filePath, path); }
    QString GetFilePath() const { return Read(m_filePath); }
    void SetProgTitle(const QString& title) { Write(m_progTitle, title); }
    QString GetProgTitle() const { return Read(m_progTitle); }
    void SetProgMessage(const QString& message) { Write(m_progMessage, message); }
    QString GetProgMessage() const { return Read(m_progMessage); }
    void SetFileOpResult(int result) { m_fileOpResult = result; }
    int GetFileOpResult() const { return m_fileOpResult; }
    void SetOpType(SafeModeOpType type) { m_opType = type; }
    SafeModeOpType GetOpType() const { return m_opType; }

    static bool IsSafeModeSessionActive();
    // The session in force, or null.
    static SafeModeSession* Newest();
    // Where the recovery copy of path lives below a session folder: the absolute, normalised path without its
    // leading '/' and without ':'. Empty when the path has no file name.
    static QString GetLocalPathForFile(const QString& path);
    // The name with separators, blanks, commas and characters that no file name may hold removed; fallback when
    // nothing is left.
    static QString CleanName(const QString& name, const QString& fallback);

    // The folder under which "<application>FileRecovery" folders are made (the user's data folder unless set).
    static void SetRecoveryRoot(const QString& folder);
    static QString RecoveryRoot();
    // How long an operation waits for the target's folder to be reachable: tries, interval apart.
    static void SetServerWait(int tries, std::chrono::milliseconds interval);
    // Installs what shows the remaining copies to the user (the File Recovery dialog); returns the previous one.
    static RecoveryPresenter SetRecoveryPresenter(RecoveryPresenter presenter);

    // Runs the operation through the progress display; false without an open session or when it failed.
    static bool DoSafeModeOperation(TextFileContainer& container, const QString& path, SafeModeOpType type);

private:
    QString Read(const QString& field) const;
    void Write(QString& field, const QString& value);

    const bool m_offerRecovery;
    const bool m_allowOpening;
    bool& m_filesSafe;
    QString m_sessionDir;
    mutable std::mutex m_textLock;
    QString m_filePath;
    QString m_progTitle;
    QString m_progMessage;
    std::atomic<int> m_fileOpResult{0};
    std::atomic<SafeModeOpType> m_opType{SMOT_LOAD};
};

// One load, save or append of a container, carried out on a worker thread. The worker is always joined: a
// cancelled operation stops at the next point that looks at StopNow and never outlives this object.
class SafeModeOperation
{
public:
    SafeModeOperation(SafeModeSession& session, TextFileContainer& container);
    ~SafeModeOperation();
    SafeModeOperation(const SafeModeOperation&) = delete;
    SafeModeOperation& operator=(const SafeModeOperation&) = delete;

    SafeModeSession& Session() const { return m_session; }
    // "Save File:\n<name>\n\nDirectory:\n<folder>" (or "Load File") for the session's operation.
    QString DescribeOperation() const;
    // Clears StopNow and starts the worker.
    void Start();
    // Waits up to the time for the worker to end; true once it has.
    bool WaitFor(std::chrono::milliseconds timeout);
    bool IsFinished() const { return m_finished; }
    // Waits for the worker to end.
    void Join();

private:
    void Work();
    int Load();
    int Store();

    SafeModeSession& m_session;
    TextFileContainer& m_container;
    std::thread m_worker;
    std::mutex m_lock;
    std::condition_variable m_done;
    std::atomic<bool> m_finished{false};
};

// Shows the progress of an operation while it runs; the user-interface library installs a modal dialog. It must
// start the operation and return only once the operation has ended.
class SafeModeProgressRunner
{
public:
    virtual ~SafeModeProgressRunner() = default;
    virtual void Run(SafeModeOperation& operation) = 0;
    // Installs the runner (null: operations run without a display); returns the previous one.
    static SafeModeProgressRunner* Install(SafeModeProgressRunner* runner);
};

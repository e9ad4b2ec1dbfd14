#include "tarvix/TarvixApp.h"

#include "platform/CArchive.h"
#include "platform/Exceptions.h"
#include "platform/MessageWindow.h"
#include "platform/Prompts.h"
#include "qorcore/foundation/CCrashHandler.h"
#include "qorcore/foundation/FreeHelpers.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/StringHelper.h"
#include "platform/CTime.h"
#include "tarvix/DRobSel.h"
#include "tarvix/KukaRobotDefault.h"
#include "tarvix/RobInterface.h" // complete type for deleting the robot interface
#include "tarvix/ZKCalDataMap.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <limits>
#include <unistd.h>

namespace {

// The first int32 of a context file in the current form; smaller values are the robot type of the older form,
// which holds a single calibration.
constexpr qint32 kContextMarker = 1000;

bool isRobotType(qint32 type)
{
    return type >= 0 && type <= 3;
}

QString exceptionText(const CException& e)
{
    QString text;
    if (!e.GetErrorMessage(text) || text.isEmpty())
        text = QString::fromLatin1(e.ClassName());
    return text;
}

// Beside a context file, the file as it was before its last save.
QString backupPathOf(const QString& path)
{
    return path + QStringLiteral(".bak");
}

// Makes the file's present content its backup, replacing the old backup in one step; without a file the old
// backup stays. Empty on success, else the reason.
QString keepBackupOf(const QString& path)
{
    const QString backup = backupPathOf(path);
    const QByteArray next = QFile::encodeName(backup + QStringLiteral(".new"));
    ::unlink(next.constData()); // left by a save that was interrupted here
    // A second name for the present file costs no copy, and the save that follows gives the file's own name to
    // new content without touching it. Where a file system has no such names, the bytes are copied.
    if (::link(QFile::encodeName(path).constData(), next.constData()) != 0) {
        if (errno == ENOENT)
            return {};
        QFile in(path);
        QSaveFile out(backup);
        if (!in.open(QIODevice::ReadOnly))
            return in.errorString();
        if (!out.open(QIODevice::WriteOnly) || out.write(in.readAll()) < 0 || !out.commit())
            return out.errorString();
        return {};
    }
    if (::rename(next.constData(), QFile::encodeName(backup).constData()) != 0) {
        const QString reason = GetLastErrorString();
        ::unlink(next.constData());
        return reason;
    }
    return {};
}

enum class ContextRead { Missing, Damaged, Read };

// Reads a context file into a map of its own, so that only a file read to its end can replace the calibrations
// in use. Missing when it cannot be opened; Damaged, with the reason in failure, when it cannot be read whole.
ContextRead readContext(const QString& path, ZKCalDataMap& loaded, QString& failure)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ContextRead::Missing;
    try {
        CArchive ar(&file, CArchive::load, path);
        qint32 first = 0;
        ar >> first;
        if (first < kContextMarker) {
            if (!isRobotType(first))
                ar.Fail(CArchiveException::badSchema);
            ZKCalibration calibration;
            calibration.Serialize(ar);
            calibration.buildOffsetTable = false;
            loaded.m_robotType = first;
            loaded.CopyCalData(calibration);
            loaded.SetActiveCal(calibration.m_calibrationId);
            loaded.SaveCalibration();
        } else {
            loaded.Serialize(ar);
            if (!isRobotType(loaded.m_robotType))
                ar.Fail(CArchiveException::badSchema);
        }
        return ContextRead::Read;
    } catch (const CException& e) {
        failure = exceptionText(e);
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    return ContextRead::Damaged;
}

} // namespace

CTarvixApp::CTarvixApp() : m_pCalDataMap(std::make_unique<ZKCalDataMap>()) {}

CTarvixApp::~CTarvixApp()
{
    CleanUp();
}

void CTarvixApp::CreateRobInterface()
{
    if (!m_pRobInterface && m_pCalDataMap) {
        m_pRobInterface = std::make_unique<RobInterface>(*m_pCalDataMap, m_calLock, m_dataFolder, *this);
        // A prompted connect asks the operator for the robot type and the local address.
        m_pRobInterface->SetRobotSelection(
            [this](int& robotType, bool& resetConnection) { return DRobSel::Ask(*this, robotType, resetConnection); });
    }
}

bool CTarvixApp::Startup(const QString& programPath, const QString& dataRoot)
{
    CCrashHandler::SetProcessExceptionHandlers();
    CCrashHandler::SetThreadExceptionHandlers();
    // The common controls, the socket layer and the control container need no preparation with Qt; the profile
    // lives under the maker's name.
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvix"));

    m_programFolder = StringHelper::EnsureLongPath(QFileInfo(programPath).absolutePath());
    StringHelper::EnsureTrailingBS(m_programFolder);

    QString root =
        dataRoot.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) : dataRoot;
    StringHelper::EnsureTrailingBS(root);
    m_dataFolder = root + QStringLiteral("Quorvane/Tarvix/Data/");
    if (!EnsureDirectoryExists(m_dataFolder) || !QFileInfo(m_dataFolder).isDir())
        m_dataFolder = m_programFolder;
    m_reportFolder = m_dataFolder;
    m_contextFile = m_dataFolder + QStringLiteral("Tarvix.spd");

    const QString logName = CTime::GetCurrentTime().Format(QStringLiteral("Tarvix Log %Y.%m.%d_%H.%M.%S.txt"));
    const QString logPath = m_dataFolder + logName;
    {
        // Created empty at once, so that it counts among the logs the purge keeps.
        QFile created(logPath);
        created.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    m_log.SetLogFile(logPath);
    // A peer that makes the program log a great deal must not fill the disk before the next start's purge.
    m_log.SetLogFileSizeLimit(1, kLogFileBytes, 1);
    m_log.Enable(1);
    m_log.LogToFile(1);
    m_log.InfoF(QStringLiteral("Application log initialized."));
    m_log.InfoF(m_programFolder);
    m_log.InfoF(m_contextFile);

    PurgeLogFiles(kSavedLogFiles);
    return true;
}

void CTarvixApp::CleanUp()
{
    // A solve that is still waiting for the lock must not start on objects about to go, and a running one must
    // end before they go: stop taking new solves, then join every thread before anything is deleted.
    m_shuttingDown = true;
    std::list<SolveWorker> workers;
    {
        std::lock_guard<std::mutex> guard(m_solveThreadsLock);
        workers.splice(workers.end(), m_solveThreads);
    }
    for (SolveWorker& worker : workers)
        if (worker.thread.joinable())
            worker.thread.join();

    // Not under the calibration lock: a driver joins its component's thread, which may be waiting for that lock in
    // a service.
    m_pRobInterface.reset();
    CriticalSectionLock lock(m_calLock);
    m_pCalDataMap.reset();
}

void CTarvixApp::RequestQuit()
{
    m_quitRequested = true;
    if (QCoreApplication::instance())
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

QStringList CTarvixApp::DataFilesInNameOrder(const QString& pattern) const
{
    // The directory's own order is no order on this system: sort by name, which the date fields that begin
    // every name turn into time order.
    const QString inside = pattern.left(pattern.lastIndexOf(QLatin1Char('/')) + 1);
    QDir folder(m_dataFolder + inside);
    QStringList names = folder.entryList(QStringList{ pattern.mid(inside.size()) },
                                         QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    std::sort(names.begin(), names.end());
    QStringList paths;
    paths.reserve(names.size());
    for (const QString& name : names)
        paths.append(m_dataFolder + inside + name);
    return paths;
}

void CTarvixApp::PurgeFiles(const QString& pattern, int saveCount, qint64 saveBytes)
{
    if (m_dataFolder.isEmpty())
        return;
    const QStringList paths = DataFilesInNameOrder(pattern);
    qsizetype firstKept = std::max<qsizetype>(paths.size() - std::max<qsizetype>(saveCount, 0), 0);
    // A count alone does not bound the folder: a few huge files (a log of a long run) must not crowd the disk.
    qint64 keptBytes = 0;
    for (qsizetype i = firstKept; i < paths.size(); ++i)
        keptBytes += QFileInfo(paths.at(i)).size();
    for (; firstKept < paths.size() - 1 && keptBytes > saveBytes; ++firstKept)
        keptBytes -= QFileInfo(paths.at(firstKept)).size();
    for (qsizetype i = 0; i < firstKept; ++i)
        QFile::remove(paths.at(i));
}

void CTarvixApp::PurgeLogFiles(int saveCount, qint64 saveBytes)
{
    PurgeFiles(QStringLiteral("Tarvix Log *.txt"), saveCount, saveBytes);
    // The full logs of earlier runs that the log's size cap archived.
    PurgeFiles(QStringLiteral("archived logs/Tarvix Log *-archived-*.zip"), saveCount, saveBytes);
}

void CTarvixApp::PurgeCalFiles(int saveCount)
{
    PurgeFiles(QStringLiteral("CAL_*.rcal"), saveCount, std::numeric_limits<qint64>::max());
    // Working files of archives whose write was cut short by a kill.
    PurgeFiles(QStringLiteral("CAL_*.rcal.part-*"), 0, std::numeric_limits<qint64>::max());
}

void CTarvixApp::UseDefaultContext()
{
    ZKCalDataMap& map = *m_pCalDataMap;
    map.Clear();
    map.m_robotType = 2;
    ZKCalibration& active = map.ActiveCal();
    KukaRobotDefault::BuildDefault(active.Model(), m_programFolder, m_log);
    active.StoreRobot();
    map.SaveCalibration();
}

void CTarvixApp::ReportContextError(const QString& text, QString* error)
{
    m_log.ErrorF(text);
    if (error)
        *error = text;
    QorPrompts::Instance().MessageBox(text, QStringLiteral("Tarvix"), Prompt::MB_OK | Prompt::MB_ICONERROR);
}

void CTarvixApp::UseLoadedContext(ZKCalDataMap& loaded)
{
    m_pCalDataMap->Adopt(loaded);
    if (m_pRobInterface)
        m_pRobInterface->SetRobType(m_pCalDataMap->m_robotType);
}

bool CTarvixApp::LoadChosenContext(const QString& fileName, QString* error)
{
    QString failure;
    {
        // The map is replaced while no solve or controller service works on it. The lock is left before the
        // message below, which would otherwise hold a waiting solve for as long as the box is open.
        CriticalSectionLock lock(m_calLock);
        if (!m_pCalDataMap)
            return false;
        ZKCalDataMap loaded;
        switch (readContext(fileName, loaded, failure)) {
        case ContextRead::Read: UseLoadedContext(loaded); return true;
        case ContextRead::Missing:
            return false; // a file that cannot be opened is not worth a message: the user picks another
        case ContextRead::Damaged: break;
        }
    }
    ReportContextError(QorFormat(QStringLiteral("The context file %s could not be read (%s); the calibrations in use "
                                                "were kept."),
                                 fileName, failure),
                       error);
    return false;
}

bool CTarvixApp::LoadContext(const QString& fileName, QString* error)
{
    const QString path = fileName.isEmpty() ? m_contextFile : fileName;
    CriticalSectionLock lock(m_calLock);
    if (!m_pCalDataMap)
        return false;

    ZKCalDataMap loaded;
    QString failure;
    const ContextRead read = readContext(path, loaded, failure);
    if (read == ContextRead::Read) {
        UseLoadedContext(loaded);
        return true;
    }

    // The backup is the context one save earlier: a pose or a solve behind at most. It also stands in for a file
    // that is missing because a damaged one was renamed aside and no save has followed.
    const QString backup = backupPathOf(path);
    ZKCalDataMap previous;
    QString backupFailure;
    const ContextRead backupRead = readContext(backup, previous, backupFailure);

    if (read == ContextRead::Missing) {
        if (backupRead == ContextRead::Read) {
            m_log.Warning(QStringLiteral("The context file %s is missing; its backup %s was loaded."), path, backup);
            UseLoadedContext(previous);
            return true;
        }
        UseDefaultContext();
        if (m_pRobInterface)
            m_pRobInterface->SetRobType(m_pCalDataMap->m_robotType);
        return false;
    }

    // Keep the damaged file for inspection, out of the way of the next save, which would otherwise replace it.
    QString aside;
    for (int n = 0; aside.isEmpty() && n < 1000; ++n) {
        const QString candidate = QorFormat(QStringLiteral("%s.damaged-%02d"), path, n);
        if (!QFileInfo::exists(candidate) && QFile::rename(path, candidate))
            aside = candidate;
    }
    QString text;
    if (backupRead == ContextRead::Read) {
        UseLoadedContext(previous);
        text = QorFormat(QStringLiteral("The context file %s could not be read (%s); its backup %s, kept at the "
                                        "save before, was loaded."),
                         path, failure, backup);
    } else {
        const bool useDefaults = m_pCalDataMap->GetCount() == 0;
        if (useDefaults) {
            UseDefaultContext();
            // The robot settings written last belong to the cell's robot: its controller is reached as before.
            const int settingsType = RobInterface::RobotTypeOfNewestSettings(m_dataFolder);
            if (isRobotType(settingsType))
                m_pCalDataMap->m_robotType = settingsType;
        }
        if (m_pRobInterface)
            m_pRobInterface->SetRobType(m_pCalDataMap->m_robotType);
        text = QorFormat(QStringLiteral("The context file %s could not be read (%s); %s"), path, failure,
                         useDefaults ? QStringLiteral("the default context is used.")
                                     : QStringLiteral("the calibrations in use were kept."));
        if (backupRead == ContextRead::Damaged)
            text += QorFormat(QStringLiteral(" Its backup %s could not be read either (%s)."), backup, backupFailure);
    }
    if (!aside.isEmpty())
        text += QorFormat(QStringLiteral(" The file was renamed to %s."), aside);
    ReportContextError(text, error);
    return backupRead == ContextRead::Read;
}

bool CTarvixApp::SaveContext(const QString& fileName, QString* error)
{
    const QString path = fileName.isEmpty() ? m_contextFile : fileName;
    CriticalSectionLock lock(m_calLock);
    if (!m_pCalDataMap)
        return false;

    // The old file stays in place until the new one is complete.
    QSaveFile file(path);
    QString failure;
    if (!file.open(QIODevice::WriteOnly)) {
        failure = file.errorString();
    } else {
        try {
            CArchive ar(&file, CArchive::store, path);
            ar << qint32(kContextMarker);
            m_pCalDataMap->Serialize(ar);
            ar.Close();
            // The file about to be replaced becomes the backup that a damaged file falls back to.
            const QString backupFailure = keepBackupOf(path);
            if (!backupFailure.isEmpty())
                m_log.Warning(QStringLiteral("The backup of the context file %s could not be kept (%s)."), path,
                              backupFailure);
            if (!file.commit())
                failure = file.errorString();
        } catch (const CException& e) {
            failure = exceptionText(e);
        } catch (const std::exception& e) {
            failure = QString::fromLocal8Bit(e.what());
        }
    }
    if (failure.isEmpty())
        return true;
    const QString text = QorFormat(QStringLiteral("The context file %s could not be saved (%s)."), path, failure);
    m_log.ErrorF(text);
    if (error)
        *error = text;
    return false;
}

void CTarvixApp::StartSolveThread()
{
    std::lock_guard<std::mutex> guard(m_solveThreadsLock);
    if (m_shuttingDown)
        return;
    JoinFinishedSolveThreads();
    SolveWorker& worker = m_solveThreads.emplace_back();
    worker.thread = std::thread([this, &worker] { SolveThread(worker); });
}

void CTarvixApp::JoinFinishedSolveThreads()
{
    // Threads that have posted their result are joined when the next solve starts, so the list stays short.
    for (auto it = m_solveThreads.begin(); it != m_solveThreads.end();) {
        if (it->finished) {
            if (it->thread.joinable())
                it->thread.join();
            it = m_solveThreads.erase(it);
        } else {
            ++it;
        }
    }
}

void CTarvixApp::SolveThread(SolveWorker& worker)
{
    CCrashHandler::SetThreadExceptionHandlers();
    bool result = false;
    bool solved = false;
    {
        CriticalSectionLock lock(m_calLock);
        // A solve that got the lock only after CleanUp began has nothing left to work on.
        if (!m_shuttingDown && m_pCalDataMap) {
            result = Solve();
            solved = true;
        }
    }
    if (solved)
        PostToMainWindow(ManipulatorCalibration::MANIPULATOR_CALIBRATION_DONE, result ? 1 : 0, 0);
    worker.finished = true;
}

bool CTarvixApp::Solve()
{
    ZKCalibration& cal = m_pCalDataMap->ActiveCal();
    bool result = false;
    try {
        for (quint64 i = 0; i < cal.poses.GetSize(); ++i)
            cal.poses.Get(i).Active = true;
        cal.showProgress = false;
        cal.BestFitToolTipsToNominals();

        int removed = 0;
        for (;;) {
            result = cal.RunCalibration(false, false);
            QString line;
            cal.GetResultsString(line);
            m_log.InfoF(line);
            if (cal.maxTolerance < 0.001 || cal.avgTolerance < 0.001 || cal.maxOutlierCount == 0)
                break;
            if (cal.CheckTolerance())
                break;
            result = false;
            if (removed >= cal.maxOutlierCount)
                break;
            QString outlier;
            if (!cal.UnCheckWorstOutlier(outlier))
                break;
            ++removed;
            m_log.InfoF(outlier);
        }
    } catch (const CException& e) {
        // A model the engine cannot work on fails the solve; it never ends the program.
        result = false;
        m_log.ErrorF(QStringLiteral("Solve failed: ") + exceptionText(e));
    } catch (const std::exception& e) {
        result = false;
        m_log.ErrorF(QStringLiteral("Solve failed: ") + QString::fromLocal8Bit(e.what()));
    }
    ArchiveCalibration();
    cal.showProgress = true;
    return result;
}

void CTarvixApp::ArchiveCalibration()
{
    CriticalSectionLock lock(m_calLock);
    if (!m_pCalDataMap)
        return;
    PurgeCalFiles(kSavedCalFiles);

    ZKCalibration& cal = m_pCalDataMap->ActiveCal();
    const ZKTimeStamp& t = cal.m_timestamp;
    const QString base = QorFormat(QStringLiteral("CAL_%04d-%02d-%02d_%02d-%02d-%02d_ID-%d-%s"), t.year, t.month, t.day,
                                   t.hour, t.minute, t.second, int(cal.m_calibrationId),
                                   cal.m_valid ? QStringLiteral("Valid") : QStringLiteral("Not Valid"));
    auto logError = [this](const QString& reason) {
        m_log.InfoF(QStringLiteral("Error saving calibration archive file"));
        m_log.InfoF(reason.left(255));
    };

    // Written under a working name beside the archive, which gets its own name only once complete: a kill inside
    // the write leaves no short archive. The name given is the first free serial, taken without replacing an
    // archive that got that name meanwhile.
    const QString working = m_dataFolder + base + QStringLiteral(".rcal.part-%1").arg(::getpid());
    QFile file(working);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        logError(file.errorString());
        return;
    }
    const auto fail = [&](const QString& reason) {
        logError(reason);
        file.close();
        QFile::remove(working);
    };
    try {
        CArchive ar(&file, CArchive::store, working);
        cal.Serialize(ar);
        ar.Close();
    } catch (const CException& e) {
        fail(exceptionText(e));
        return;
    }
    if (!file.flush() || ::fsync(file.handle()) != 0) {
        fail(file.error() != QFileDevice::NoError ? file.errorString() : GetLastErrorString());
        return;
    }
    file.close();
    for (int n = 0;; ++n) {
        const QString candidate = m_dataFolder + base + QorFormat(QStringLiteral("-%02d.rcal"), n);
        QString reason;
        bool taken = false;
        if (RenameWithoutReplacing(working, candidate, reason, &taken))
            return;
        if (!taken) {
            fail(reason);
            return;
        }
    }
}

void CTarvixApp::SetMainWindow(MessageWindow* window)
{
    std::lock_guard<std::mutex> guard(m_mainWindowLock);
    m_mainWindow = window;
}

bool CTarvixApp::PostToMainWindow(unsigned message, quint64 wParam, qint64 lParam)
{
    std::lock_guard<std::mutex> guard(m_mainWindowLock);
    return m_mainWindow && m_mainWindow->PostMessage(message, wParam, lParam);
}

void CTarvixApp::SetRobotStatusHandler(std::function<void(const QString&)> handler)
{
    m_robotStatus.SetHandler(std::move(handler));
}

void CTarvixApp::SetRobotStatusText(const QString& text)
{
    m_robotStatus.Set(text);
}

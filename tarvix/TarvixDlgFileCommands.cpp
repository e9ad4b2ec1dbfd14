// The main dialog's file commands: models, contexts, single calibrations and weighted pose sets to and from files,
// and the time-stamped export of the active calibration.
#include "tarvix/TarvixDlg.h"

#include "brontal/ManipCalPose.h"
#include "platform/CArchive.h"
#include "platform/HandlerCall.h"
#include "platform/Prompts.h"
#include "qorcore/foundation/QorObArray.h"
#include "qorcore/foundation/QorSerialize.h"
#include "qorcore/foundation/QorUserMessages.h"
#include "qorcore/foundation/StringHelper.h"
#include "tarvix/TarvixDlgServices.h"
#include "tarvix/ZKCalDataMap.h"
#include "tarvix/ZKCalibration.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <exception>

namespace {

constexpr const char* kFileCommandCaption = "Tarvix";
constexpr const char* kCouldNotOpen = "Could not open file";

// What the file dialog of one command shows. The filter is written in the class library's form
// ("description|pattern|...||"); the platform dialog gets the descriptions, which carry their patterns.
struct FileDialogSpec
{
    bool open;
    const char* filter;
    const char* defaultExtension;
    const char* defaultName;
    const char* title;
};

constexpr const char* kModelFilter = "Robot model file (*.ManipKin)|*.ManipKin|All Files (*.*)|*.*||";
constexpr const char* kContextFilter = "Robot context file (*.spd)|*.spd|All Files (*.*)|*.*||";
constexpr const char* kCalibrationFilter = "Robot calibration file (*.cal)|*.cal|All Files (*.*)|*.*||";
constexpr const char* kWeightedFilter = "Weighted Pose Data (*.wpd)|*.wpd|All Files (*.*)|*.*||";
constexpr const char* kExportFilter = "Robot model file (*.RobotCal)|*.RobotCal|All Files (*.*)|*.*||";

constexpr FileDialogSpec kLoadModel{ true, kModelFilter, "ManipKin", "Kuka KR 5.ManipKin", "Load robot model file" };
constexpr FileDialogSpec kSaveModel{ false, kModelFilter, "ManipKin", "Kuka KR 5.ManipKin", "Save robot model file" };
constexpr FileDialogSpec kSaveContext{ false, kContextFilter, "spd", "Tarvix.spd", "Save robot context file" };
constexpr FileDialogSpec kLoadContext{ true, kContextFilter, "spd", "Kuka KR 5.spd", "Load robot context file" };
constexpr FileDialogSpec kSaveCalibration{ false, kCalibrationFilter, "cal", "Kuka KR 5.cal",
                                           "Save robot calibration file" };
constexpr FileDialogSpec kLoadCalibration{ true, kCalibrationFilter, "cal", "Kuka KR 5.cal",
                                           "Load robot calibration file" };
constexpr FileDialogSpec kExportWeighted{ false, kWeightedFilter, ".wpd", "Weighted Pose Data.wpd",
                                          "Export weighted calibration data" };
constexpr FileDialogSpec kImportWeighted{ true, kWeightedFilter, ".wpd", "Weighted Pose Data.wpd",
                                          "Import weighted calibration data" };
constexpr FileDialogSpec kExportKv{ false, kExportFilter, "RobotCal", "KV Export Cal.RobotCal",
                                    "Export calibration data" };

QString PlatformFilter(const char* classLibraryFilter)
{
    const QStringList parts = QString::fromLatin1(classLibraryFilter).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList descriptions;
    for (qsizetype i = 0; i < parts.size(); i += 2)
        descriptions << parts[i];
    return descriptions.join(QStringLiteral(";;"));
}

// The chosen path, or an empty one when the user cancelled. A name typed without an extension gets the default.
QString ChoosePath(const FileDialogSpec& spec)
{
    FileChoice choice;
    choice.open = spec.open;
    choice.title = QString::fromLatin1(spec.title);
    choice.filter = PlatformFilter(spec.filter);
    choice.initialPath = QString::fromLatin1(spec.defaultName);
    QStringList chosen;
    if (!QorPrompts::Instance().ChooseFile(choice, chosen) || chosen.isEmpty() || chosen.first().isEmpty())
        return {};
    QString path = chosen.first();
    if (!spec.open && QFileInfo(path).suffix().isEmpty()) {
        QString extension = QString::fromLatin1(spec.defaultExtension);
        if (!extension.startsWith(QLatin1Char('.')))
            extension.prepend(QLatin1Char('.'));
        if (path.endsWith(QLatin1Char('.')))
            path.chop(1);
        path += extension;
    }
    return path;
}

void ShowMessage(const QString& text)
{
    QorPrompts::Instance().MessageBox(text, QString::fromLatin1(kFileCommandCaption), Prompt::MB_OK);
}

// Damaged stored data stops the command where it was found; the user sees why. Everything the command changes is
// prepared before it is put in place, so stopping leaves the map and the files as they were.
template <typename F>
void ReportingStoredDataErrors(F&& body)
{
    try {
        body();
    } catch (const std::exception&) {
        ShowMessage(HandlerFailureLog::CurrentReason());
    }
}

// The pose array of a weighted pose file; throws the archive error on damaged data.
void ReadPoses(QFile& file, QorObArray<ManipCalPose>& poses)
{
    CArchive ar(&file, CArchive::load, file.fileName());
    poses.SerializeObArray(ar);
    ar.Close();
}

// Writes body's stored form through a temporary beside the path; false when the file cannot be created.
template <typename F>
bool WriteWhole(const QString& path, F&& body)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    try {
        CArchive ar(&file, CArchive::store, path);
        body(ar);
        ar.Close();
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    return file.commit();
}

bool NameTaken(const QorObArray<ManipCalPose>& poses, const QString& name)
{
    for (const CObject* pose : poses)
        if (pose && StringHelper::NameCompare(static_cast<const ManipCalPose*>(pose)->Name, name))
            return true;
    return false;
}

} // namespace

void CTarvixDlg::OnFileLoadmodel()
{
    const QString path = ChoosePath(kLoadModel);
    if (path.isEmpty())
        return;
    bool loaded = false;
    QString error;
    m_services.WithCalDataMap([&](ZKCalDataMap& map) { loaded = map.LoadManipulator(path, &error); });
    if (loaded) {
        m_services.SaveContext();
        return;
    }
    // A file that cannot be opened is not worth a message (the user picks another); one that opens but cannot be
    // read says why, so that a damaged model is not mistaken for a loaded one.
    if (QFile file(path); file.open(QIODevice::ReadOnly))
        ShowMessage(error);
}

void CTarvixDlg::OnFileSavemodel()
{
    const QString path = ChoosePath(kSaveModel);
    if (path.isEmpty())
        return;
    m_services.WithCalDataMap([&](ZKCalDataMap& map) { map.SaveManipulator(path); });
}

void CTarvixDlg::OnFileSavecontext()
{
    const QString path = ChoosePath(kSaveContext);
    if (!path.isEmpty())
        m_services.SaveContextAs(path);
}

void CTarvixDlg::OnFileLoadcontext()
{
    const int answer = QorPrompts::Instance().MessageBox(
        QStringLiteral("This will overwrite the existing context.\rDo you want to continue?"),
        QString::fromLatin1(kFileCommandCaption), Prompt::MB_YESNO);
    if (answer != Prompt::IDYES)
        return;
    const QString path = ChoosePath(kLoadContext);
    if (!path.isEmpty())
        m_services.LoadContextFrom(path);
}

void CTarvixDlg::OnFileSavecalibration()
{
    const QString path = ChoosePath(kSaveCalibration);
    if (path.isEmpty())
        return;
    ReportingStoredDataErrors([&] {
        bool written = false;
        m_services.WithCalDataMap([&](ZKCalDataMap& map) {
            written = WriteWhole(path, [&](CArchive& ar) { map.ActiveCal().Serialize(ar); });
        });
        if (!written)
            ShowMessage(QString::fromLatin1(kCouldNotOpen));
    });
}

void CTarvixDlg::OnFileLoadcalibration()
{
    const QString path = ChoosePath(kLoadCalibration);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessage(QString::fromLatin1(kCouldNotOpen));
        return;
    }
    ReportingStoredDataErrors([&] {
        bool filed = false;
        m_services.WithCalDataMap([&](ZKCalDataMap& map) {
            ZKCalibration loaded;
            CArchive ar(&file, CArchive::load, path);
            loaded.Serialize(ar);
            ar.Close();
            map.CopyCalData(loaded);
            filed = true;
        });
        if (filed)
            m_services.SaveContext();
    });
}

void CTarvixDlg::OnFileExportweightedposes()
{
    const QString path = ChoosePath(kExportWeighted);
    if (path.isEmpty())
        return;
    ReportingStoredDataErrors([&] {
        // The export adds to what the file already holds.
        QorObArray<ManipCalPose> poses;
        if (QFileInfo::exists(path)) {
            QFile existing(path);
            if (!existing.open(QIODevice::ReadOnly)) {
                ShowMessage(QString::fromLatin1(kCouldNotOpen));
                return;
            }
            ReadPoses(existing, poses);
        }
        const bool added = m_services.WithCalDataMap([&](ZKCalDataMap& map) {
            ZKCalibration& active = map.ActiveCal();
            for (const CObject* element : active.poses) {
                if (!element)
                    continue;
                std::unique_ptr<ManipCalPose> copy(
                    QorObArray<ManipCalPose>::MakeCopyOfObject(*static_cast<const ManipCalPose*>(element)));
                // Poses measured under the model's own tool load carry it with them, so that sets gathered under
                // different loads can be solved together.
                if (!copy->OwnToolLoadUsed) {
                    *copy->OwnToolLoad = active.Model().ToolLoad;
                    copy->OwnToolLoadUsed = true;
                }
                while (NameTaken(poses, copy->Name))
                    copy->Name += QLatin1Char('*');
                poses.Add(std::move(copy));
            }
        });
        if (!added)
            return;
        if (!WriteWhole(path, [&](CArchive& ar) { poses.SerializeObArray(ar); }))
            ShowMessage(QString::fromLatin1(kCouldNotOpen));
    });
}

void CTarvixDlg::OnFileImportweightedposes()
{
    const QString path = ChoosePath(kImportWeighted);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessage(QString::fromLatin1(kCouldNotOpen));
        return;
    }
    ReportingStoredDataErrors([&] {
        // Read whole before anything is asked or changed: a damaged file must not leave a new, empty target.
        QorObArray<ManipCalPose> poses;
        ReadPoses(file, poses);

        int target = 0;
        if (!m_services.WithCalDataMap([&](ZKCalDataMap& map) {
                target = map.ActiveCal().m_calibrationId + 1;
                ZKCalibration* existing = nullptr;
                while (map.GetCalData(target, existing))
                    ++target;
            }))
            return;
        if (!AskUser(QStringLiteral("Enter import target calibration ID number:"), &target))
            return;

        // Ids outside 16 bits name no calibration; such an answer imports nothing rather than a wrapped id.
        m_services.WithCalDataMap([&](ZKCalDataMap& map) {
            if (!map.OpenCalibration(target))
                return;
            ZKCalibration& imported = map.ActiveCal();
            // Closed, so that controller measurements are not added to the imported set.
            imported.Close();
            imported.m_timestamp = ZKTimeStamp::Now();
            imported.buildOffsetTable = false;
            imported.poses = poses;
        });
    });
}

QString CTarvixDlg::KvExportPath(const QString& chosen, const QDateTime& now)
{
    const qsizetype dot = chosen.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    const QDate date = now.date();
    const QTime time = now.time();
    return QString::asprintf("%s_%04d-%02d-%02d_%-2d-%02d-%02d.RobotCal", chosen.left(dot).toUtf8().constData(),
                             date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second());
}

void CTarvixDlg::OnDiagnosticsExportKvFormattedData()
{
    const QString path = KvExportPath(ChoosePath(kExportKv), QDateTime::currentDateTime());
    if (!path.isEmpty())
        ExportKV_Calibration(path);
}

void CTarvixDlg::ExportKV_Calibration(const QString& path)
{
    m_services.WithCalDataMap([&](ZKCalDataMap& map) { QorSerialize::WriteUsingSerialize(path, map.ActiveCal()); });
}

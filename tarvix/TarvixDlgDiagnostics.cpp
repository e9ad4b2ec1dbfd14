// The main dialog's Diagnostics commands that look inside the active calibration without the robot: the model
// dump and the simulated trajectory test.
#include "platform/Prompts.h"
#include "tarvix/ModelDump.h"
#include "tarvix/SimulatedTrajectory.h"
#include "tarvix/TarvixDlg.h"
#include "tarvix/TarvixDlgServices.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Returns false and leaves path untouched when the user cancels or nothing was chosen.
bool ChooseFile(bool open, const char* title, const char* filter, const char* defaultName, const char* extension,
                QString& path)
{
    FileChoice choice;
    choice.open = open;
    choice.title = QString::fromLatin1(title);
    choice.filter = QString::fromLatin1(filter);
    choice.initialPath = QString::fromLatin1(defaultName);
    QStringList chosen;
    if (!QorPrompts::Instance().ChooseFile(choice, chosen) || chosen.isEmpty())
        return false;
    path = chosen.first();
    // Only a name to be saved gets the default extension: "dump" becomes "dump.txt", while
    // "dump.log" stays. A name to be opened must match the existing file as it is.
    if (!open && QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + QLatin1String(extension);
    return true;
}

void Show(const QString& text)
{
    QorPrompts::Instance().MessageBox(text, QStringLiteral("Tarvix"), Prompt::MB_OK);
}

} // namespace

void CTarvixDlg::OnDiagnosticsDumpmodel()
{
    QString path;
    if (!ChooseFile(false, "Save robot calibration data file", "Robot data file (*.txt);;All Files (*)", kDumpFileName,
                    "txt", path))
        return;
    // The dump appears whole or not at all; a file that cannot be written ends the command without a word.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    using Section = void (*)(QIODevice&, const ZKCalibration&);
    // The sections go into the file one after another in the order of this list, so the order here
    // is the layout of the dump.
    for (Section section : { &ModelDump::DumpJointLimits, &ModelDump::DumpManipulatorDeflectionData,
                             &ModelDump::DumpManipulatorSegmentData, &ModelDump::DumpOptimizationParameters,
                             &ModelDump::DumpToolData, &ModelDump::DumpCalibrationData }) {
        // False means there was no calibration to work on. Returning then destroys the QSaveFile
        // without a commit, which drops the temporary and leaves an earlier file at that path as
        // it was.
        if (!m_services.WithActiveCal([&](ZKCalibration& cal) { section(file, cal); }))
            return;
    }
    if (!file.commit())
        return;
    // Opened only after the commit, because until then the new content is not at this path.
    m_services.OpenDocument(path);
}

void CTarvixDlg::OnDiagnosticsRunTrajectory()
{
    QString inputPath;
    if (!ChooseFile(true, "Trajectory run file", "Trajectory run file (*.csv);;All Files (*)", kTrajectoryFileName,
                    "csv", inputPath))
        return;
    QFile input(inputPath);
    if (!input.open(QIODevice::ReadOnly)) {
        Show(QStringLiteral("Unable to open trajectory file"));
        return;
    }
    // The results path is derived from the input path, so the user is asked for one file only.
    QSaveFile output(SimulatedTrajectory::ResultsPath(inputPath));
    if (!output.open(QIODevice::WriteOnly)) {
        Show(QStringLiteral("Unable to open output file"));
        return;
    }
    // Run gets no answer from withCal, so a failed access is remembered here. Once haveCal is
    // false, later calls skip the service and their bodies, and the check after the run then skips
    // the commit, which leaves earlier results in place.
    bool haveCal = true;
    const auto withCal = [&](const std::function<void(ZKCalibration&)>& body) {
        haveCal = haveCal && m_services.WithActiveCal(body);
    };
    // Show is passed along so that Run can bring its own messages to the user in the same message
    // box.
    const SimulatedTrajectory::Outcome outcome = SimulatedTrajectory::Run(input, output, withCal, &Show);
    input.close();
    // Results that could not be written are not reported as a finished run.
    if (!haveCal || !output.commit()) {
        Show(QStringLiteral("Unable to open output file"));
        return;
    }
    // With 12 points and 2 failures this reads "12 trajectory points tested, 2 failures".
    Show(QString::asprintf("%d trajectory points tested, %d failures", outcome.tested, outcome.failures));
}

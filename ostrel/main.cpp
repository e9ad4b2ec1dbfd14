// Ostrel: the crash reporter that a failed process's crash hooks start beside its executable.
#include "ostrel/CmdLineInfo.h"
#include "ostrel/COstrelDlg.h"
#include "ostrel/OstrelReport.h"
#include "ostrel/TargetProcess.h"
#include "platform/Prompts.h"
#include "qorcore/foundation/CCrashHandler.h"
#include "qorcore/ui/QorWindows.h"

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <memory>

namespace {
// Windows need a display; without one the reporter still writes the dump and releases the failed process, and
// tells what it did on standard error instead of asking.
bool HasDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
} // namespace

int main(int argc, char** argv)
{
    // The reporter lies beside itself: were its own failures hooked, a failing reporter would start another.
    CCrashHandler::DisableCrashHandling();
    const bool windows = HasDisplay();
    std::unique_ptr<QCoreApplication> app;
    if (windows) {
        app = std::make_unique<QApplication>(argc, argv);
        InstallQorWindows();
    } else
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Ostrel"));

    CmdLineInfo info;
    info.ParseCommandLine(QCoreApplication::arguments().mid(1));
    if (!info.valid) {
        QorPrompts::Instance().MessageBox(
            QStringLiteral("This application is not intended to be run directly.  It will be invoked automatically "
                           "from other applications when faults occur."),
            QStringLiteral("Ostrel"), Prompt::MB_OK | Prompt::MB_ICONINFORMATION);
        return 0;
    }
    {
        TargetProcess process(info.processId);
        if (process.Open())
            info.processName = process.ExecutableBaseName();
    }

    OstrelReport report(info);
    if (!windows) {
        report.WriteDump();
        report.ReleaseFailedProcess();
        QString log = report.Log();
        if (report.DumpWritten())
            log += QStringLiteral("Diagnostic File: %1\r\n").arg(report.FilePath());
        std::fputs(log.toLocal8Bit().constData(), stderr);
        return report.DumpWritten() ? 0 : 1;
    }
    COstrelDlg dialog(report, info.silent, info.processName);
    dialog.Run();
    return 0;
}

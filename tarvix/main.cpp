// Tarvix, the robot calibration program: prepares the application (folders, log, crash hooks), runs the main
// dialog until the operator leaves it, then frees what the application owns. It runs without a display as well
// (QT_QPA_PLATFORM=offscreen); there SIGINT or SIGTERM leaves through the dialog's exit sequence, so the robot is
// disconnected and the context saved as when the operator chooses Exit.
#include "platform/Prompts.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/ui/DlgFontCode.h"
#include "qorcore/ui/QorWindows.h"
#include "tarvix/TarvixApp.h"
#include "tarvix/TarvixAppServices.h"
#include "tarvix/TarvixDlg.h"

#include <QApplication>
#include <QSocketNotifier>
#include <clocale>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

int g_signalPipe[2] = { -1, -1 };

extern "C" void OnStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1); // async-signal-safe
}

// Turns SIGINT and SIGTERM into a close of the dialog on the user-interface thread.
void RouteStopSignalsTo(QDialog& dialog, QSocketNotifier*& notifier)
{
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &dialog);
    QObject::connect(notifier, &QSocketNotifier::activated, &dialog, [&dialog] {
        char buffer[16];
        while (::read(g_signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        dialog.close();
    });
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void RestoreStopSignals()
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvix"));
    // Numbers in files and texts are read and written in the C locale, whatever the user's.
    std::setlocale(LC_NUMERIC, "C");
    // Offscreen nobody sees a message box, so a box shown there could never be answered and would hold the
    // program (and its exit on SIGTERM) for good: each one is written to standard error and answered by its
    // default button instead.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QorPrompts::Install(std::make_unique<HeadlessPrompts>());
    else
        InstallQorWindows();

    CTarvixApp app;
    if (!app.Startup(QCoreApplication::applicationFilePath()))
        return 1;
    app.CreateRobInterface();
    {
        TarvixAppServices services(app);
        CTarvixDlg dialog(services);
        QSocketNotifier* stopNotifier = nullptr;
        RouteStopSignalsTo(dialog, stopNotifier);
        DlgFontCode::PreModalWithFont(dialog, CTarvixDlg::IDD, QorLang.dlgFontSize, QorLang.dlgFontName);
        dialog.DoModal();
        RestoreStopSignals();
    }
    app.CleanUp();
    return 0;
}

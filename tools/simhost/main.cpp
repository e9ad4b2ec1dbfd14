// simhost [-port:<n>] [-type:<instrument type>] [-frame]
// A simulated measuring host for instrument interfaces and machine processes on loopback. With -frame it shows a
// main frame an interface can dock into and prints "FRAME <frame window> <container window>" first. It prints
// "LISTENING <port>" (port 0 or none: any free port), then one line per event: log-ons, requests it received,
// packets it sent, heartbeats lost. Each line on its standard input is a command (see InstHost::Command), e.g.
// "rcinit", "rcvisibility 1 1 0", "crib 11 12", "mpresult 5", "jump 127.0.0.1 4567", "number", "hold", "release",
// "drop", "wcmd 40009 <frame window>", "quit", and the machine-side commands of MachineHost, e.g.
// "mcmd named home step=5", "portal frame 1 2 3 report".
#include "tools/simhost/HostFrameWindow.h"
#include "tools/simhost/InstHost.h"

#include <QApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

int main(int argc, char** argv)
{
    // Only a host with a frame needs a display.
    bool withFrame = false;
    for (int i = 1; i < argc; ++i)
        withFrame = withFrame || std::strcmp(argv[i], "-frame") == 0;
    std::unique_ptr<QCoreApplication> application;
    if (withFrame)
        application = std::make_unique<QApplication>(argc, argv);
    else
        application = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication& app = *application;
    InstHost::Options options;
    for (const QString& a : app.arguments().mid(1)) {
        const QString name = a.section(QLatin1Char(':'), 0, 0).remove(QLatin1Char('-')).toLower();
        const QString value = a.section(QLatin1Char(':'), 1);
        if (name == QLatin1String("frame"))
            continue;
        if (name == QLatin1String("port"))
            options.port = quint16(value.toUInt());
        else if (name == QLatin1String("type"))
            options.instrumentType = value.toInt();
        else {
            std::fprintf(stderr, "unknown argument %s\n", qPrintable(a));
            return 2;
        }
    }
    auto report = [](const QString& line) {
        std::fprintf(stdout, "%s\n", line.toUtf8().constData());
        std::fflush(stdout);
    };
    std::unique_ptr<HostFrameWindow> frame;
    if (withFrame) {
        frame = std::make_unique<HostFrameWindow>();
        frame->show();
        options.mainWindow = frame->FrameId();
        options.container = frame->ContainerId();
        report(QStringLiteral("FRAME %1 %2").arg(options.mainWindow).arg(options.container));
    }
    InstHost host(options, report);
    if (!host.Start()) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    report(QStringLiteral("LISTENING %1").arg(host.Port()));

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            // The controlling side went away: so does the host.
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, int(n));
        // One line at most 4 KiB: a longer one is not a command.
        int at;
        while ((at = int(pending.indexOf('\n'))) >= 0) {
            const QString line = QString::fromUtf8(pending.left(at)).trimmed();
            pending.remove(0, at + 1);
            if (line == QLatin1String("quit")) {
                QCoreApplication::quit();
                return;
            }
            if (!host.Command(line))
                report(QStringLiteral("UNKNOWN ") + line);
        }
        if (pending.size() > 4096)
            pending.clear();
    });
    return app.exec();
}

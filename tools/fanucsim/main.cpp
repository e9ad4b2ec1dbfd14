// fanucsim: a simulated FANUC controller that listens for Tarvix's FANUC link and runs one scripted calibration
// through it, printing every reply: open, clear, tool data, N measured poses, solve, close, then the refined base,
// tool, TCP and flange frames and one refined target, and the timing of the run and of a burst of polls. With
// --alarm it raises one alarm in Tarvix as soon as the link is up.
#include "tools/controllersim/ScriptProgram.h"
#include "tools/fanucsim/FanucController.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated FANUC controller: runs one scripted calibration."));
    parser.addHelpOption();
    const QCommandLineOption address(QStringLiteral("listen-address"), QStringLiteral("Address to listen on."),
                                     QStringLiteral("ip"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("listen-port"),
                                  QStringLiteral("Port to listen on (0: any free port, printed)."),
                                  QStringLiteral("port"), QStringLiteral("6010"));
    const QCommandLineOption alarmOption(
        QStringLiteral("alarm"), QStringLiteral("An alarm to raise once the link is up."), QStringLiteral("text"));
    parser.addOptions({ address, port, alarmOption });
    const controllersim::ScriptCommandLine script(parser);
    parser.process(app);

    controllersim::ProgramOptions options;
    QString error;
    bool portOk = false;
    const int portNumber = parser.value(port).toInt(&portOk);
    if (!script.Read(options, error) || !portOk || portNumber < 0 || portNumber > 65535) {
        std::fprintf(stderr, "fanucsim: %s\n", error.isEmpty() ? "bad port" : qPrintable(error));
        return 2;
    }
    fanucsim::FanucController session;
    if (!session.Listen(parser.value(address).toStdString(), std::uint16_t(portNumber))) {
        std::fprintf(stderr, "fanucsim: %s\n", session.LastError().c_str());
        return 2;
    }
    std::printf("fanucsim: listening on %s:%d\n", qPrintable(parser.value(address)), int(session.Port()));
    std::fflush(stdout);
    if (parser.isSet(alarmOption)) {
        if (!session.Connect(options.script.connectPatience)) {
            std::fprintf(stderr, "fanucsim: no link: %s\n", session.LastError().c_str());
            return 2;
        }
        if (!session.SendAlarm(parser.value(alarmOption).toStdString())) {
            std::fprintf(stderr, "fanucsim: the alarm was not sent: %s\n", session.LastError().c_str());
            return 1;
        }
        std::printf("fanucsim: alarm sent: %s\n", qPrintable(parser.value(alarmOption)));
    }
    return controllersim::RunScriptProgram("fanucsim", session, options);
}

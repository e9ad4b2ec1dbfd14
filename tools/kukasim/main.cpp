// kukasim: a simulated KUKA controller that runs one scripted calibration against Tarvix's KUKA component over
// the frame protocol of KukaSession.h and prints every reply: open, clear, tool data, N measured poses, solve,
// close, then the refined base, tool, TCP and flange frames and one refined target, and the timing of the run.
#include "tools/controllersim/ScriptProgram.h"
#include "tools/kukasim/KukaSession.h"
#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated KUKA controller: runs one scripted calibration."));
    parser.addHelpOption();
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Tarvix's address."), QStringLiteral("ip"),
                                  QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Tarvix's robot port."),
                                  QStringLiteral("port"), QStringLiteral("6008"));
    parser.addOptions({ host, port });
    const controllersim::ScriptCommandLine script(parser);
    parser.process(app);

    controllersim::ProgramOptions options;
    QString error;
    bool portOk = false;
    const int portNumber = parser.value(port).toInt(&portOk);
    if (!script.Read(options, error) || !portOk || portNumber <= 0 || portNumber > 65535) {
        std::fprintf(stderr, "kukasim: %s\n", error.isEmpty() ? "bad port" : qPrintable(error));
        return 2;
    }
    const std::string address = parser.value(host).toStdString();
    std::printf("kukasim: connecting to %s:%d\n", address.c_str(), portNumber);
    kukasim::KukaSession session(address, std::uint16_t(portNumber));
    return controllersim::RunScriptProgram("kukasim", session, options);
}

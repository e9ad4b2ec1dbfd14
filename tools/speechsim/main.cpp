// speechsim [--bind ADDRESS] [--port N]
// Listens for speech batches (127.0.0.1 and a free port unless told otherwise), prints "LISTENING <port>" once,
// then "SAY <text>" for every text received (line breaks in a text shown as "\n"), and runs until it is ended.
// Each connection carries one batch: it is read as it arrives, never blocking the loop, and the connection is
// closed once the batch is in, which tells the client its text was taken. A malformed batch is dropped and its
// connection closed.
#include "qorcore/link/transport/LinkSettings.h"
#include "qorcore/link/transport/PacketBatchReader.h"
#include "qorcore/link/messages/SpeechPackets.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdio>

namespace {
void printLine(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({ QStringLiteral("bind"), QStringLiteral("Local address to listen on."), QStringLiteral("address"),
                       QStringLiteral("127.0.0.1") });
    parser.addOption({ QStringLiteral("port"), QStringLiteral("Port to listen on (0: a free one)."),
                       QStringLiteral("port"), QStringLiteral("0") });
    parser.addHelpOption();
    parser.process(app);

    LinkSettings settings = LinkSettings::Defaults();
    settings.bindAddress = QHostAddress(parser.value(QStringLiteral("bind")));
    // Texts are short: a batch of more than a megabyte is not speech.
    settings.maxBatchBytes = qint64(1) << 20;
    QTcpServer server;
    const quint16 port = quint16(parser.value(QStringLiteral("port")).toUInt());
    if (settings.bindAddress.isNull() || !server.listen(settings.bindAddress, port)) {
        std::fprintf(stderr, "speechsim: cannot listen: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            auto* reader = new PacketBatchReader(socket, PacketBatchReader::Mode::OneBatch, settings,
                                                 { RUNTIME_CLASS(CSpeechPacket) }, &server);
            reader->SetBatchHandler([](PacketBatch batch, qint64) {
                for (const auto& object : batch)
                    if (object->IsKindOf(RUNTIME_CLASS(CSpeechPacket_TTS))) {
                        QString text = static_cast<const CSpeechPacket_TTS&>(*object).m_text;
                        printLine(QStringLiteral("SAY ") + text.replace(QLatin1Char('\n'), QStringLiteral("\\n")));
                    }
            });
            reader->Start();
        }
    });
    printLine(QStringLiteral("LISTENING %1").arg(server.serverPort()));
    return app.exec();
}

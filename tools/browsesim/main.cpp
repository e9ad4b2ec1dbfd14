// browsesim --answer-port N [--port N] [--to ADDRESS] [--bind ADDRESS] [--type T] [--version V] [--name NAME]
// A device that listens for discovery requests on --port (a free port when 0, the default), prints
// "LISTENING <port>" once it listens, and answers each matching request with a response broadcast to
// --answer-port at --to (127.0.0.1 unless told otherwise). After each request it prints "ANSWERED <type>
// <version>" or "IGNORED <type> <version>". It runs until it is ended.
#include "qorcore/link/services/BroadcastTools.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace {
void printLine(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

class Device : public CBrowseableDevice
{
public:
    Device(quint32 port, quint32 answerPort, const UdpSettings& settings, qint16 type, qint16 version, QString name)
        : CBrowseableDevice(port, answerPort, settings), m_type(type), m_version(version), m_name(std::move(name))
    {}

    void GetDeviceInfo(qint16& type, qint16& version, QString& name, qint32& tcpPort, quint8& unavailable,
                       QString& extra) override
    {
        type = m_type;
        version = m_version;
        name = m_name;
        tcpPort = 6008;
        unavailable = 0;
        extra = QStringLiteral("browsesim");
    }

    void ProcessReceivedPacket(CBTPacket& packet, const QString& address, quint32 port) override
    {
        CBrowseableDevice::ProcessReceivedPacket(packet, address, port);
        if (!packet.IsKindOf(RUNTIME_CLASS(CIDRequest)))
            return;
        const auto& request = static_cast<const CIDRequest&>(packet);
        const bool matches = (request.m_type == 0 || request.m_type == m_type)
                             && (request.m_version == 0 || request.m_version == m_version);
        printLine(QStringLiteral("%1 %2 %3")
                      .arg(matches ? QStringLiteral("ANSWERED") : QStringLiteral("IGNORED"))
                      .arg(request.m_type)
                      .arg(request.m_version));
    }

private:
    qint16 m_type;
    qint16 m_version;
    QString m_name;
};
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const auto option = [&](const char* name, const char* help, const char* fallback) {
        parser.addOption({ QString::fromLatin1(name), QString::fromLatin1(help), QStringLiteral("value"),
                           QString::fromLatin1(fallback) });
    };
    option("port", "Port to listen on for requests (0: a free one).", "0");
    option("answer-port", "Port the answers go to.", "1501");
    option("to", "Address the answers are broadcast to.", "127.0.0.1");
    option("bind", "Local address to listen on.", "127.0.0.1");
    option("type", "Device type.", "7");
    option("version", "Device version.", "2");
    option("name", "Device name.", "browsesim");
    parser.addHelpOption();
    parser.process(app);

    UdpSettings settings = UdpSettings::Defaults();
    settings.link.bindAddress = QHostAddress(parser.value(QStringLiteral("bind")));
    settings.broadcastAddress = parser.value(QStringLiteral("to"));
    Device device(parser.value(QStringLiteral("port")).toUInt(), parser.value(QStringLiteral("answer-port")).toUInt(),
                  settings, qint16(parser.value(QStringLiteral("type")).toInt()),
                  qint16(parser.value(QStringLiteral("version")).toInt()), parser.value(QStringLiteral("name")));
    if (!device.IsListening()) {
        std::fprintf(stderr, "browsesim: %s\n", qPrintable(device.GetListenError()));
        return 1;
    }
    printLine(QStringLiteral("LISTENING %1").arg(device.Receiver().GetPort()));
    return app.exec();
}

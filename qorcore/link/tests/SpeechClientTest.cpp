// The speech client: its settings, the batch it sends, texts spoken by the stand-in server in another process,
// and the one report when the server cannot be reached.
#include "LinkTestUtil.h"

#include "qorcore/link/transport/PacketBatchCodec.h"
#include "qorcore/link/messages/SpeechPackets.h"
#include "qorcore/link/services/TTS_Client.h"

#include "platform/Prompts.h"

#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using linktest::ascii;
using linktest::hex;
using linktest::waitUntil;

// Installs scripted prompts for one test and puts the previous ones back.
class SpeechPromptsGuard
{
public:
    // The raw pointer is taken before the move, because Install takes ownership of the scripted
    // prompts. Install hands back the prompts that were in place, and the guard holds them until
    // it goes.
    SpeechPromptsGuard()
    {
        auto scripted = std::make_unique<ScriptedPrompts>();
        m_prompts = scripted.get();
        m_previous = QorPrompts::Install(std::move(scripted));
    }
    // Putting the old prompts back ends the scripted ones' turn, so a reference from prompts()
    // must not be used after the guard is gone.
    ~SpeechPromptsGuard() { QorPrompts::Install(std::move(m_previous)); }
    ScriptedPrompts& prompts() { return *m_prompts; }

private:
    ScriptedPrompts* m_prompts = nullptr;
    std::unique_ptr<QorPrompts> m_previous;
};

class SpeechClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here makes the framework skip the test body, so no test runs without
        // a usable folder.
        ASSERT_TRUE(folder.isValid());
        // ReadRegistry and WriteRegistry then work on a file in the temporary folder, not on the
        // settings of whoever runs the tests.
        client.SetProfileFile(profilePath());
        client.SetConnectTimeout(5000);
    }
    QString profilePath() const { return folder.filePath(QStringLiteral("profile.ini")); }
    // Reads through its own QSettings rather than the client's members, so it shows what the
    // client stored. The key "Port" is looked up as "Speech/Port".
    QVariant stored(const char* key) const
    {
        QSettings settings(profilePath(), QSettings::IniFormat);
        return settings.value(QStringLiteral("Speech/") + QLatin1String(key));
    }

    // Members are destroyed in reverse order, so the folder with the profile outlives the client
    // that uses it.
    QTemporaryDir folder;
    TTS_Client client;
    SpeechPromptsGuard guard;
};

TEST(SpeechPackets, ATextIsOneElementBatchWithoutVersionByte)
{
    const CSpeechPacket_TTS packet(QStringLiteral("Hi"));
    // The 11 00 before the class name is its length, 17 characters. The last four bytes are "Hi"
    // in little-endian UTF-16, with its length 2 just before them.
    const QByteArray bytes =
        hex("01 00 ff ff 01 00 11 00") + ascii("CSpeechPacket_TTS") + hex("ff fe ff 02 48 00 69 00");
    EXPECT_EQ(PacketBatchCodec::Encode({ &packet }), bytes);
    QStringList texts;
    qint64 consumed = 0;
    QString why;
    EXPECT_EQ(CSpeechPacket::ReadBatch(bytes, texts, consumed, why), 1);
    EXPECT_EQ(texts, QStringList{ "Hi" });
    // Ten bytes end two letters into the class name, so there is no whole batch to read and the
    // result is 0 instead of 1.
    EXPECT_EQ(CSpeechPacket::ReadBatch(bytes.left(10), texts, consumed, why), 0);
}

TEST_F(SpeechClientTest, SettingsDefaultAndRoundTripThroughTheProfile)
{
    // The folder is new and holds no profile yet, so these values are the client's defaults.
    client.ReadRegistry();
    EXPECT_EQ(client.m_enabled, 0);
    EXPECT_EQ(client.m_computer, QString());
    EXPECT_EQ(client.m_port, 1010);

    client.m_enabled = 1;
    client.m_computer = QStringLiteral("speaker");
    client.m_port = 2020;
    client.WriteRegistry();
    // A second client on the same file can know the values only from the profile, not from the
    // first client's memory.
    TTS_Client again;
    again.SetProfileFile(profilePath());
    again.ReadRegistry();
    EXPECT_EQ(again.m_enabled, 1);
    EXPECT_EQ(again.m_computer, QStringLiteral("speaker"));
    EXPECT_EQ(again.m_port, 2020);
    const TTS_Client copy(again);
    EXPECT_EQ(copy.m_computer, QStringLiteral("speaker"));
}

TEST_F(SpeechClientTest, DisabledSpeechMakesNoConnection)
{
    // The listener is real and would accept, so a missing connection can only come from speech
    // being off. Port 0 lets the system pick a free port.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    client.m_computer = QStringLiteral("127.0.0.1");
    client.m_port = server.serverPort();
    client.TextToSpeech(QStringLiteral("quiet"));
    // A connection would be waiting in the listener's queue by the time the call returned.
    EXPECT_FALSE(server.waitForNewConnection(0));
    EXPECT_TRUE(guard.prompts().shown().empty());
}

TEST_F(SpeechClientTest, TextsAreSpokenByTheServerInAnotherProcess)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/speechsim");
    QProcess server;
    server.start(program, {});
    ASSERT_TRUE(server.waitForStarted(10000)) << program.toStdString();
    QByteArray output;
    // Output is collected across calls, so a line that arrived together with an earlier one is
    // still found by a later call.
    const auto saw = [&](const QByteArray& line) {
        return waitUntil(
            [&] {
                output += server.readAllStandardOutput();
                return output.contains(line);
            },
            10000);
    };
    ASSERT_TRUE(saw("LISTENING ")) << server.readAllStandardError().constData();
    // The 10 is the length of "LISTENING ", and the port runs from there to the line end:
    // "LISTENING 4321" gives 4321.
    const int at = int(output.indexOf("LISTENING ")) + 10;
    client.m_enabled = 1;
    client.m_computer = QStringLiteral("127.0.0.1");
    client.m_port = output.mid(at, output.indexOf('\n', at) - at).toInt();

    // The client waits for the server to take each batch, so the server runs in its own process.
    client.TextToSpeech(QStringLiteral("Calibration complete"));
    // The accented letter and the degree sign show that text outside ASCII survives the trip; the
    // server's output is compared as UTF-8.
    client.TextToSpeech(QStringLiteral("Temp\u00e9rature 20 \u00b0C"));
    EXPECT_TRUE(saw("SAY Calibration complete\n"));
    EXPECT_TRUE(saw(QStringLiteral("SAY Temp\u00e9rature 20 \u00b0C\n").toUtf8())) << output.constData();
    EXPECT_EQ(client.m_enabled, 1);
    EXPECT_TRUE(guard.prompts().shown().empty());

    // The server is asked to end first and killed only after ten seconds, so that it does not
    // outlive the test.
    server.terminate();
    if (!server.waitForFinished(10000))
        server.kill();
}

TEST_F(SpeechClientTest, AnUnreachableServerSwitchesSpeechOffAndSaysSoOnce)
{
    linktest::RefusingPort refusing;
    client.m_enabled = 1;
    client.m_computer = QStringLiteral("127.0.0.1");
    client.m_port = refusing.port();
    // The first text fails and switches speech off, so the second finds it disabled and raises no
    // further prompt.
    client.TextToSpeech(QStringLiteral("one"));
    client.TextToSpeech(QStringLiteral("two"));

    EXPECT_EQ(client.m_enabled, 0);
    // The switch-off must reach the profile as well, or speech would be on again at the next
    // ReadRegistry.
    EXPECT_EQ(stored("Enabled").toInt(), 0);
    EXPECT_EQ(stored("Port").toInt(), int(refusing.port()));
    const auto shown = guard.prompts().shown();
    // This has to be an assertion that stops the test, since the next line indexes the first
    // prompt.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Problem sending speech commands to KV Speech Server\non computer "
                                            "'127.0.0.1' port %1\nSpeech disabled.  Check server then go to "
                                            "speech properties.")
                                 .arg(refusing.port()));
}

} // namespace

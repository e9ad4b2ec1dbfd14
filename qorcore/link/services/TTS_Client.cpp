/*
 * Keeps the speech settings and sends each text to the server as one encoded packet batch. Reading
 * and writing both go through one helper that picks the store, so they work on the same section.
 * TextToSpeech does nothing while m_enabled is 0. When no connection is made it clears that flag
 * itself and stores it, so later texts return at once until the flag is set again.
 */
#include "qorcore/link/services/TTS_Client.h"

#include "qorcore/foundation/QorProfile.h"
#include "qorcore/link/transport/BatchSender.h"
#include "qorcore/link/transport/LinkLog.h"
#include "qorcore/link/transport/PacketBatchCodec.h"
#include "qorcore/link/messages/SpeechPackets.h"

#include "qorcore/foundation/QorFormat.h"

#include "platform/Prompts.h"

#include <QCoreApplication>
#include <QSettings>
#include <memory>

namespace {
std::unique_ptr<QSettings> profile(const QString& file)
{
    // Both branches end up inside the section, so callers use the bare keys.
    if (file.isEmpty())
        return QorProfile::Open(QStringLiteral("Speech"));
    auto settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    settings->beginGroup(QStringLiteral("Speech"));
    return settings;
}
} // namespace

void TTS_Client::ReadRegistry()
{
    // The present members serve as defaults, so a missing key leaves its member as it was. Text
    // that is no number reads as 0: a port of "abc" becomes 0, which TextToSpeech treats like a
    // server it cannot reach.
    const auto settings = profile(m_profileFile);
    m_enabled = settings->value(QStringLiteral("Enabled"), m_enabled).toInt();
    m_computer = settings->value(QStringLiteral("Computer"), m_computer).toString();
    m_port = settings->value(QStringLiteral("Port"), m_port).toInt();
}

void TTS_Client::WriteRegistry() const
{
    const auto settings = profile(m_profileFile);
    settings->setValue(QStringLiteral("Enabled"), m_enabled);
    settings->setValue(QStringLiteral("Computer"), m_computer);
    settings->setValue(QStringLiteral("Port"), m_port);
    settings->sync();
}

void TTS_Client::TextToSpeech(const QString& text)
{
    if (!m_enabled)
        return;
    const CSpeechPacket_TTS packet(text);
    QByteArray bytes;
    // A text that cannot be encoded says nothing about the server, so speech stays on.
    try {
        bytes = PacketBatchCodec::Encode({ &packet });
    } catch (...) {
        qCWarning(lcQorLink).noquote() << "Speech: the text could not be encoded";
        return;
    }
    bool connected = false;
    int wsaError = 0;
    // The port test comes first: with 0 or a negative port nothing is sent and connected stays
    // false.
    const bool sent = m_port > 0
                      && BatchSender::SendOnce(m_computer.trimmed(), quint32(m_port), bytes, m_connectTimeoutMs,
                                               &wsaError, &connected);
    if (connected) {
        // Only a server that cannot be reached is reported; a batch it did not take is not.
        if (!sent)
            qCInfo(lcQorLink).noquote() << "Speech: the server did not take a text; error" << wsaError;
        return;
    }
    // Cleared before the message is shown, so a text arriving meanwhile stops at the first test.
    // The write stores the computer and port held in memory as well.
    m_enabled = 0;
    WriteRegistry();
    QorPrompts::Instance().MessageBox(
        QorFormat(QStringLiteral("%s%s%s %d%s"),
                  QStringLiteral("Problem sending speech commands to KV Speech Server\non computer '"), m_computer,
                  QStringLiteral("' port"), m_port,
                  QStringLiteral("\nSpeech disabled.  Check server then go to speech properties.")),
        QString(), Prompt::MB_OK);
}

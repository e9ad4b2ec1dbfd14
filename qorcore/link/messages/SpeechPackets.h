#pragma once
// The messages a speech server takes: each connection carries one object array holding a text to speak.
#include "platform/CArchive.h"

#include <QString>
#include <QStringList>

class CSpeechPacket : public CObject
{
    DECLARE_SERIAL(CSpeechPacket)
public:
    void Serialize(CArchive& ar) override;

    // Reads one speech batch from the start of bytes, as a speech server does: the texts of its CSpeechPacket_TTS
    // elements. Returns the codec's result (1 complete, 0 more bytes needed, -1 malformed, with the reason).
    static int ReadBatch(const QByteArray& bytes, QStringList& texts, qint64& consumed, QString& why);
};

class CSpeechPacket_TTS : public CSpeechPacket
{
    DECLARE_SERIAL(CSpeechPacket_TTS)
public:
    CSpeechPacket_TTS() = default;
    explicit CSpeechPacket_TTS(const QString& text) : m_text(text) {}
    void Serialize(CArchive& ar) override;

    QString m_text;
};

#pragma once
// Has texts spoken by a speech server elsewhere on the network: each text goes as one object batch over a new
// TCP connection. The settings live in the program's profile, section "Speech" ("Enabled", "Computer", "Port").
// When the server cannot be reached, speech switches itself off (in the profile too) and says so once.
#include <QString>

class TTS_Client
{
public:
    static constexpr int kDefaultPort = 1010;

    TTS_Client() = default;
    TTS_Client(const TTS_Client&) = default;
    TTS_Client& operator=(const TTS_Client&) = default;

    void ReadRegistry();
    void WriteRegistry() const;
    // Speaks the text when speech is on. Blocks the calling thread for at most the connect time-out.
    void TextToSpeech(const QString& text);

    int m_enabled = 0;
    QString m_computer;
    int m_port = kDefaultPort;

    // The profile file to use instead of the program's (an INI file), for tools and tests.
    void SetProfileFile(const QString& path) { m_profileFile = path; }
    void SetConnectTimeout(int ms) { m_connectTimeoutMs = ms; }

private:
    QString m_profileFile;
    int m_connectTimeoutMs = 5000;
};

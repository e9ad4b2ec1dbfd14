#pragma once
// Enciphered archives: the whole content of a memory file enciphered or deciphered in place with AES-128 in 128-bit
// cipher-feedback mode (the length does not change), and one serialisable object written to or read from an
// enciphered file. The key and initialisation vector are settings with built-in defaults, so that every program
// of the system can read what another wrote; they hide a file's content from casual reading, they are not a
// secret, and they are never logged.
#include "platform/CObject.h"

#include <QByteArray>
#include <QString>

class CMemFile;

class QorArchiver : public CObject
{
    DECLARE_DYNAMIC(QorArchiver)

public:
    QorArchiver() = default;

    void Serialize(CArchive& ar) override;
    void SetAlternate(const unsigned char& value) { m_alternate = value; }

    // Converts the whole content in place (encipher non-zero: encipher; zero: decipher); the file is left at its end.
    void ConvertMemFile(CMemFile& file, const int& encipher) const;
    // 1 when the object was serialised, enciphered and written; 0 (after a message) when the file cannot be made.
    // The file is replaced only once the new content is complete.
    int WriteFile(const QString& path, CObject& object) const;
    // 1 when the file was read, deciphered and the object loaded from it; 0 when it cannot be opened or loading
    // failed (the object may then be partly loaded).
    int ReadFile(const QString& path, CObject& object) const;

    // Settings of the key material: profile section and value names (hexadecimal texts of 32 digits).
    static constexpr const char* kSettingsGroup = "Archiver";
    static constexpr const char* kKeySetting = "CipherKey";
    static constexpr const char* kIVSetting = "CipherIV";

private:
    // The 32-byte block: the initialisation vector, then the key, with the alternate byte applied.
    QByteArray KeyMaterial() const;

    unsigned char m_alternate = 0;
};

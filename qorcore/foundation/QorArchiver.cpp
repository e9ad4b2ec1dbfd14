/*
 * Turns an object into an enciphered file and back, with the whole content held in memory between
 * the steps. Writing serialises, enciphers, then saves; reading loads the bytes, deciphers, then
 * serialises from them. Each conversion fetches the key material afresh from the settings, so a
 * file can be read back only while the settings and the alternate byte match those used to write
 * it.
 */
#include "qorcore/foundation/QorArchiver.h"

#include "platform/CArchive.h"
#include "platform/CMemFile.h"
#include "platform/Prompts.h"
#include "qorcore/foundation/QorProfile.h"

#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <openssl/evp.h>

IMPLEMENT_DYNAMIC(QorArchiver, CObject)

namespace {

// The built-in key material in eight pieces: the first four make the initialisation vector, the last four the key.
constexpr quint32 kPieces[8] = { 0x5A17C3E9u, 0x0B6D42F1u, 0x9E3388A4u, 0x71C4D05Bu,
                                 0xC8F2196Du, 0x3A5E07B2u, 0x64D9AF13u, 0xE21B7C58u };

QByteArray DefaultHalf(int first)
{
    QByteArray bytes;
    // Shifting puts the highest byte of each piece first on every machine: a piece 0x01020304
    // would give the bytes 01 02 03 04.
    for (int p = first; p < first + 4; ++p)
        for (int b = 3; b >= 0; --b)
            bytes.append(char((kPieces[p] >> (8 * b)) & 0xFF));
    return bytes;
}

// A 16-byte value from the setting, or the built-in value when the setting is absent or not 32 hexadecimal digits.
QByteArray SettingOrDefault(QSettings& settings, const char* name, const QByteArray& fallback)
{
    const QString text = settings.value(QLatin1String(name)).toString().trimmed();
    if (text.size() != 32)
        return fallback;
    const QByteArray value = QByteArray::fromHex(text.toLatin1());
    // fromHex skips characters that are not hexadecimal digits, so the result is turned back into
    // text and compared. Case is ignored because toHex writes lower case.
    return value.size() == 16 && value.toHex().compare(text.toLatin1(), Qt::CaseInsensitive) == 0 ? value : fallback;
}

} // namespace

void QorArchiver::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << BYTE(0);
    } else {
        BYTE version = 0;
        // The version is read only to move past its byte; its value changes nothing.
        ar >> version;
    }
}

QByteArray QorArchiver::KeyMaterial() const
{
    const std::unique_ptr<QSettings> profile =
        QorProfile::Open(QLatin1String(kSettingsGroup), QStringLiteral("Qorcore"));
    QSettings& settings = *profile;
    QByteArray block = SettingOrDefault(settings, kIVSetting, DefaultHalf(0));
    block += SettingOrDefault(settings, kKeySetting, DefaultHalf(4));
    // The shift wraps within a byte: 250 with an alternate of 10 becomes 4. It covers both the
    // vector and the key.
    if (m_alternate != 0)
        for (char& b : block)
            b = char((unsigned char)(b) + m_alternate);
    return block;
}

void QorArchiver::ConvertMemFile(CMemFile& file, const int& encipher) const
{
    QByteArray material = KeyMaterial();
    // Both pointers lead into material's own buffer, so it must stay unchanged until the cipher is
    // initialised.
    const auto* iv = reinterpret_cast<const unsigned char*>(material.constData());
    const auto* key = iv + 16;

    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    if (!context)
        AfxThrowMemoryException();
    const bool ready = EVP_CipherInit_ex(context, EVP_aes_128_cfb128(), nullptr, key, iv, encipher ? 1 : 0) == 1;
    // The context now has its own copy of key and vector, so the local block is wiped before
    // either path goes on.
    material.fill('\0');
    if (!ready) {
        EVP_CIPHER_CTX_free(context);
        AfxThrowMemoryException();
    }

    // The whole content is one cipher-feedback stream: converting it in one pass gives the same bytes as block by
    // block with the running vector, and a final partial block needs no padding.
    QByteArray content = file.Detach();
    const unsigned growBytes = file.GrowBytes();
    int written = 0;
    bool ok = true;
    if (!content.isEmpty()) {
        auto* data = reinterpret_cast<unsigned char*>(content.data());
        // Input and output are the same buffer, which works because this mode keeps the length.
        ok = EVP_CipherUpdate(context, data, &written, data, int(content.size())) == 1;
    }
    EVP_CIPHER_CTX_free(context);
    // The content goes back to the file before a failure is thrown, so the caller's memory file is
    // never left detached.
    file.Attach(std::move(content), growBytes);
    file.SeekToEnd();
    if (!ok)
        AfxThrowMemoryException();
}

int QorArchiver::WriteFile(const QString& path, CObject& object) const
{
    CMemFile memory(1024);
    {
        // The archive is closed before enciphering, so that the conversion covers the complete
        // content. Nothing on disk has been touched yet, and an exception from Serialize leaves an
        // existing file as it was.
        CArchive ar(memory.device(), CArchive::store);
        object.Serialize(ar);
        ar.Close();
    }
    ConvertMemFile(memory, 1);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        QorPrompts::Instance().MessageBox(QStringLiteral("Could not open file."), QString(),
                                          Prompt::MB_OK | Prompt::MB_ICONWARNING);
        return 0;
    }
    const QByteArray& bytes = memory.Data();
    // A failed write or commit throws, whereas a failed open returned 0, so callers must handle
    // both. Until commit succeeds, the old file stays in place.
    if (file.write(bytes) != bytes.size() || !file.commit())
        AfxThrowFileException(CFileException::diskFull, 0, path);
    return 1;
}

int QorArchiver::ReadFile(const QString& path, CObject& object) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // Any exception from deciphering or from the object's own Serialize ends here as 0, so the
    // caller cannot tell the causes apart.
    try {
        CMemFile memory(1024);
        const QByteArray bytes = file.readAll();
        memory.Write(bytes.constData(), bytes.size());
        ConvertMemFile(memory, 0);
        // The conversion leaves the position at the end, where a load would find nothing.
        memory.SeekToBegin();
        CArchive ar(memory.device(), CArchive::load, path);
        object.Serialize(ar);
        ar.Close();
    } catch (...) {
        return 0;
    }
    return 1;
}

/*
 * Checks that enciphering bytes or an object file and deciphering them again gives back the
 * original, and that key settings, the alternate value and unusable paths take effect as expected.
 * Most tests go through Convert, which fills a memory file, converts it in place with a new
 * archiver and returns the bytes. The key and vector come from INI settings shared by the whole
 * process, so SetKeyMaterial has to run before the Convert that should see them. SetUp points
 * these settings at a temporary folder and TearDown empties them, so no test inherits the key of
 * another.
 */
#include "qorcore/foundation/QorArchiver.h"

#include "platform/CArchive.h"
#include "platform/CMemFile.h"
#include "platform/Prompts.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Settings of the test go to a folder of their own.
class QorArchiverTest : public ::testing::Test
{
protected:
    // QSettings::setPath has no effect on objects that already exist, so it runs before the first
    // QSettings of the test is made.
    void SetUp() override { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path()); }
    void TearDown() override
    {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quorvane"),
                           QStringLiteral("Qorcore"));
        settings.clear();
    }
    static void SetKeyMaterial(const char* key, const char* iv)
    {
        // The object ends with this function, and its destructor writes out what is still pending.
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quorvane"),
                           QStringLiteral("Qorcore"));
        settings.beginGroup(QLatin1String(QorArchiver::kSettingsGroup));
        settings.setValue(QLatin1String(QorArchiver::kKeySetting), QLatin1String(key));
        settings.setValue(QLatin1String(QorArchiver::kIVSetting), QLatin1String(iv));
    }
    // An encipher value of 1 enciphers and 0 deciphers; the same alternate has to be passed in
    // both directions.
    static QByteArray Convert(const QByteArray& in, int encipher, unsigned char alternate = 0)
    {
        CMemFile file;
        file.Write(in.constData(), in.size());
        file.SeekToBegin();
        QorArchiver archiver;
        archiver.SetAlternate(alternate);
        archiver.ConvertMemFile(file, encipher);
        // The conversion leaves the position at the end, so a caller that wants to read the result
        // has to seek back first.
        EXPECT_EQ(file.GetPosition(), file.GetLength());
        return file.Data();
    }

    QTemporaryDir m_settingsDir;
};

TEST_F(QorArchiverTest, CipherFeedbackKnownAnswerWithKeyAndVectorFromTheSettings)
{
    // AES-128 CFB-128 test vector: the first block and a partial second block.
    SetKeyMaterial("2b7e151628aed2a6abf7158809cf4f3c", "009e604a6e419cd6a010ed980eea3d8a");
    const QByteArray plain = QByteArray::fromHex("6bc1bee22e409f96e93d7e117393172aae2d8a57");
    // Cipher feedback needs no padding: 16 + 4 plain bytes give exactly 20 enciphered bytes.
    EXPECT_EQ(Convert(plain, 1).toHex(), QByteArray("3b3fd92eb72dad20333449f8e83cfb4ac8a64537"));
    EXPECT_EQ(Convert(Convert(plain, 1), 0), plain);
}

TEST_F(QorArchiverTest, RoundTripsAnyLengthAndAlternateChangesTheCipher)
{
    // The lengths lie on both sides of the 16-byte block; 1000 is 62 full blocks and 8 bytes over.
    for (int length : { 0, 1, 15, 16, 17, 1000 }) {
        QByteArray plain;
        for (int i = 0; i < length; ++i)
            plain.append(char(i * 31 + 7));
        const QByteArray cipher = Convert(plain, 1);
        EXPECT_EQ(cipher.size(), length);
        // Two empty results are equal by nature, so the comparison makes sense only for a length
        // above 0.
        if (length > 0) {
            EXPECT_NE(cipher, plain);
        }
        EXPECT_EQ(Convert(cipher, 0), plain) << length;
        const QByteArray alternate = Convert(plain, 1, 9);
        if (length > 0) {
            EXPECT_NE(alternate, cipher);
        }
        EXPECT_EQ(Convert(alternate, 0, 9), plain);
    }
}

TEST_F(QorArchiverTest, MalformedKeySettingFallsBackToTheBuiltInKey)
{
    const QByteArray plain("language body");
    // Taken while no key is stored, so this is the result of the built-in key.
    const QByteArray builtIn = Convert(plain, 1);
    // The key has no hex digits to use and the vector has only two bytes instead of 16.
    SetKeyMaterial("not hex at all", "0011");
    EXPECT_EQ(Convert(plain, 1), builtIn);
}

// A small object with a version byte and a text.
class Note : public CObject
{
public:
    QString text;
    void Serialize(CArchive& ar) override
    {
        // Reading has to take the fields in the order in which they were written, since the
        // archive holds no field names.
        if (ar.IsStoring()) {
            ar << BYTE(0) << text;
        } else {
            BYTE version;
            ar >> version >> text;
        }
    }
};

TEST_F(QorArchiverTest, WritesAndReadsAnEncipheredObjectFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("note.bin"));
    Note note;
    note.text = QStringLiteral("Grüße");
    QorArchiver archiver;
    ASSERT_EQ(archiver.WriteFile(path, note), 1);

    // The file is the enciphered archive and nothing else: version byte, length byte, then UTF-16 in the Unicode
    // string form (marker FF FE FF, length) — 3 + 1 + 1 + 2 * 5 + 1 bytes.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    CMemFile memory;
    // The position stays at the end after this write, yet the expected bytes below cover the whole
    // file.
    memory.Write(stored.constData(), stored.size());
    archiver.ConvertMemFile(memory, 0);
    EXPECT_EQ(memory.Data().left(5).toHex(), QByteArray("00fffeff05"));
    // One version byte, three marker bytes, one length byte and five characters of two bytes make
    // 15.
    EXPECT_EQ(memory.Data().size(), 15);

    Note back;
    EXPECT_EQ(archiver.ReadFile(path, back), 1);
    EXPECT_EQ(back.text, note.text);
    EXPECT_EQ(archiver.ReadFile(dir.filePath(QStringLiteral("missing.bin")), back), 0);

    // A truncated file fails to load.
    ASSERT_TRUE(QFile::resize(path, 6));
    EXPECT_EQ(archiver.ReadFile(path, back), 0);
}

TEST_F(QorArchiverTest, AFileThatCannotBeMadeGivesTheMessage)
{
    auto prompts = std::make_unique<ScriptedPrompts>();
    // Install takes over the ownership, so this plain pointer is good only while the scripted
    // prompts stay installed.
    ScriptedPrompts* shown = prompts.get();
    auto previous = QorPrompts::Install(std::move(prompts));
    Note note;
    EXPECT_EQ(QorArchiver().WriteFile(QStringLiteral("/nonexistent-folder/x/note.bin"), note), 0);
    ASSERT_EQ(shown->shown().size(), 1u);
    EXPECT_EQ(shown->shown()[0].text, QStringLiteral("Could not open file."));
    // Comes after the last use of shown, because the scripted prompts are destroyed once they are
    // replaced here.
    QorPrompts::Install(std::move(previous));
}

} // namespace

/*
 * Writes small settings files and checks what the reader makes of them: sections and keys without
 * regard to case, number and switch conversions, defaults, encodings and the splitting of a
 * buffer. Objects on the same path share one cache, which holds the defaults as well as the loaded
 * values, and a lookup notices when the file has changed since the last load. The fixture
 * therefore controls the modification time of each file it writes, so that a rewrite counts as new
 * or keeps its old time as a test requires.
 */
#include "qorcore/foundation/INIFile.h"

#include "testsupport/TestFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A new fixture object is built for each test, so every one starts with its own folder and a stamp
// of zero.
class INIFileTest : public ::testing::Test
{
protected:
    // Writes the file and stamps it with a time of its own, so that every rewrite is seen as a change without
    // depending on the clock's resolution.
    QString Write(const QByteArray& text, const char* name = "settings.ini", bool newStamp = true)
    {
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(TestFiles::WriteAll(path, text));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        // The first file gets 1700000001 and the next 1700000002. With newStamp false the previous
        // time is used again, so the rewrite cannot be recognised by it.
        m_stamp += newStamp ? 1 : 0;
        // Set after the text has been written, since writing would replace it with the current
        // time.
        EXPECT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(1700000000 + m_stamp),
                                     QFileDevice::FileModificationTime));
        return path;
    }

    QTemporaryDir m_dir;
    int m_stamp = 0;
};

TEST_F(INIFileTest, SectionsAndKeysIgnoreCaseValuesKeepTheirs)
{
    // Orphan stands before any section and cannot be reached, not even with an empty section name.
    // Blanks around ComPort and COM3 are dropped. Formula==a+b is split at the first equals sign,
    // so the second one belongs to the value.
    INIFile ini(Write("; comment line\r\n"
                      "Orphan=before any section\r\n"
                      "[Robot Setup]\r\n"
                      "  ComPort = COM3 \r\n"
                      "Speed=12.5\r\n"
                      ";Speed=99\r\n"
                      "Formula==a+b\r\n"
                      "Flagged\r\n"
                      "[other]\r\n"
                      "speed=-7 steps\r\n"
                      "[ROBOT SETUP]\r\n"
                      "speed=13.25\r\n"));
    EXPECT_EQ(ini.GetINIString(QStringLiteral("robot setup"), QStringLiteral("comport")), QStringLiteral("COM3"));
    // A later section of the same name overrides the earlier one.
    EXPECT_FLOAT_EQ(ini.GetINIFloat(QStringLiteral("Robot Setup"), QStringLiteral("SPEED")), 13.25f);
    EXPECT_EQ(ini.GetINIString(QStringLiteral("robot setup"), QStringLiteral("formula")), QStringLiteral("=a+b"));
    // A null QString equals an empty one, so this comparison does not tell a key without a value
    // from a missing key.
    EXPECT_EQ(ini.GetINIString(QStringLiteral("robot setup"), QStringLiteral("flagged")), QString());
    EXPECT_EQ(ini.GetINIBool(QStringLiteral("robot setup"), QStringLiteral("flagged")), 0);
    // Reading stops at the first character that is no part of the number, so "-7 steps" gives -7.
    EXPECT_EQ(ini.GetINILong(QStringLiteral("other"), QStringLiteral("speed")), -7);
    EXPECT_EQ(ini.GetINIString(QString(), QStringLiteral("orphan")), QString());
    EXPECT_EQ(ini.GetINIString(QStringLiteral("other"), QStringLiteral(";speed")), QString());
}

TEST_F(INIFileTest, ConversionsOfValues)
{
    INIFile ini(Write("[v]\non=on\nyes=Yes\none=1\ntrue=TRUE\ntwo=2\nenabled=enabled\n"
                      "long= +42x\nbig=99999999999\nsmall=-99999999999\nword=abc\nfloat=  -1.5e2z\n"));
    for (const char* key : {"on", "yes", "one", "true"})
        EXPECT_EQ(ini.GetINIBool(QStringLiteral("v"), QString::fromLatin1(key)), 1) << key;
    // Anything but on, yes, 1 and true, in whatever case, is 0 here, even a number other than
    // zero.
    for (const char* key : {"two", "enabled", "missing"})
        EXPECT_EQ(ini.GetINIBool(QStringLiteral("v"), QString::fromLatin1(key)), 0) << key;
    EXPECT_EQ(ini.GetINILong(QStringLiteral("v"), QStringLiteral("long")), 42);
    // A value outside 32 bits is held at the nearest limit and does not wrap round.
    EXPECT_EQ(ini.GetINILong(QStringLiteral("v"), QStringLiteral("big")), 2147483647);
    EXPECT_EQ(ini.GetINILong(QStringLiteral("v"), QStringLiteral("small")), -2147483647 - 1);
    EXPECT_EQ(ini.GetINILong(QStringLiteral("v"), QStringLiteral("word")), 0);
    // The exponent is understood and the trailing z ignored: -1.5 times 100 is -150.
    EXPECT_FLOAT_EQ(ini.GetINIFloat(QStringLiteral("v"), QStringLiteral("float")), -150.0f);
    EXPECT_FLOAT_EQ(ini.GetINIFloat(QStringLiteral("v"), QStringLiteral("word")), 0.0f);
}

TEST_F(INIFileTest, DefaultsAnswerForWhatTheFileLacksAndReloadFollowsChanges)
{
    const QString path = Write("[Main]\nUnits=mm\n");
    INIFile ini(path);
    // Set although the file has the key: the file's mm must win, while retries, which it lacks,
    // comes from the default.
    ini.SetINIDefaultValue(QStringLiteral("main"), QStringLiteral("units"), QStringLiteral("inch"));
    ini.SetINIDefaultValue(QStringLiteral("main"), QStringLiteral("retries"), QStringLiteral("3"));
    EXPECT_EQ(ini.GetINIString(QStringLiteral("MAIN"), QStringLiteral("Units")), QStringLiteral("mm"));
    EXPECT_EQ(ini.GetINILong(QStringLiteral("main"), QStringLiteral("retries")), 3);

    // Another object on the same file shares the cache, the defaults included.
    INIFile other(path);
    // The new text drops Units and adds Retries, so the two swap roles: units falls back to inch,
    // and the 5 in the file beats the default 3.
    Write("[Main]\nRetries=5\n");
    EXPECT_EQ(other.GetINIString(QStringLiteral("main"), QStringLiteral("units")), QStringLiteral("inch"));
    EXPECT_EQ(ini.GetINILong(QStringLiteral("main"), QStringLiteral("retries")), 5);

    // A vanished file keeps answering from its last load, and is read again when it comes back.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(ini.GetINILong(QStringLiteral("main"), QStringLiteral("retries")), 5);
    Write("[Main]\nUnits=m\n");
    EXPECT_EQ(ini.GetINIString(QStringLiteral("main"), QStringLiteral("units")), QStringLiteral("m"));
    // The file that came back has no Retries, so the earlier 5 must be forgotten and the default
    // answers again.
    EXPECT_EQ(ini.GetINILong(QStringLiteral("main"), QStringLiteral("retries")), 3);
}

TEST_F(INIFileTest, EditWithinTheSameSecondIsSeen)
{
    INIFile ini(Write("[Main]\nUnits=mm\n"));
    EXPECT_EQ(ini.GetINIString(QStringLiteral("main"), QStringLiteral("units")), QStringLiteral("mm"));
    // Both versions carry the time 1700000001, so a cache that compared only the modification time
    // would still answer mm.
    Write("[Main]\nUnits=inch\n", "settings.ini", false);
    EXPECT_EQ(ini.GetINIString(QStringLiteral("main"), QStringLiteral("units")), QStringLiteral("inch"));
}

TEST_F(INIFileTest, MissingFileGivesEmptyStringsExceptDefaults)
{
    INIFile ini(m_dir.filePath(QStringLiteral("absent.ini")));
    EXPECT_EQ(ini.GetINIString(QStringLiteral("a"), QStringLiteral("b")), QString());
    ini.SetINIDefaultValue(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("Fallback"));
    // A default is found without regard to case even though no file was ever loaded, and its value
    // keeps its own case.
    EXPECT_EQ(ini.GetINIString(QStringLiteral("A"), QStringLiteral("B")), QStringLiteral("Fallback"));
}

TEST_F(INIFileTest, BareNameIsTheProgramFolders)
{
    // The process id keeps test programs running side by side from using the same file.
    const QString name = QStringLiteral("INIFileTest-%1.ini").arg(QCoreApplication::applicationPid());
    const QString inFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    ASSERT_TRUE(TestFiles::WriteAll(inFolder, "[s]\nk=v\n"));
    INIFile bare(name);
    INIFile full(inFolder);
    EXPECT_EQ(bare.Path(), full.Path());
    // Set through one object and read through the other, which works only if the bare name and the
    // full path lead to the same cache entry.
    bare.SetINIDefaultValue(QStringLiteral("s"), QStringLiteral("d"), QStringLiteral("shared"));
    EXPECT_EQ(full.GetINIString(QStringLiteral("s"), QStringLiteral("d")), QStringLiteral("shared"));
    EXPECT_EQ(full.GetINIString(QStringLiteral("s"), QStringLiteral("k")), QStringLiteral("v"));
    // This file lies outside the temporary folder, so nothing else removes it.
    QFile::remove(inFolder);
}

TEST_F(INIFileTest, UnicodeFilesWithTheirMarks)
{
    const QString text = QStringLiteral("[Größe]\nName=Zürich\n");
    // FF FE marks little-endian UTF-16. The units appended next are in the machine's own byte
    // order, so the mark fits on little-endian machines only.
    QByteArray utf16("\xFF\xFE", 2);
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    INIFile wide(Write(utf16, "wide.ini"));
    EXPECT_EQ(wide.GetINIString(QStringLiteral("größe"), QStringLiteral("name")), QStringLiteral("Zürich"));
    // There is no mark here, and the single byte FC followed by r is not valid UTF-8; it is ü in
    // the Windows Western code page. The escape ends before r because r is no hexadecimal digit.
    INIFile ansi(Write("[S]\nName=Z\xFCrich\n", "ansi.ini"));
    EXPECT_EQ(ansi.GetINIString(QStringLiteral("s"), QStringLiteral("name")), QStringLiteral("Zürich"));
}

TEST(INIFileBuffer, ExtractStringsSkipsEmptyOnes)
{
    QStringList strings{QStringLiteral("stale")};
    // The length 10 covers one, a zero, two, two zeros and the literal's own terminator. The
    // repeated zeros must not yield empty strings, and the old entry in the list must be gone.
    INIFile::ExtractStringsFromBuffer(QString::fromUtf16(u"one\0two\0\0", 10), strings);
    EXPECT_EQ(strings, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
}

} // namespace

/*
 * Checks text files, byte order marks and temporary files against real files and in-memory
 * buffers. The text tests write through CStdioFileEx in an inner block, let the object go, and
 * compare the raw bytes on disk; for reading, they put known bytes in place first. The remaining
 * tests cover the string converters and their buffers, BOMHandler on short byte rows, and the
 * naming and removal of CTempFile.
 */
#include "qorcore/foundation/BOMHandler.h"
#include "qorcore/foundation/CStdioFileEx.h"
#include "qorcore/foundation/CTempFile.h"
#include "platform/Exceptions.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

// Collects lines until ReadString reports the end; a last line without a line break still counts
// as a line.
QStringList ReadLines(CStdioFileEx& file)
{
    QStringList lines;
    QString line;
    while (file.ReadString(line))
        lines << line;
    return lines;
}

TEST(CStdioFileExTest, Utf16TextWithItsMark)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("u16.txt");
    {
        CStdioFileEx file;
        ASSERT_TRUE(
            file.Open(path, CStdioFileEx::modeCreate | CStdioFileEx::modeWrite | CStdioFileEx::modeWriteUnicode));
        file.WriteString("A\r\n");
        file.WriteString("B\r\n");
    }
    // The length is given because the text holds zero bytes, at which a plain C string would end:
    // 2 for the mark and 6 for each line of three characters. The literal is split after the mark
    // because "A" is a hex digit and would be drawn into the escape before it.
    EXPECT_EQ(QByteArray("\xFF\xFE"
                         "A\0\r\0\n\0B\0\r\0\n\0",
                         14),
              TestFiles::ReadAll(path));

    TestFiles::WriteAll(path, QByteArray("\xFF\xFE"
                                         "A\0\r\0\n\0B\0",
                                         10));
    EXPECT_TRUE(CStdioFileEx::IsFileUnicode(path));
    CStdioFileEx file;
    ASSERT_TRUE(file.Open(path, CStdioFileEx::modeRead));
    EXPECT_TRUE(file.IsFileUnicodeText());
    // The mark is not counted: (10 - 2) / 2 = 4 characters, line break included.
    EXPECT_EQ(4, file.GetCharCount());
    EXPECT_EQ(QStringList({ "A", "B" }), ReadLines(file));
    // The old text shows that a read at the end empties the string and doesn't just leave it
    // alone.
    QString line = "x";
    EXPECT_FALSE(file.ReadString(line));
    EXPECT_TRUE(line.isEmpty());
}

TEST(CStdioFileExTest, Utf8MarkIsWrittenAndSkippedOnlyWhenPresent)
{
    QTemporaryDir dir;
    const QString with = dir.filePath("with.txt");
    {
        CStdioFileEx file;
        // The code page, like the mark setting below, is chosen before Open, so it is in force
        // when the first text is written.
        file.SetCodePage(CStdioFileEx::kUtf8CodePage);
        ASSERT_TRUE(file.Open(with, CStdioFileEx::modeCreate | CStdioFileEx::modeWrite));
        file.WriteString(QString::fromUtf8("\u00e9\r\n"));
    }
    EXPECT_EQ(QByteArray("\xEF\xBB\xBF\xC3\xA9\r\n"), TestFiles::ReadAll(with));

    const QString without = dir.filePath("without.txt");
    {
        CStdioFileEx file;
        file.SetCodePage(CStdioFileEx::kUtf8CodePage);
        file.SetWriteBOM(false);
        ASSERT_TRUE(file.Open(without, CStdioFileEx::modeCreate | CStdioFileEx::modeWrite));
        file.WriteString("abcdef\r\n");
    }
    EXPECT_EQ(QByteArray("abcdef\r\n"), TestFiles::ReadAll(without));

    // Both files go through the same reading code. The mark must not turn up as a character in the
    // first line, and without a mark the first three bytes, "abc", must not be skipped.
    for (const QString& path : { with, without }) {
        CStdioFileEx file;
        file.SetCodePage(CStdioFileEx::kUtf8CodePage);
        ASSERT_TRUE(file.Open(path, CStdioFileEx::modeRead));
        const QStringList lines = ReadLines(file);
        ASSERT_EQ(1, lines.size());
        EXPECT_EQ(path == with ? QString::fromUtf8("\u00e9") : QString("abcdef"), lines[0]);
    }
}

TEST(CStdioFileExTest, AnsiTextUsesTheFillerAndKeepsInvalidBytesVisible)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ansi.txt");
    {
        CStdioFileEx file;
        ASSERT_TRUE(file.Open(path, CStdioFileEx::modeCreate | CStdioFileEx::modeWrite));
        // The euro sign and the accented e have single bytes in code page 1252, 0x80 and 0xE9. The
        // other two characters have none and become one "#" each, even the last, which takes two
        // UTF-16 units.
        file.WriteString(QString::fromUtf8("\u20ac\u00e9\u4e00\U0001F600\r\n"));
    }
    EXPECT_EQ(QByteArray("\x80\xE9##\r\n"), TestFiles::ReadAll(path));

    // 0xC3 opens a two-byte sequence, but "(" can't continue it. The bad byte becomes one
    // replacement character and the "(" is kept. The line of 5000 characters must come back in one
    // piece.
    TestFiles::WriteAll(path, QByteArray("ok\xC3(\n") + QByteArray(5000, 'z') + "\n");
    CStdioFileEx file;
    file.SetCodePage(CStdioFileEx::kUtf8CodePage);
    ASSERT_TRUE(file.Open(path, CStdioFileEx::modeRead));
    const QStringList lines = ReadLines(file);
    ASSERT_EQ(2, lines.size());
    EXPECT_EQ(QString::fromUtf8("ok\uFFFD("), lines[0]);
    EXPECT_EQ(5000, lines[1].size());
}

TEST(CStdioFileExTest, OpenFailureFillsTheExceptionRecord)
{
    QTemporaryDir dir;
    CStdioFileEx file;
    // The record starts with no cause, so the cause checked below must have been set by Open.
    CFileException error(CFileException::none);
    EXPECT_FALSE(file.Open(dir.filePath("missing"), CStdioFileEx::modeRead, &error));
    EXPECT_EQ(CFileException::fileNotFound, error.cause());
}

TEST(CStdioFileExTest, ConvertersGrowIntoTheirOwnBufferOnlyWhenNeeded)
{
    wchar_t fixed[4];
    // The array starts on the stack buffer and, because of false, doesn't own it. Two characters
    // and the terminator fit in its 4 places; "abcdef" needs 7, so the second call must move to a
    // buffer that the array owns.
    CTemplateSmartPtrArray<wchar_t> wide(fixed, false);
    EXPECT_EQ(2, CStdioFileEx::GetNewUnicodeStringFromMultiByteString("\xE9\x80", wide, 4, 1252));
    EXPECT_EQ(fixed, wide.Get());
    EXPECT_EQ(L'\u00e9', fixed[0]);
    EXPECT_EQ(L'\u20ac', fixed[1]);
    EXPECT_EQ(6, CStdioFileEx::GetNewUnicodeStringFromMultiByteString("abcdef", wide, 4, 1252));
    EXPECT_TRUE(wide.Owns());
    EXPECT_STREQ(L"abcdef", wide.Get());

    char small[2];
    CTemplateSmartPtrArray<char> narrow(small, false);
    EXPECT_EQ(3, CStdioFileEx::GetNewMultiByteStringFromUnicodeString(L"a\u4e00b", narrow, 2, 1252, '#'));
    EXPECT_STREQ("a#b", narrow.Get());
    // The required length includes the terminator: two characters of two bytes each and a zero
    // make 5, less 1 is 4.
    EXPECT_EQ(4, CStdioFileEx::GetRequiredMultiByteLengthForUnicodeString(L"\u00e9\u00e9", 65001) - 1);
    // This variant has a fixed buffer that can't grow, and text that doesn't fit gives 0, not a
    // shortened count.
    EXPECT_EQ(0, CStdioFileEx::GetMultiByteStringFromUnicodeString(L"toolong", small, 2, 1252, '#'));
}

TEST(BOMHandlerTest, DetectsMarksAndReadsAfterThem)
{
    struct Row
    {
        QByteArray bytes;
        BOMHandler::EncodingType type;
        qint64 skipped;
    };
    // Some marks begin with another mark: FF FE 00 00 must be taken as UTF-32, while FF FE 41 00
    // is the two-byte UTF-16 mark followed by text. The BOCU-1 mark has an optional fourth byte
    // FF, so 4 or 3 bytes are skipped. Explicit lengths keep the zero bytes.
    const Row rows[] = {
        { QByteArray("\xFF\xFE", 2), BOMHandler::UTF_16_LE, 2 },
        { QByteArray("\xFF\xFE\x00\x00", 4), BOMHandler::UTF_32_LE, 4 },
        { QByteArray("\xFF\xFE\x41\x00", 4), BOMHandler::UTF_16_LE, 2 },
        { QByteArray("\xEF\xBB\xBF\x41", 4), BOMHandler::UTF_8, 3 },
        { QByteArray("\x00\x00\xFE\xFF", 4), BOMHandler::UTF_32_BE, 4 },
        { QByteArray("\x2B\x2F\x76\x38", 4), BOMHandler::UTF_7, 4 },
        { QByteArray("\xFB\xEE\x28\xFF", 4), BOMHandler::BOCU_1, 4 },
        { QByteArray("\xFB\xEE\x28\x41", 4), BOMHandler::BOCU_1, 3 },
        { QByteArray("\x84\x31\x95\x33", 4), BOMHandler::GB_18030, 4 },
        { QByteArray("AB", 2), BOMHandler::NONE, 0 },
    };
    for (const Row& r : rows) {
        // QBuffer needs a byte array it may change, so it works on a copy of the constant row.
        QByteArray bytes = r.bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        BOMHandler handler(buffer);
        EXPECT_EQ(r.type, handler.DetectAndSkipBOMIfPresent()) << r.bytes.toHex().constData();
        EXPECT_EQ(r.skipped, buffer.pos()) << r.bytes.toHex().constData();
    }
    // 12 stands for a value with no name of its own, which must give a text and not fail.
    EXPECT_EQ("UNKNOWN", BOMHandler::ToString(static_cast<BOMHandler::EncodingType>(12)));
    EXPECT_EQ("UTF-16 (LE)", BOMHandler::ToString(BOMHandler::UTF_16_LE));

    QByteArray utf8("\xEF\xBB\xBF"
                    "A\xC3\xA9\r\n\nz");
    QBuffer buffer(&utf8);
    buffer.open(QIODevice::ReadOnly);
    BOMHandler handler(buffer);
    handler.DetectAndSkipBOMIfPresent();
    char32_t c = 0;
    // ReadChar and ReadLine share one position, so the next line starts after the "A". The return
    // value is what tells an empty line (1) from the end (0).
    EXPECT_EQ(1, handler.ReadChar(c));
    EXPECT_EQ(U'A', c);
    QString line;
    EXPECT_EQ(1, handler.ReadLine(line));
    EXPECT_EQ(QString::fromUtf8("\u00e9"), line);
    EXPECT_EQ(1, handler.ReadLine(line));
    EXPECT_EQ("", line);
    EXPECT_EQ(1, handler.ReadLine(line));
    EXPECT_EQ("z", line);
    EXPECT_EQ(0, handler.ReadLine(line));
}

TEST(CTempFileTest, NamesAreUniqueFilesAreMadeAndRemoved)
{
    // Kept outside the block so that the path is still known once both objects are gone and the
    // removal can be checked.
    QString first;
    {
        CTempFile a(QStringLiteral("TFC"), QStringLiteral("DAT"));
        CTempFile b(QStringLiteral("TFC"), QStringLiteral("DAT"));
        first = a.GetPathName();
        EXPECT_NE(a.GetPathName(), b.GetPathName());
        EXPECT_TRUE(a.WasCreated());
        EXPECT_TRUE(QFileInfo(first).isFile());
        EXPECT_EQ(0, QFileInfo(first).size());
        EXPECT_TRUE(QFileInfo(first).fileName().startsWith("TFC-"));
        EXPECT_TRUE(first.endsWith(".DAT"));
        // The two names differ only in their sequence numbers when made in the same millisecond.
        const QStringList partsA = QFileInfo(a.GetPathName()).completeBaseName().split('-');
        const QStringList partsB = QFileInfo(b.GetPathName()).completeBaseName().split('-');
        // The name splits into five parts at its hyphens, which works because the prefix has none
        // itself.
        ASSERT_EQ(5, partsA.size());
        EXPECT_EQ(8, partsA[1].size());
        EXPECT_EQ(6, partsA[2].size());
        // Holds as long as no other temporary file is named between the two.
        EXPECT_EQ(partsA[4].toUInt() + 1, partsB[4].toUInt());
    }
    EXPECT_FALSE(QFile::exists(first));

    // Empty prefix and extension fall back to "TMP" and ".tmp". With false as the last argument,
    // the test removes the file itself at the end.
    CTempFile kept(QString(), QString(), false);
    EXPECT_TRUE(QFileInfo(kept.GetPathName()).fileName().startsWith("TMP-"));
    EXPECT_TRUE(kept.GetPathName().endsWith(".tmp"));
    // The mask leaves four permission bits to compare: the owner may read and write, while group
    // and others may not read.
    EXPECT_EQ(QFile::ReadOwner | QFile::WriteOwner,
              QFile::permissions(kept.GetPathName())
                  & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    QFile::remove(kept.GetPathName());
}

} // namespace

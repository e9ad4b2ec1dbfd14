/*
 * Checks CRC-32 values of strings, memory files and disk files against known answers, and a
 * running sum that is fed value by value. The CRC functions for strings, memory files and paths
 * return 0 on success and hand the checksum back through their last parameter, while Crc32 returns
 * it directly.
 */
#include "qorcore/foundation/QorCheckSum.h"

#include "platform/CMemFile.h"

#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(QorCheckSumCrc, KnownAnswersAgreeAcrossStringMemoryAndFile)
{
    const QByteArray check("123456789");
    EXPECT_EQ(QorCheckSum::Crc32(check.constData(), check.size()), 0xCBF43926u);
    EXPECT_EQ(QorCheckSum::Crc32("", 0), 0u);

    // Starts at a wrong value to prove that the call overwrites it.
    DWORD crc = 1;
    EXPECT_EQ(QorCheckSum::StringCrc32(QString::fromLatin1(check), crc), 0u);
    EXPECT_EQ(crc, 0xCBF43926u);
    // Only the low byte of each character counts.
    EXPECT_EQ(QorCheckSum::StringCrc32(QString(QChar(0x0131)), crc), 0u);
    EXPECT_EQ(crc, QorCheckSum::Crc32("1", 1));

    // Bytes of every value, longer than one 4096-byte block.
    QByteArray bytes;
    // 7919 is odd, so the low byte runs through all 256 values; 10000 bytes are two full blocks
    // and 1808 bytes.
    for (int i = 0; i < 10000; ++i)
        bytes.append(char((i * 7919) & 0xFF));
    const DWORD expected = 0xEA02FDA0u;   // worked out with zlib
    EXPECT_EQ(QorCheckSum::Crc32(bytes.constData(), bytes.size()), expected);

    CMemFile memory;
    memory.Write(bytes.constData(), bytes.size());
    EXPECT_EQ(QorCheckSum::MemFileCrc32(memory, crc), 0u);
    EXPECT_EQ(crc, expected);
    EXPECT_EQ(memory.GetPosition(), memory.GetLength());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes the buffered bytes before the file is read through its path.
    file.close();
    EXPECT_EQ(QorCheckSum::FileCrc32Win32(path, crc), 0u);
    EXPECT_EQ(crc, expected);

    // A failed call must not leave the old value behind: 5 becomes 0.
    crc = 5;
    EXPECT_NE(QorCheckSum::FileCrc32Win32(dir.filePath(QStringLiteral("missing")), crc), 0u);
    EXPECT_EQ(crc, 0u);
}

TEST(QorCheckSumRunning, AbcGives413AndClearStartsAgain)
{
    QorCheckSum sum;
    for (const char c : { 'a', 'b', 'c' })
        sum.add(static_cast<unsigned char>(c));
    // The plain sum of the three bytes would be 294, so the class does more than add them.
    EXPECT_EQ(sum.get(), 413u);

    sum.clear();
    sum.add(QStringLiteral("abc"));
    EXPECT_EQ(sum.get(), 413u);

    // Wider values feed their bytes low byte first.
    QorCheckSum wide, bytes;
    wide.add(0x00636261u);
    // The high zero byte is fed as well; without it the two sums would cover different input.
    for (unsigned char b : { 0x61, 0x62, 0x63, 0x00 })
        bytes.add(b);
    EXPECT_EQ(wide.get(), bytes.get());
}

} // namespace

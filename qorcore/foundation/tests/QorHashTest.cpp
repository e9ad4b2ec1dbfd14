/*
 * Checks MD5 and SHA-256 digests of memory, strings and files, and the separate generator HashGen.
 * A hash object goes through Begin, Update and End before its digest may be read. The string and
 * file helpers run this sequence themselves, so one object can serve several calls in a row.
 */
#include "qorcore/foundation/HashGen.h"
#include "qorcore/foundation/QorHashMD5.h"
#include "qorcore/foundation/QorHashSHA256.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(QorHash, DigestsOfStandardInputs)
{
    QorHashMD5 md5;
    md5.Begin();
    md5.Update("abc", 3);
    md5.End();
    EXPECT_EQ(HashDigestToString(md5.digest), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));

    QorHashSHA256 sha;
    sha.Begin();
    sha.Update("abc", 3);
    sha.End();
    EXPECT_EQ(HashDigestToString(sha.digest),
              QStringLiteral("BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"));
}

TEST(QorHash, HashStringDigestsTwoBytesPerCharacter)
{
    QorHashMD5 md5;
    QorHashSHA256 sha;
    // Each character is fed low byte first, 61 00 62 00 63 00, so the digest differs from that of
    // the three bytes above.
    EXPECT_EQ(HashString(QStringLiteral("abc"), md5), QStringLiteral("CE1473CF80C6B3FDA8E3DFC006ADC315"));
    EXPECT_EQ(HashString(QStringLiteral("abc"), sha),
              QStringLiteral("13E228567E8249FCE53337F25D7970DE3BD68AB2653424C7B8F9FD05E33CAEDF"));
    // An empty string gives the digest of no bytes at all, a null string gives an empty result.
    EXPECT_EQ(HashString(QStringLiteral(""), md5), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_EQ(HashString(QString(), md5), QString());
}

TEST(QorHash, FileContentDigest)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("abc.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // More than one 1024-byte block.
    QByteArray content(3000, 'a');
    file.write(content);
    file.close();
    QorHashSHA256 sha;
    EXPECT_EQ(HashFileContentsToString(path, sha),
              QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex().toUpper()));
    // A missing file or a null path gives an empty text, not the digest of empty input.
    EXPECT_EQ(HashFileContentsToString(dir.filePath(QStringLiteral("none")), sha), QString());
    EXPECT_EQ(HashFileContentsToString(QString(), sha), QString());
}

TEST(HashGen, RotatesAndInterleaves)
{
    HashGen gen;
    // The old content shows that a success replaces the output and a failure empties it.
    QString out = QStringLiteral("old");
    EXPECT_EQ(gen.Execute(QStringLiteral("abc"), out), 1);
    EXPECT_EQ(out, QStringLiteral("C8126D2536C8"));
    EXPECT_EQ(gen.Execute(QString(), out), 0);
    EXPECT_TRUE(out.isEmpty());
}

} // namespace

/*
 * Saves and loads whole objects through their Serialize method, and checks the bytes on disk and
 * the result codes. SerializeProbe supplies a body of three known bytes and can be told to throw
 * after writing them, which separates a file that cannot be opened from one that fails part-way.
 * The remaining tests cover the search for a free file name, a bool stored as a byte, and a memory
 * file whose buffer can grow or is fixed, depending on how it was filled.
 */
#include "qorcore/foundation/CMemFileSer.h"
#include "qorcore/foundation/QorSerialize.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

// Writes a fixed three-byte body, or fails part-way when asked to.
class SerializeProbe : public CObject
{
    DECLARE_SERIAL(SerializeProbe)
public:
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar << quint8(0) << qint16(value);
            // Throws after the body has gone into the archive, so the failure comes once output
            // has begun.
            if (failWhileWriting)
                AfxThrowArchiveException(CArchiveException::genericException);
        } else {
            quint8 version;
            qint16 v;
            ar >> version >> v;
            value = v;
        }
    }
    int value = 0;
    bool failWhileWriting = false;
};

IMPLEMENT_SERIAL(SerializeProbe, CObject, 0)

TEST(QorSerialize, WholeObjectFilesHoldExactlyTheSerializeBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("probe.bin"));
    SerializeProbe probe;
    probe.value = 0x0102;
    EXPECT_EQ(QorSerialize::WriteUsingSerialize(path, probe), 1);
    // Version 0, then 0x0102 with its low byte first; no header or class name is added.
    EXPECT_EQ(TestFiles::ReadAll(path), QByteArray::fromHex("000201"));

    SerializeProbe back;
    EXPECT_EQ(QorSerialize::ReadUsingSerialize(path, &back), 1);
    EXPECT_EQ(back.value, 0x0102);
}

TEST(QorSerialize, ResultCodesForMissingShortAndFailedFiles)
{
    QTemporaryDir dir;
    SerializeProbe probe;
    probe.value = 9;
    // Result 0 means the file could not be opened, and the object keeps its value of 9.
    EXPECT_EQ(QorSerialize::ReadUsingSerialize(dir.filePath(QStringLiteral("missing.bin")), &probe), 0);
    EXPECT_EQ(probe.value, 9);
    EXPECT_EQ(QorSerialize::WriteUsingSerialize(dir.filePath(QStringLiteral("no/such/folder/x.bin")), probe), 0);

    const QString shortFile = dir.filePath(QStringLiteral("short.bin"));
    QFile f(shortFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\x00\x01", 2);
    f.close();
    // Result 2 means the file opened but its content failed: after the version byte there is just
    // one of the two value bytes.
    EXPECT_EQ(QorSerialize::ReadUsingSerialize(shortFile, &probe), 2);

    // A write that fails part-way leaves the previous file as it was.
    const QString path = dir.filePath(QStringLiteral("keep.bin"));
    probe.value = 1;
    ASSERT_EQ(QorSerialize::WriteUsingSerialize(path, probe), 1);
    probe.value = 2;
    probe.failWhileWriting = true;
    EXPECT_EQ(QorSerialize::WriteUsingSerialize(path, probe), 2);
    // The failed write would have stored 2; the file still holds the 1 from the write before.
    EXPECT_EQ(TestFiles::ReadAll(path), QByteArray::fromHex("000100"));
}

TEST(QorSerialize, MakeUniquePathCountsUpTheStem)
{
    QTemporaryDir dir;
    auto touch = [&](const char* name) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        // A failed ASSERT leaves just this lambda; the test itself goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    QString unique;
    const QString fresh = dir.filePath(QStringLiteral("fresh.bin"));
    EXPECT_EQ(QorSerialize::MakeUniquePath(fresh, unique), 1);
    EXPECT_EQ(unique, fresh);

    touch("run.bin");
    touch("run1.bin");
    QorSerialize::MakeUniquePath(dir.filePath(QStringLiteral("run.bin")), unique);
    // run.bin and run1.bin are taken, so the count goes on to 2.
    EXPECT_EQ(unique, dir.filePath(QStringLiteral("run2.bin")));

    touch("run09.bin");
    QorSerialize::MakeUniquePath(dir.filePath(QStringLiteral("run09.bin")), unique);
    // A number at the end of the stem is counted on from its own value, so 09 becomes 10 even
    // though run2.bin is free.
    EXPECT_EQ(unique, dir.filePath(QStringLiteral("run10.bin")));

    touch("name");
    QorSerialize::MakeUniquePath(dir.filePath(QStringLiteral("name")), unique);
    EXPECT_EQ(unique, dir.filePath(QStringLiteral("name1")));

    // A file name that is only an extension still gets a free name instead of looping for ever.
    touch(".bin");
    QorSerialize::MakeUniquePath(dir.filePath(QStringLiteral(".bin")), unique);
    EXPECT_EQ(unique, dir.filePath(QStringLiteral("1.bin")));
}

TEST(QorSerialize, BoolAsByteReadsAnyNonZeroAsTrue)
{
    QByteArray bytes = QByteArray::fromHex("02");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    bool value = false;
    QorSerialize::SerializeboolAsBYTE(ar, value);
    EXPECT_TRUE(value);
}

TEST(CMemFileSer, LoadAndSaveFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("content.bin"));
    CMemFileSer file;
    file.Write("xyz", 3);
    ASSERT_TRUE(file.SaveToFile(path));
    // Moves to the end first, so the added byte follows the saved content instead of relying on
    // where saving left the position.
    file.SeekToEnd();
    file.Write("!", 1); // a saved file can still grow
    EXPECT_EQ(file.Data(), QByteArray("xyz!"));

    CMemFileSer loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path));
    EXPECT_EQ(loaded.Data(), QByteArray("xyz"));
    // After loading, the object owns a buffer of exactly the file's size that cannot grow, which
    // is why the write at its end throws.
    EXPECT_TRUE(loaded.OwnsDetachedBuffer());
    loaded.SeekToEnd();
    EXPECT_THROW(loaded.Write("more", 4), CMemoryException); // a loaded buffer is fixed
    EXPECT_FALSE(loaded.LoadFromFile(dir.filePath(QStringLiteral("absent.bin"))));
    EXPECT_FALSE(file.SaveToFile(dir.filePath(QStringLiteral("no/folder/x.bin"))));
}

} // namespace

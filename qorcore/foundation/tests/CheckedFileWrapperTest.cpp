/*
 * Checks a file format that guards its data with MD5 digests: a 34-byte header, then blocks of up
 * to 8192 data bytes, each behind a 20-byte prefix of signature and digest. Saving takes three
 * steps in order: write through the filter file, close it, then have the wrapper store the header.
 * Loading goes back through a filter file, which asks a callback what to do about each kind of
 * fault. The tests fix the stored bytes, make round trips, read plain files, and then damage a
 * good file at chosen offsets to compare what verifying and reading report.
 */
#include "qorcore/foundation/CheckedFileWrapper.h"

#include "platform/CArchive.h"
#include "qorcore/foundation/CStdioFileEx.h"
#include "testsupport/AddressSpaceCap.h"
#include "testsupport/TestFiles.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Wrapper = CheckedFileWrapper;

// Create and write go together because a save starts a new file rather than patching an old one.
constexpr unsigned kWriteFlags = CStdioFileEx::modeCreate | CStdioFileEx::modeWrite;
constexpr unsigned kReadFlags = CStdioFileEx::modeRead;

// Answers every fault the same way and records the codes it was asked about.
class RecordingCallback : public Wrapper::Callback
{
public:
    explicit RecordingCallback(int answer = Wrapper::kThrow) : answer(answer) {}
    int OnReadError(int code) override
    {
        // The order is kept as well as the codes, since the damage tests compare the whole list.
        faults.push_back(code);
        return answer;
    }
    void OnReadProgress(std::uint64_t, std::uint64_t) override {}
    void OnWriteProgress(std::uint64_t) override {}
    void OnVerifyProgress(std::uint64_t, std::uint64_t) override {}

    int answer;
    std::vector<int> faults;
};

// Byte i is i * 7 + i / 251, cut to eight bits. The first term alone repeats after 256 bytes, and
// 8192 is a multiple of 256, so all full blocks would be equal and a mix-up between them would go
// unseen. The second term shifts them: block one starts with 0, block two with 8192 / 251 = 32.
QByteArray Pattern(qsizetype size)
{
    QByteArray data(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 251) & 0xFF);
    return data;
}

// Gives every test its own temporary folder and a save and load path that run through the wrapper
// just as client code would.
class CheckedFileTest : public ::testing::Test
{
protected:
    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // Writes the data through a checked filter file and stores the header, as a program's save does.
    QString Save(const QByteArray& data, const char* name = "saved.chk")
    {
        const QString path = Path(name);
        RecordingCallback callback;
        Wrapper wrapper(callback);
        auto file = wrapper.GetFilterFile(1, path, kWriteFlags);
        // EXPECT and not ASSERT, because gtest's fatal assertions need a function that returns
        // void.
        EXPECT_TRUE(file);
        file->Write(data.constData(), data.size());
        // Close has to come before the header is stored: the header holds the total file length,
        // which is settled once the last, short block is out.
        file->Close();
        EXPECT_EQ(wrapper.StoreCheckDataToFileAfterSave(1, path), Wrapper::HeaderStored);
        return path;
    }

    // Reads the whole file through a checked filter file, in uneven pieces.
    static QByteArray Load(const QString& path, Wrapper::Callback& callback, qint64 piece = 1000)
    {
        Wrapper wrapper(callback);
        auto file = wrapper.GetFilterFile(1, path, kReadFlags);
        if (!file)
            return {};
        QByteArray all;
        QByteArray chunk(piece, '\0');
        // The loop ends on zero as well as on a negative count. The count returned, not the piece
        // size, decides how much is appended, because the last read is usually short.
        for (qint64 n; (n = file->Read(chunk.data(), piece)) > 0;)
            all.append(chunk.constData(), n);
        return all;
    }

    QTemporaryDir m_dir;
};

// A header rewritten for the file's present length, with a matching digest: what a forger would write.
void Reheader(QByteArray& bytes, quint64 length, quint32 blockSize = 8192)
{
    // The length counts the whole file with its header, not just the data. It takes bytes 6 to 13,
    // the block size bytes 14 to 17, both little-endian.
    qToLittleEndian<quint64>(length, bytes.data() + 6);
    qToLittleEndian<quint32>(blockSize, bytes.data() + 14);
    // The digest comes last because it covers the first 18 bytes, including the two fields just
    // written. Computed earlier, it would give a header digest mismatch instead of the fault a
    // case wants to reach.
    bytes.replace(18, 16, QCryptographicHash::hash(bytes.left(18), QCryptographicHash::Md5));
}

TEST_F(CheckedFileTest, StoredLayoutByteForByte)
{
    // Three data bytes make a file of 34 + 20 + 3 = 57 bytes, which is 0x39 in the length field.
    const QString path = Save("abc");
    const QByteArray expected = QByteArray::fromHex(
        // header: signature, two zero bytes, total length 57, block size 8192, MD5 of those 18 bytes
        "ffcfcfff" "0000" "3900000000000000" "00200000" "eb6dcfb7eba7b8402fd8ce7d36074a87"
        // one short block: signature, MD5("abc"), the data
        "ffcfcfff" "900150983cd24fb0d6963f7d28e17f72" "616263");
    EXPECT_EQ(TestFiles::ReadAll(path), expected);

    RecordingCallback callback;
    EXPECT_EQ(Wrapper(callback).VerifyFile(path), Wrapper::Verified);
    EXPECT_EQ(Load(path, callback), QByteArray("abc"));
    EXPECT_TRUE(callback.faults.empty());
}

TEST_F(CheckedFileTest, DataOfExactlyOneBlockEndsWithoutAnEmptyBlock)
{
    // The data fill one block to the last byte. A writer that put out a further block on closing
    // would add at least 20 bytes and fail the size check below, where the total is 8246, or
    // 0x2036.
    const QByteArray data = Pattern(8192);
    const QString path = Save(data);
    const QByteArray bytes = TestFiles::ReadAll(path);
    ASSERT_EQ(bytes.size(), 34 + 20 + 8192);
    EXPECT_EQ(bytes.left(34).toHex(),
              QByteArray("ffcfcfff" "0000" "3620000000000000" "00200000" "03fb0fc3cf258f8671d1617ef4819c99"));

    RecordingCallback callback;
    EXPECT_EQ(Wrapper(callback).VerifyFile(path), Wrapper::Verified);
    EXPECT_EQ(Load(path, callback), data);
    EXPECT_TRUE(callback.faults.empty());
}

TEST_F(CheckedFileTest, ArchiveRoundTripOverSeveralBlocks)
{
    // With the four-byte count in front, the stream is 20004 bytes long: two full blocks and one
    // of 3620. The archive's own buffer need not line up with the block borders.
    const QByteArray data = Pattern(20000);
    const QString path = Path("archive.chk");
    RecordingCallback callback;
    Wrapper wrapper(callback);
    {
        auto file = wrapper.GetFilterFile(1, path, kWriteFlags);
        ASSERT_TRUE(file);
        CArchive ar(file.get(), CArchive::store);
        ar << int(data.size());
        ar.Write(data.constData(), data.size());
        // The archive closes first, since it still holds buffered bytes that it must hand to the
        // file before the file itself closes.
        ar.Close();
        file->Close();
    }
    ASSERT_EQ(wrapper.StoreCheckDataToFileAfterSave(1, path), Wrapper::HeaderStored);
    EXPECT_EQ(wrapper.VerifyFile(path), Wrapper::Verified);

    auto file = wrapper.GetFilterFile(1, path, kReadFlags);
    ASSERT_TRUE(file);
    CArchive ar(file.get(), CArchive::load);
    int size = 0;
    ar >> size;  // a first request far smaller than the header
    ASSERT_EQ(size, data.size());
    QByteArray back(size, '\0');
    ar.ReadExact(back.data(), size);
    EXPECT_EQ(back, data);
    EXPECT_TRUE(callback.faults.empty());
}

TEST_F(CheckedFileTest, FlushInMidStreamKeepsTheFileWhole)
{
    const QByteArray data = Pattern(10000);
    const QString path = Path("flushed.chk");
    RecordingCallback callback;
    Wrapper wrapper(callback);
    auto file = wrapper.GetFilterFile(1, path, kWriteFlags);
    // 100 bytes are flushed while the first block is still far from full, and the other 9900 then
    // run over the 8192 border. Wherever the flush puts its bytes, the finished file must verify
    // and read back as if it had not happened.
    file->Write(data.constData(), 100);
    file->Flush();
    file->Write(data.constData() + 100, data.size() - 100);
    file->Close();
    ASSERT_EQ(wrapper.StoreCheckDataToFileAfterSave(1, path), Wrapper::HeaderStored);
    EXPECT_EQ(wrapper.VerifyFile(path), Wrapper::Verified);
    EXPECT_EQ(Load(path, callback), data);
    EXPECT_TRUE(callback.faults.empty());
}

TEST_F(CheckedFileTest, PlainFilesReadThroughUnchanged)
{
    RecordingCallback callback;
    // The sizes are 16, 5000 and 0: shorter than a header, longer than one, and empty. A piece of
    // 5 makes the reader look for a header over several requests, 34 asks for exactly a header's
    // length, and 4096 goes past it. Bytes taken while looking must still reach the caller.
    for (const QByteArray& plain : {QByteArray("short plain file"), Pattern(5000), QByteArray()}) {
        const QString path = Path("plain.txt");
        ASSERT_TRUE(TestFiles::WriteAll(path, plain));
        for (qint64 piece : {5, 34, 4096})
            EXPECT_EQ(Load(path, callback, piece), plain) << plain.size() << " in pieces of " << piece;
        EXPECT_EQ(Wrapper(callback).VerifyFile(path),
                  plain.size() < 34 ? Wrapper::VerifyShorterThanHeader : Wrapper::VerifyNotChecked);
    }
    EXPECT_TRUE(callback.faults.empty());
}

TEST_F(CheckedFileTest, NothingWrittenKeepsNoHeader)
{
    RecordingCallback callback;
    Wrapper wrapper(callback);
    const QString untouched = Path("untouched.chk");
    // No Write call at all, so not even room for a header is set aside and the file stays empty.
    wrapper.GetFilterFile(1, untouched, kWriteFlags)->Close();
    EXPECT_EQ(wrapper.StoreCheckDataToFileAfterSave(1, untouched), Wrapper::NothingWritten);
    EXPECT_EQ(TestFiles::ReadAll(untouched), QByteArray());

    const QString empty = Path("empty.chk");
    auto file = wrapper.GetFilterFile(1, empty, kWriteFlags);
    // A write of zero bytes is enough to reserve the header's 34 bytes. They stay zero, because
    // storing the header is declined when no data followed.
    file->Write("", 0);
    file->Close();
    EXPECT_EQ(wrapper.StoreCheckDataToFileAfterSave(1, empty), Wrapper::NothingWritten);
    EXPECT_EQ(TestFiles::ReadAll(empty), QByteArray(34, '\0'));

    // With 0 as the first argument checking is off, so the call reports success although the file
    // holds no data.
    EXPECT_EQ(wrapper.StoreCheckDataToFileAfterSave(0, empty), Wrapper::HeaderStored);
    EXPECT_EQ(wrapper.VerifyFile(Path("missing.chk")), Wrapper::VerifyNoFileSize);
    EXPECT_FALSE(wrapper.GetFilterFile(1, Path("missing.chk"), kReadFlags));
}

TEST_F(CheckedFileTest, UncheckedWritesGoStraightThrough)
{
    RecordingCallback callback;
    Wrapper wrapper(callback);
    const QString path = Path("plain.dat");
    auto file = wrapper.GetFilterFile(0, path, kWriteFlags);
    file->Write("plain", 5);
    file->Close();
    // The wrapper counts data bytes in unchecked mode too, and here that equals the file size, as
    // no header or block prefix is added.
    EXPECT_EQ(wrapper.ByteCount(), 5u);
    EXPECT_EQ(TestFiles::ReadAll(path), QByteArray("plain"));
}

// Damage at each kind of place in a file of three blocks (8192, 8192 and 3616 bytes of data).
struct Damage
{
    const char* name;
    // Changes a copy of the good file in place and may shorten it.
    std::function<void(QByteArray&)> apply;
    int verifyCode;
    std::vector<int> readFaults;  // those asked when every fault is excused one by one
};

// Start of the second block: header, first prefix, first data. Adding 20 + 100 reaches data byte
// 100 of that block, and adding 1 the second byte of its signature.
constexpr int kSecondBlock = 34 + 20 + 8192;

const std::vector<Damage>& Damages()
{
    // A fault may bring others along. The good file is 34 + 3 * 20 + 20000 = 20094 bytes, 0x4E7E;
    // flipping the low bit of the length makes it 20095, so the digest fails (202) and then the
    // length (203). A flipped digest leaves the length right and gives 202 alone. Cutting the file
    // seven bytes into a block prefix gives 204 for the prefix and 207 for the digest that cannot
    // match.
    static const std::vector<Damage> damages = {
        {"flipped data byte", [](QByteArray& b) { b[kSecondBlock + 20 + 100] = char(b[kSecondBlock + 20 + 100] ^ 1); },
         Wrapper::VerifyBlockDigestMismatch, {207}},
        {"flipped block digest", [](QByteArray& b) { b[34 + 4] = char(b[34 + 4] ^ 0x80); },
         Wrapper::VerifyBlockDigestMismatch, {207}},
        {"flipped block signature", [](QByteArray& b) { b[kSecondBlock + 1] = char(0xCE); },
         Wrapper::VerifyBlockSignature, {205}},
        {"flipped header length", [](QByteArray& b) { b[6] = char(b[6] ^ 1); },
         Wrapper::VerifyHeaderDigestMismatch, {202, 203}},
        {"flipped header digest", [](QByteArray& b) { b[20] = char(b[20] ^ 1); },
         Wrapper::VerifyHeaderDigestMismatch, {202}},
        // A damaged signature or a header never stored must not turn the block stream into plain data.
        {"header signature damaged", [](QByteArray& b) { b[1] = char(0xCE); },
         Wrapper::VerifyHeaderDigestMismatch, {202}},
        {"header never stored", [](QByteArray& b) { b.replace(0, 34, QByteArray(34, '\0')); },
         Wrapper::VerifyHeaderDigestMismatch, {202, 203}},
        {"forged length", [](QByteArray& b) { Reheader(b, quint64(b.size()) + 1); },
         Wrapper::VerifyLengthMismatch, {203}},
        // The whole rest of the file becomes one block, and no more memory is taken than it holds.
        {"forged block size", [](QByteArray& b) { Reheader(b, quint64(b.size()), 0xFFFFFFFFu); },
         Wrapper::VerifyBlockDigestMismatch, {207}},
        {"truncated, header left as it was", [](QByteArray& b) { b.truncate(kSecondBlock + 20 + 100); },
         Wrapper::VerifyLengthMismatch, {203, 207}},
        {"truncated in a block, header forged",
         [](QByteArray& b) { b.truncate(kSecondBlock + 20 + 100); Reheader(b, quint64(b.size())); },
         Wrapper::VerifyBlockDigestMismatch, {207}},
        {"truncated in a block header, header forged",
         [](QByteArray& b) { b.truncate(kSecondBlock + 7); Reheader(b, quint64(b.size())); },
         Wrapper::VerifyBlockHeaderShort, {204, 207}},
    };
    return damages;
}

TEST_F(CheckedFileTest, DamageIsFoundByVerifyAndByReading)
{
    const QByteArray data = Pattern(20000);
    const QByteArray good = TestFiles::ReadAll(Save(data));
    for (const Damage& damage : Damages()) {
        SCOPED_TRACE(damage.name);
        QByteArray bytes = good;
        damage.apply(bytes);
        const QString path = Path("damaged.chk");
        ASSERT_TRUE(TestFiles::WriteAll(path, bytes));

        // The cap is 256 << 20 bytes, while the changed block size claims almost 4 GiB, so a
        // buffer sized by the header's word alone would not fit.
        const AddressSpaceCap cap(qint64(256) << 20);
        RecordingCallback thrower(Wrapper::kThrow);
        // Verifying returns a code where reading throws. The call stands outside the try block, so
        // an exception from it would fail the test.
        EXPECT_EQ(Wrapper(thrower).VerifyFile(path), damage.verifyCode);
        try {
            // One request larger than the whole file. Load must throw instead of returning,
            // whatever part of the file is damaged.
            Load(path, thrower, 1 << 20);
            ADD_FAILURE() << "damaged data was handed out";
        } catch (const Wrapper::ReadFileException& e) {
            EXPECT_EQ(e.code(), damage.readFaults.front());
        }

        // Answering 1 excuses a single fault, so reading goes on and asks again at the next one.
        RecordingCallback excuser(1);
        Load(path, excuser);
        EXPECT_EQ(excuser.faults, damage.readFaults);

        // This answer covers the faults that follow too, so just the first code of the list is
        // recorded.
        RecordingCallback ignoreAll(Wrapper::kIgnoreAll);
        Load(path, ignoreAll);
        EXPECT_EQ(ignoreAll.faults, std::vector<int>{damage.readFaults.front()});
    }
}

TEST_F(CheckedFileTest, ExcusedDamageDeliversTheBytesAsRead)
{
    const QByteArray data = Pattern(20000);
    QByteArray bytes = TestFiles::ReadAll(Save(data));
    // Damage the first and the third block: an answer of 2 hears only of the first.
    bytes[34 + 20 + 5] = char(bytes[34 + 20 + 5] ^ 0x40);
    bytes[bytes.size() - 1] = char(bytes[bytes.size() - 1] ^ 0x40);
    const QString path = Path("two faults.chk");
    ASSERT_TRUE(TestFiles::WriteAll(path, bytes));

    // The same two bits are flipped in the expected data: file offset 34 + 20 + 5 is data byte 5,
    // and the last byte of the file is the last data byte. Excused blocks are handed out
    // unrepaired, neither zeroed nor dropped.
    QByteArray expected = data;
    expected[5] = char(expected[5] ^ 0x40);
    expected[expected.size() - 1] = char(expected[expected.size() - 1] ^ 0x40);

    RecordingCallback excuser(1);
    EXPECT_EQ(Load(path, excuser), expected);
    EXPECT_EQ(excuser.faults, (std::vector<int>{207, 207}));

    RecordingCallback ignoreAll(Wrapper::kIgnoreAll);
    EXPECT_EQ(Load(path, ignoreAll), expected);
    EXPECT_EQ(ignoreAll.faults, std::vector<int>{207});
}

TEST(CheckedFileReadException, MessageCarriesTheCode)
{
    const Wrapper::ReadFileException e(207);
    QString text;
    ASSERT_TRUE(e.GetErrorMessage(text));
    EXPECT_EQ(text, QStringLiteral("Error Reading File.  File data does not match the checksum that was saved. (207)"));
    // A checksum fault has no system error behind it, so the cause stays none and the system code
    // -1.
    EXPECT_EQ(e.cause(), CFileException::none);
    EXPECT_EQ(e.osError(), -1);

    wchar_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), L'x');
    // A size of 6 leaves room for five characters and the terminator, which cuts the text to
    // "Error". The x at index 7 shows that nothing was written beyond the given size.
    ASSERT_TRUE(e.GetErrorMessage(buffer, 6));
    EXPECT_EQ(std::wstring(buffer), L"Error");
    EXPECT_EQ(buffer[7], L'x');
}

} // namespace

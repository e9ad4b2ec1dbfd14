// Feeds arbitrary bytes to the checked-file readers: VerifyFile, and reading through a checked filter file with
// the first byte choosing how faults are answered (throw, excuse each, excuse all). Whatever the header claims,
// reading hands out no more bytes than the file holds and always comes to an end.
#include "FuzzSupport.h"

#include "qorcore/foundation/CStdioFileEx.h"
#include "qorcore/foundation/CheckedFileWrapper.h"

#include <QDir>

namespace {

class Answering : public CheckedFileWrapper::Callback
{
public:
    explicit Answering(int answer) : m_answer(answer) {}
    int OnReadError(int) override { return m_answer; }
    void OnReadProgress(std::uint64_t, std::uint64_t) override {}
    void OnWriteProgress(std::uint64_t) override {}
    void OnVerifyProgress(std::uint64_t, std::uint64_t) override {}

private:
    int m_answer;
};

QByteArray Saved(const QByteArray& data)
{
    const QString path = QDir(fuzz::ScratchFolder()).filePath(QStringLiteral("seed.chk"));
    Answering callback(CheckedFileWrapper::kThrow);
    CheckedFileWrapper wrapper(callback);
    auto file = wrapper.GetFilterFile(1, path, CStdioFileEx::modeCreate | CStdioFileEx::modeWrite);
    if (!file)
        fuzz::Fail("the seed file could not be written");
    file->Write(data.constData(), data.size());
    file->Close();
    wrapper.StoreCheckDataToFileAfterSave(1, path);
    return fuzz::ReadFileBytes(path);
}

} // namespace

void WriteSeeds(const fuzz::SeedFolder& seeds)
{
    QByteArray data;
    for (int i = 0; i < 9000; ++i)
        data.append(char(i % 253));
    seeds.Add(QStringLiteral("short.chk"), QByteArray(1, '\1') + Saved("a short checked file"));
    seeds.Add(QStringLiteral("two-blocks.chk"), QByteArray(1, '\2') + Saved(data));
    seeds.Add(QStringLiteral("plain.txt"),
              QByteArray(1, '\0') + QByteArray("a plain file of some length, read as it is"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes = fuzz::Bytes(data + 1, size - 1);
    const QString path = fuzz::ScratchFile(QStringLiteral("input.chk"), bytes);
    Answering callback(data[0] % 3);
    CheckedFileWrapper wrapper(callback);
    wrapper.VerifyFile(path);
    auto file = wrapper.GetFilterFile(1, path, CStdioFileEx::modeRead);
    if (!file)
        fuzz::Fail("the scratch file could not be opened");
    qint64 total = 0;
    char chunk[4096];
    try {
        for (qint64 n; (n = file->Read(chunk, sizeof chunk)) > 0;)
            if ((total += n) > bytes.size())
                fuzz::Fail("more data came out than the file holds");
    } catch (const CheckedFileWrapper::ReadFileException&) {}
    return 0;
}

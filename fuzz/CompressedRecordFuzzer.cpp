// Feeds arbitrary bytes to the reader of compressed records (a length, a payload length, raw deflate). The first
// byte chooses a small read size; the rest is the wrapped file. The reader promises reads of any size: whether
// the file is refused, and the bytes of a file that is not, must not depend on it.
#include "FuzzSupport.h"

#include "platform/Exceptions.h"
#include "qorcore/foundation/CFileCompressor.h"

#include <QBuffer>

namespace {

struct Outcome
{
    QByteArray delivered;
    bool refused = false;
};

Outcome readAll(const QByteArray& file, unsigned chunk)
{
    QByteArray bytes = file;
    QBuffer wrapped(&bytes);
    wrapped.open(QIODevice::ReadOnly);
    CFileCompressor reader(wrapped);
    Outcome outcome;
    QByteArray piece(qsizetype(chunk), '\0');
    try {
        for (;;) {
            const unsigned got = reader.Read(piece.data(), chunk);
            outcome.delivered.append(piece.constData(), got);
            if (got < chunk)
                break;
        }
    } catch (const CFileException&) {
        outcome.refused = true;
    }
    return outcome;
}

QByteArray records(std::initializer_list<QByteArray> contents)
{
    QByteArray file;
    QBuffer wrapped(&file);
    wrapped.open(QIODevice::WriteOnly);
    CFileCompressor writer(wrapped);
    for (const QByteArray& content : contents)
        writer.Write(content.constData(), unsigned(content.size()));
    return file;
}

} // namespace

void WriteSeeds(const fuzz::SeedFolder& seeds)
{
    seeds.Add(QStringLiteral("one"), QByteArray(1, '\7') + records({ QByteArray("hello, compressed world") }));
    seeds.Add(QStringLiteral("several"),
              QByteArray(1, '\1') + records({ QByteArray("first"), QByteArray(), QByteArray(3000, 'x'),
                                              QByteArray("\0\1\2\3\xff", 5) }));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray file = fuzz::Bytes(data + 1, size - 1);
    const Outcome small = readAll(file, 1u + data[0] % 64u);
    const Outcome large = readAll(file, 1u << 16);
    // A refused file may have delivered its good records first, as far as each read size got.
    if (small.refused != large.refused || (!small.refused && small.delivered != large.delivered))
        fuzz::Fail("the records read differently with another read size");
    return 0;
}

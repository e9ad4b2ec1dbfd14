// Feeds arbitrary bytes to the archive reader: owning and plain object arrays, strings, counts and value arrays.
// Any input must end either in a clean read or in the archive exception, with nothing leaked or freed twice.
#include "platform/Arrays.h"
#include "platform/CArchive.h"

#include <QBuffer>
#include <memory>
#include <vector>

namespace {

class FuzzNode : public CObject
{
    DECLARE_SERIAL(FuzzNode)
public:
    ~FuzzNode() override = default;
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            return;
        quint8 version = 0;
        ar >> version >> name >> value;
        child = ar.ReadOwned<FuzzNode>();
        peer = ar.ReadObjectReference(nullptr); // refers to an object owned elsewhere
        words.Serialize(ar);
    }
    QString name;
    double value = 0;
    std::unique_ptr<FuzzNode> child;
    CObject* peer = nullptr;
    CDWordArray words;
};

class FuzzLeaf : public FuzzNode
{
    DECLARE_SERIAL(FuzzLeaf)
};

IMPLEMENT_SERIAL(FuzzNode, CObject, 0)
IMPLEMENT_SERIAL(FuzzLeaf, FuzzNode, 1)

void readAll(CArchive& ar)
{
    const quint64 count = ar.ReadCount(2);
    std::vector<std::unique_ptr<FuzzNode>> nodes;
    for (quint64 i = 0; i < count; ++i)
        nodes.push_back(ar.ReadOwned<FuzzNode>());
    CStringArray strings;
    strings.Serialize(ar);
    CByteArray bytes;
    bytes.Serialize(ar);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&input);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    try {
        readAll(ar);
    } catch (const CException&) {
    }
    return 0;
}

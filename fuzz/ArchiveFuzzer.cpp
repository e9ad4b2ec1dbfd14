// Feeds arbitrary bytes to the archive reader: owning and plain object arrays, strings, counts and value arrays.
// Any input must end either in a clean read or in the archive exception, with nothing leaked or freed twice.
#include "FuzzSupport.h"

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
        if (ar.IsStoring()) {
            ar << quint8(0) << name << value;
            ar.WriteObject(child.get());
            ar.WriteObject(peer);
        } else {
            quint8 version = 0;
            ar >> version >> name >> value;
            child = ar.ReadOwned<FuzzNode>();
            peer = ar.ReadObjectReference(nullptr); // refers to an object owned elsewhere
        }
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

// The stream readAll expects: the nodes, then the strings and bytes.
QByteArray stream(const std::vector<const FuzzNode*>& nodes, const QStringList& texts, const QByteArray& raw)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    ar.WriteCount(nodes.size());
    for (const FuzzNode* node : nodes)
        ar.WriteObject(node);
    CStringArray strings;
    for (const QString& text : texts)
        strings.Add(text);
    strings.Serialize(ar);
    CByteArray bytes;
    for (char c : raw)
        bytes.Add(BYTE(c));
    bytes.Serialize(ar);
    ar.Close();
    return out;
}

} // namespace

void WriteSeeds(const fuzz::SeedFolder& seeds)
{
    seeds.Add(QStringLiteral("empty"), stream({}, {}, {}));

    FuzzLeaf leaf;
    leaf.name = QStringLiteral("leaf");
    leaf.value = 2.5;
    leaf.words.Add(7);
    seeds.Add(QStringLiteral("leaf"), stream({ &leaf }, { QStringLiteral("a"), QStringLiteral("\u00e9t\u00e9") },
                                             QByteArray("\x01\x02", 2)));

    // A chain with a child, a back reference to an earlier node, and a null element.
    FuzzNode first;
    first.name = QStringLiteral("first");
    first.child = std::make_unique<FuzzLeaf>();
    first.child->name = QStringLiteral("child");
    FuzzNode second;
    second.name = QStringLiteral("second");
    second.peer = &first;
    second.words.Add(1);
    second.words.Add(0xFFFFFFFFu);
    seeds.Add(QStringLiteral("chain"), stream({ &first, &second, nullptr }, { QString() }, {}));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray input = fuzz::Bytes(data, size);
    QBuffer buffer(&input);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    try {
        readAll(ar);
    } catch (const CException&) {
    }
    return 0;
}

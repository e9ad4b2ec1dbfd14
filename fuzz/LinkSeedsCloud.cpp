// Seeds of the point cloud, measurement-plan step and projector messages, and of the projector data classes
// that travel inside them.
#include "LinkSeeds.h"

#include "qorcore/link/messages/KVIPCloud.h"
#include "qorcore/link/messages/KVIPCloudBlock.h"
#include "qorcore/link/messages/KVIPCloudViewControl.h"
#include "qorcore/link/messages/KVIPProjector.h"
#include "qorcore/link/messages/KVIPRemoteMPCommand.h"
#include "qorcore/link/transport/PacketBatchCodec.h"
#include "qorcore/link/messages/ProjectorPly.h"
#include "qorcore/link/messages/ProjectorToolCal.h"

#include <memory>

namespace {

// Fills sample objects on the stack, encodes each one as a batch of its own, then encodes six of
// them together. The helpers pointList, label and toolCal build a new object on every call,
// because the item arrays take ownership through unique_ptr and one object cannot sit in two
// messages. The registrar at the end only stores writeSeeds in the shared list of writers; nothing
// is built or encoded until that list is run with a seed folder.
std::unique_ptr<ProjectorPoints> pointList()
{
    auto list = std::make_unique<ProjectorPoints>();
    list->m_name = QStringLiteral("outline");
    auto withNormal = std::make_unique<ProjectorPointAndNormal>();
    withNormal->m_point = Vector(1.0, 2.0, 3.0);
    withNormal->SetNormal(Vector(0.0, 0.0, 1.0));
    list->m_points.Add(std::move(withNormal));
    // SetNormal is not called for this point, so the list carries one point with a normal set and
    // one with the normal as constructed.
    auto bare = std::make_unique<ProjectorPointAndNormal>();
    bare->m_point = Vector(-4.0, 5.5, 0.0);
    list->m_points.Add(std::move(bare));
    return list;
}

std::unique_ptr<ProjectorTextIdentifier> label()
{
    auto text = std::make_unique<ProjectorTextIdentifier>();
    text->m_name = QStringLiteral("A-12");
    text->SetTextInWorldTransform(Transform(0.0, 0.0, 30.0, 10.0, 20.0, 0.0), 5.0);
    return text;
}

std::unique_ptr<ProjectorToolCal> toolCal()
{
    auto cal = std::make_unique<ProjectorToolCal>();
    cal->m_name = QStringLiteral("tool");
    cal->m_planarPoints.Add(std::make_unique<Vector2D>(1.0, -1.0));
    auto target = std::make_unique<ProjectorToolCalPoint>();
    target->m_name = QStringLiteral("T1");
    target->m_writeName = 1;
    target->m_dMark = 1;
    // The flag goes with the three values below, which differ from each other so that each can be
    // told apart in the encoded bytes.
    target->m_hasTriple = 1;
    target->m_triple1 = 1;
    target->m_triple2 = 2;
    target->m_triple3 = 3;
    target->m_point = Vector(0.5, 0.25, -8.0);
    cal->m_targets.Add(std::move(target));
    return cal;
}

void writeSeeds(const fuzz::SeedFolder& seeds)
{
    const KVIPCloudBlockPt point{ 1.0, -2.0, 0.5, 7 };
    KVIPCloudBlock block;
    block.AddPoint(point);
    block.AddPoint(KVIPCloudBlockPt{ 0.0, 3.0, -1.0, 0xff });
    KVIPCloud cloud;
    cloud.m_text = QStringLiteral("scan");
    cloud.m_text2 = QStringLiteral("part");
    cloud.m_value1 = 42;
    cloud.m_value2 = 0x3ff0000000000000ull;
    for (int i = 0; i < 3; ++i)
        cloud.AddPoint(point);
    KVIPCloudViewControl view;
    view.m_control = 2;
    view.m_text = QStringLiteral("view");
    view.m_value = 7;
    view.m_option = 1;

    auto argument = std::make_unique<KVIPRemoteMPArgument>(QStringLiteral("tolerance"), QStringLiteral("0.05"));
    // The copy has to be taken before AddArgument below receives the unique_ptr by move; after
    // that, argument must not be read.
    KVIPRemoteMPArgument argumentAlone(*argument);
    KVIPRemoteMPCommand command;
    command.SetStepName(QStringLiteral("Measure"));
    command.SetMPResult(2);
    command.AddArgument(std::move(argument));
    command.AddArgument(std::make_unique<KVIPRemoteMPArgument>(QStringLiteral("points"), QStringLiteral("12")));
    command.SetMPResultMessage(CStringArray{ QStringLiteral("done") });

    KVIPProjector projector;
    projector.m_items.Add(pointList());
    projector.m_items.Add(label());
    KVIPProjectorCAL projectorCal;
    projectorCal.ToolCalFile().m_name = QStringLiteral("cal");
    projectorCal.ToolCalFile().m_toolCals.Add(toolCal());
    KVIPAlignmentProjector alignment;
    alignment.m_text1 = QStringLiteral("align");
    alignment.m_text2 = QStringLiteral("fast");

    ProjectorPly ply;
    ply.m_name = QStringLiteral("ply");
    ply.m_items.Add(pointList());
    ply.m_items.Add(label());
    ProjectorToolCalFile toolCalFile;
    toolCalFile.m_toolCals.Add(toolCal());

    // The table holds plain pointers to the locals above and owns nothing, so encoding has to
    // finish before this function returns. The name in each row becomes the seed's name and must
    // be unique.
    const std::pair<const char*, const CObject*> singles[] = {
        { "KVIPCloudBlock", &block },
        { "KVIPCloud", &cloud },
        { "KVIPCloudViewControl", &view },
        { "KVIPRemoteMPArgument", &argumentAlone },
        { "KVIPRemoteMPCommand", &command },
        { "KVIPProjector", &projector },
        { "KVIPProjectorCAL", &projectorCal },
        { "KVIPAlignmentProjector", &alignment },
        { "ProjectorPly", &ply },
        { "ProjectorToolCalFile", &toolCalFile },
    };
    for (const auto& [name, object] : singles)
        seeds.Add(QString::fromLatin1(name), PacketBatchCodec::Encode({ object }));

    // Leaves out the block, the lone argument, the ply and the tool calibration file, which get a
    // seed only on their own.
    seeds.Add(QStringLiteral("cloud-and-projector-mix"),
              PacketBatchCodec::Encode({ &view, &cloud, &command, &projector, &projectorCal, &alignment }));
}

// Constructed during static initialization. Writers() creates its vector on first use, so the
// registrars of the different source files may run in any order.
const LinkSeeds::Registrar cloudSeeds(writeSeeds);

} // namespace

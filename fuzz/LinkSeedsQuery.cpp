// Seeds of the object-query, geometry, machine and self-test messages: one batch per class, filled with values,
// and a batch that mixes the families.
#include "LinkSeeds.h"

#include "qorcore/link/messages/KVIPGeom.h"
#include "qorcore/link/messages/KVIPLRSelfTest.h"
#include "qorcore/link/messages/KVIPNetworkElement.h"
#include "qorcore/link/messages/KVIPObjectQuery.h"
#include "qorcore/link/messages/KVIPPointGroup.h"
#include "qorcore/link/messages/KVMBMessages.h"
#include "qorcore/link/transport/PacketBatchCodec.h"

#include <memory>
#include <vector>

namespace {

// Builds four families of messages, writes every message as a seed of its own, and then writes one
// batch made of the first and last message of each family. Each family function returns a vector
// that owns its messages, and the registered lambda keeps all four vectors alive while it encodes.
// Because the mixed batch picks by position, the order inside a family decides what goes into it.
// The frame constant, values and geometry supply content that several messages share.
const Transform kFrame(10, 20, 30, 1, 2, 3);

// Makes an n by 1 vector with rising entries: values(3) holds 0.5, 1.0 and 1.5. The entries are
// nonzero and distinct, so a lost or swapped one would show.
GenVec values(int n)
{
    GenVec v(n, 1);
    for (int i = 0; i < n; ++i)
        v[i] = 0.5 * (i + 1);
    return v;
}

// Fills the two texts and the text list, which every Kind used here must have. Fields particular
// to a shape are left to the caller, so a shape pushed straight from this call has the rest as
// constructed.
template <class Kind>
std::unique_ptr<Kind> geometry()
{
    auto g = std::make_unique<Kind>();
    g->m_text1 = QStringLiteral("geometry");
    g->m_text2 = QStringLiteral("container");
    g->m_texts.Add(QStringLiteral("note"));
    return g;
}

// The container lock comes first and the network list last, which puts these two in the mixed
// batch. Appending a message at the end changes that batch.
std::vector<std::unique_ptr<CObject>> queryMessages()
{
    std::vector<std::unique_ptr<CObject>> out;
    auto lock = std::make_unique<KVIPRequestContainerLock>();
    lock->m_text = QStringLiteral("caller");
    lock->m_result = 1;
    lock->m_containerName = QStringLiteral("container");
    out.push_back(std::move(lock));
    auto instrument = std::make_unique<KVIPRequestInstrument>();
    instrument->m_success = 1;
    // All eight bytes differ, so the byte order of the encoded id can be read off the seed.
    instrument->m_instrumentId = 0x0123456789abcdefull;
    instrument->m_instrumentIndex = 3;
    out.push_back(std::move(instrument));
    auto object = std::make_unique<KVIPRequestObject>();
    object->m_text = QStringLiteral("object");
    out.push_back(std::move(object));
    out.push_back(std::make_unique<KVIPRequestMultipleObjects>());
    // The second text stays unset between two filled ones, so the seed has a default string in the
    // middle of the message.
    auto point = std::make_unique<KVIPRequestPoint>();
    point->m_text1 = QStringLiteral("a");
    point->m_text3 = QStringLiteral("c");
    point->m_point = Vector(1, 2, 3);
    out.push_back(std::move(point));
    auto collections = std::make_unique<KVIPCollectionList>();
    collections->m_texts.Add(QStringLiteral("A"));
    collections->m_texts.Add(QStringLiteral("B"));
    out.push_back(std::move(collections));
    auto containers = std::make_unique<KVIPContainerList>();
    containers->m_texts.Add(QStringLiteral("C"));
    out.push_back(std::move(containers));
    auto fit = std::make_unique<KVIPFitQueryBlock>();
    fit->m_texts.Add(QStringLiteral("fit"));
    out.push_back(std::move(fit));
    auto inspect = std::make_unique<KVIPInspectObject>();
    inspect->m_value = 2;
    out.push_back(std::move(inspect));
    auto navigate = std::make_unique<KVIPInspectionNavigation>();
    // A negative value, unlike the inspect message before it.
    navigate->m_value = -1;
    out.push_back(std::move(navigate));
    auto entry = std::make_unique<KVIPVectorContainerEntry>();
    entry->m_text1 = QStringLiteral("entry");
    entry->m_vector1 = Vector(1, 0, 0);
    entry->m_vector2 = Vector(0, 1, 0);
    out.push_back(std::move(entry));
    auto group = std::make_unique<KVIPPointGroup>();
    group->m_text1 = QStringLiteral("group");
    group->m_points.Add(std::make_unique<KVIPPointGroupPoint>(QStringLiteral("P1"), Vector(1, 2, 3)));
    group->m_points.Add(std::make_unique<KVIPPointGroupPoint>(QStringLiteral("P2"), Vector(4, 5, 6)));
    out.push_back(std::move(group));
    // The same class as the group's points, here as a message at the top level of a batch.
    out.push_back(std::make_unique<KVIPPointGroupPoint>(QStringLiteral("P"), Vector(7, 8, 9)));
    auto tracking = std::make_unique<KVIPPointSetTracking>();
    tracking->m_points.Add(QStringLiteral("T1"), Vector(1, 1, 1));
    out.push_back(std::move(tracking));
    auto bar = std::make_unique<KVIPScaleBar>();
    bar->m_texts[0] = QStringLiteral("bar");
    bar->m_value1 = 1000;
    bar->m_value3 = 1;
    out.push_back(std::move(bar));
    auto element = std::make_unique<KVIPNetworkElement>();
    element->m_name = QStringLiteral("station");
    element->m_position = kFrame;
    auto network = std::make_unique<KVIPNetworkElementList>();
    // AddCopy leaves element with its owner, so the same element can go in twice and still be sent
    // alone. Both copies must be made before element is moved into the list below.
    network->m_elements.AddCopy(*element);
    network->m_elements.AddCopy(*element);
    out.push_back(std::move(element));
    out.push_back(std::move(network));
    return out;
}

// Starts with the plain KVIPGeom and ends with the mirror message; these two represent the family
// in the mixed batch.
std::vector<std::unique_ptr<CObject>> geometryMessages()
{
    std::vector<std::unique_ptr<CObject>> out;
    out.push_back(geometry<KVIPGeom>());
    auto circle = geometry<KVIPGeomCircle>();
    circle->m_frame = kFrame;
    out.push_back(std::move(circle));
    out.push_back(geometry<KVIPGeomCone>());
    auto cylinder = geometry<KVIPGeomCylinder>();
    cylinder->m_vector2 = Vector(0, 0, 1);
    out.push_back(std::move(cylinder));
    auto frame = geometry<KVIPGeomFrame>();
    frame->m_value4 = 4;
    frame->m_eight1 = 8;
    frame->m_frame = kFrame;
    out.push_back(std::move(frame));
    out.push_back(geometry<KVIPGeomLine>());
    auto plane = geometry<KVIPGeomPlane>();
    plane->m_points.Add(Vector(1, 2, 3));
    out.push_back(std::move(plane));
    out.push_back(geometry<KVIPGeomSphere>());
    // Three shapes enter by three routes: a cone directly into the geometry list, a plane and a
    // sphere through their own Add methods. Each is built anew, since the array takes ownership.
    auto list = std::make_unique<KVIPGeomArray>();
    list->m_geometry.Add(geometry<KVIPGeomCone>());
    list->AddPlane(geometry<KVIPGeomPlane>());
    list->AddSphere(geometry<KVIPGeomSphere>());
    out.push_back(std::move(list));
    auto mirror = std::make_unique<KVIPConstructMirrorFromPlane>();
    mirror->m_text = QStringLiteral("mirror");
    // The frame is written through GetPlane(), which has to give access to the message's own plane
    // for the value to reach the encoded bytes.
    mirror->GetPlane().m_frame = kFrame;
    out.push_back(std::move(mirror));
    return out;
}

// The working frame message is first and the joint update last, so those two go into the mixed
// batch.
std::vector<std::unique_ptr<CObject>> machineMessages()
{
    std::vector<std::unique_ptr<CObject>> out;
    auto frames = std::make_unique<KVMBMachineTransformAndWorkingFrame>();
    frames->m_name = QStringLiteral("robot");
    frames->m_machineTransform = kFrame;
    out.push_back(std::move(frames));
    // One filled state serves three messages: the update is a copy of it, the completed message is
    // constructed from it, and the status reply holds it as a member. It has to be filled before
    // the first of them is built, since later changes would not reach that message.
    KVMBMachineStatusUpdate state;
    state.m_actuatorValues = values(6);
    state.m_frame = kFrame;
    out.push_back(std::make_unique<KVMBMachineStatusUpdate>(state));
    out.push_back(std::make_unique<KVMBDriveMachineCompleted>(state));
    auto now = std::make_unique<KVMBGetStatusNow>();
    now->m_result = 1;
    now->m_state = state;
    out.push_back(std::move(now));
    auto actuators = std::make_unique<KVMBDriveMachineToActuatorValues>();
    actuators->m_target = values(6);
    out.push_back(std::move(actuators));
    auto toFrame = std::make_unique<KVMBDriveMachineToFrame>();
    toFrame->m_target = kFrame;
    out.push_back(std::move(toFrame));
    auto named = std::make_unique<KVMBDriveMachineToNamedPosition>();
    named->m_position = QStringLiteral("home");
    out.push_back(std::move(named));
    // Mixes a filled frame with a default one, and two value vectors of different length: (0.5,
    // 1.0) and (0.5, 1.0, 1.5). The lengths inside one path therefore differ.
    auto path = std::make_unique<KVMBDriveMachineThroughPath>();
    path->m_frames.Add(kFrame);
    path->m_frames.Add(Transform());
    path->m_values.Add(std::make_unique<GenVec>(values(2)));
    path->m_values.Add(std::make_unique<GenVec>(values(3)));
    out.push_back(std::move(path));
    auto parameter = std::make_unique<KVMBMachineParameter>();
    parameter->m_name = QStringLiteral("speed");
    parameter->m_parameter = 250;
    out.push_back(std::move(parameter));
    // Uses the same parameter name as the message above with another value, 100 instead of 250.
    auto set = std::make_unique<KVMBSetMachineParameter>();
    set->m_name = QStringLiteral("speed");
    set->m_parameter = 100;
    out.push_back(std::move(set));
    auto joints = std::make_unique<TVQKRobotJointUpdate>();
    joints->m_name = QStringLiteral("joints");
    joints->m_joints = values(6);
    out.push_back(std::move(joints));
    return out;
}

// Pairs requests with their results. Five of the requests are pushed as constructed, while the
// results have values set. The connect message must stay first and the separation results last for
// the mixed batch to keep its content.
std::vector<std::unique_ptr<CObject>> selfTestMessages()
{
    std::vector<std::unique_ptr<CObject>> out;
    auto connect = std::make_unique<KVIPLRHardwareConnect>();
    connect->m_text = QStringLiteral("192.168.0.10");
    connect->m_value = 1;
    out.push_back(std::move(connect));
    out.push_back(std::make_unique<KVIPLRHardwareDisconnect>());
    out.push_back(std::make_unique<KVIPLRVerifyHardwareConnectionRequest>());
    auto verified = std::make_unique<KVIPLRVerifyHardwareConnectionResponse>();
    verified->m_value = 1;
    out.push_back(std::move(verified));
    auto laser = std::make_unique<KVIPLRSetRedLaserIntensity>();
    laser->m_value = 50;
    out.push_back(std::move(laser));
    out.push_back(std::make_unique<KVIPLRSelfTest>());
    auto results = std::make_unique<KVIPLRSelfTestResults>();
    results->m_value1 = 1;
    results->m_eights = { 1, 2, 3, 4 };
    results->m_values = { 1, 0, 1, 0, 1 };
    out.push_back(std::move(results));
    out.push_back(std::make_unique<KVIPLRSelfTestFlipTest>());
    auto flip = std::make_unique<KVIPLRSelfTestFlipTestResults>();
    flip->m_value = 1;
    flip->m_vector1 = Vector(1, 2, 3);
    out.push_back(std::move(flip));
    out.push_back(std::make_unique<KVIPLRSelfTestLinearization>());
    auto linear = std::make_unique<KVIPLRSelfTestLinearizationResults>();
    linear->m_value = 1;
    linear->m_eight = 7;
    out.push_back(std::move(linear));
    auto separation = std::make_unique<KVIPLRSelfTestLOSep>();
    separation->m_value1 = 1;
    separation->m_value2 = 2;
    out.push_back(std::move(separation));
    auto separated = std::make_unique<KVIPLRSelfTestLOSepResults>();
    separated->m_values = { 1, 2, 3, 4 };
    separated->m_value = 5;
    out.push_back(std::move(separated));
    return out;
}

} // namespace

// Declared static because it stands outside the unnamed namespace; either way the name stays local
// to this source file.
static LinkSeeds::Registrar querySeeds([](const fuzz::SeedFolder& seeds) {
    // These pointers are borrowed from the vectors in families, so families must stay unchanged
    // until the last Encode below.
    std::vector<const CObject*> mixed;
    std::vector<std::vector<std::unique_ptr<CObject>>> families;
    families.push_back(queryMessages());
    families.push_back(geometryMessages());
    families.push_back(machineMessages());
    families.push_back(selfTestMessages());
    for (const auto& family : families) {
        // The seed name is the bare class name without a prefix, so it must not match a name used
        // by another family here or by another writer that does the same.
        for (const auto& message : family)
            seeds.Add(QString::fromLatin1(message->GetRuntimeClass()->m_lpszClassName),
                      PacketBatchCodec::Encode({ message.get() }));
        // Needs a family with at least one message, as front() and back() are undefined on an
        // empty vector; with exactly one, it would go in twice. Four families give eight messages.
        mixed.push_back(family.front().get());
        mixed.push_back(family.back().get());
    }
    seeds.Add(QStringLiteral("query-geometry-machine-selftest"), PacketBatchCodec::Encode(mixed));
});

// Seeds of the packet-batch fuzzer for the remote-control packets and the auto-measure by proximity: one batch per
// class with its fields filled, and one batch that mixes them.
#include "LinkSeeds.h"

#include "qorcore/link/messages/KVIPAutoMeasProximity.h"
#include "qorcore/link/messages/KVIRCActionArm.h"
#include "qorcore/link/messages/KVIRCActionProbing.h"
#include "qorcore/link/messages/KVIRCActionTheodolite.h"
#include "qorcore/link/messages/KVIRCActionTracker.h"
#include "qorcore/link/messages/KVIRCAttributesArm.h"
#include "qorcore/link/messages/KVIRCAttributesProbing.h"
#include "qorcore/link/messages/KVIRCAttributesTheodolite.h"
#include "qorcore/link/messages/KVIRCAttributesTracker.h"
#include "qorcore/link/messages/KVIRCBusy.h"
#include "qorcore/link/messages/KVIRCInitialization.h"
#include "qorcore/link/messages/KVIRCMeasure.h"
#include "qorcore/link/messages/KVIRCNaming.h"
#include "qorcore/link/messages/KVIRCStatusTheodolite.h"
#include "qorcore/link/messages/KVIRCStatusTracker.h"
#include "qorcore/link/messages/KVIRCVisibility.h"
#include "qorcore/link/transport/PacketBatchCodec.h"

#include <memory>
#include <vector>

namespace {

// Fills one message of each remote-control and proximity class and writes them as single batches
// and as one batch with all of them. FillItem sets a single attribute item and FillLists uses it
// for the two lists of the attribute base class, so the general, arm and tracker attributes share
// that content. FilledMessages gathers the objects in a vector that owns them. The registered
// lambda holds this vector while it encodes, since the combined batch only borrows pointers to its
// messages.
void FillItem(KVIRCAttributeItem& item, const QString& name)
{
    item.m_name = name;
    item.m_value = 1;
    item.m_value2 = 2;
    item.m_data1 = 3;
    item.m_data2 = -4;
    item.m_flag1 = true;
    item.m_flag2 = true;
}

// Takes the base class, so it also fills the derived arm and tracker attributes. It appends two
// items to the first list and one to the second; a second call on the same object would add them
// again. The list values 1 and 2 are not the lengths of the lists.
void FillLists(KVIRCAttributes& attributes)
{
    attributes.m_firstListValue = 1;
    attributes.m_secondListValue = 2;
    for (const char* name : { "first", "second" }) {
        auto item = std::make_unique<KVIRCAttributeItem>();
        FillItem(*item, QString::fromLatin1(name));
        attributes.m_firstList.Add(std::move(item));
    }
    // A new item is needed here, because those made in the loop now belong to the first list.
    auto item = std::make_unique<KVIRCAttributeItem>();
    FillItem(*item, QStringLiteral("third"));
    attributes.m_secondList.Add(std::move(item));
}

// The order here is the order of the combined batch. Each class appears once, because the seed
// names are made from the class names and a repeated class would repeat a name.
std::vector<std::unique_ptr<CObject>> FilledMessages()
{
    std::vector<std::unique_ptr<CObject>> out;

    // The general action goes first, followed by the particular ones for arm, probing, theodolite
    // and tracker; the attributes and status messages below follow the same pattern.
    auto action = std::make_unique<KVIRCAction>();
    action->m_actionValue = 5;
    out.push_back(std::move(action));
    auto arm = std::make_unique<KVIRCActionArm>();
    arm->SetArmAction(42);
    out.push_back(std::move(arm));
    auto probing = std::make_unique<KVIRCActionProbing>();
    probing->SetProbingAction(7);
    out.push_back(std::move(probing));
    auto theodolite = std::make_unique<KVIRCActionTheodolite>();
    theodolite->SetAction(4);
    theodolite->SetActionName(QStringLiteral("aim"));
    theodolite->SetActionIntValue(2);
    out.push_back(std::move(theodolite));
    // Sets a value of each type the action has a setter for: integer, text, boolean and double,
    // with a second double and a second boolean. The doubles are 1.5 and -2.0, so both signs
    // occur.
    auto tracker = std::make_unique<KVIRCActionTracker>();
    tracker->SetTkrAction(3);
    tracker->SetTkrActionName(QStringLiteral("go home"));
    tracker->SetTkrActionDoubleValue(1.5);
    tracker->SetTkrActionBoolValue(true);
    tracker->SetTkrActionIntValue(9);
    tracker->SetTkrActionStringValue(QStringLiteral("value"));
    tracker->SetTkrActionDouble2Value(-2.0);
    tracker->SetTkrActionBool2Value(true);
    out.push_back(std::move(tracker));

    auto attributes = std::make_unique<KVIRCAttributes>();
    FillLists(*attributes);
    out.push_back(std::move(attributes));
    auto armAttributes = std::make_unique<KVIRCAttributesArm>();
    FillLists(*armAttributes);
    armAttributes->SetActiveMeasMode(3);
    armAttributes->SetArmButtonFunctions(QStringLiteral("measure,scan"));
    armAttributes->SetProbeDiaInches(0.25);
    out.push_back(std::move(armAttributes));
    // FillLists is not called for the probing and theodolite attributes, so these seeds differ
    // from the arm and tracker ones in that nothing is added to a list.
    auto probingAttributes = std::make_unique<KVIRCAttributesProbing>();
    probingAttributes->SetCanStreamPts(false);
    probingAttributes->SetProbeButtonFunctions(QStringLiteral("measure"));
    probingAttributes->SetProbeDiaInches(0.125);
    out.push_back(std::move(probingAttributes));
    auto theodoliteAttributes = std::make_unique<KVIRCAttributesTheodolite>();
    theodoliteAttributes->SetHasSensorBattery(true);
    out.push_back(std::move(theodoliteAttributes));
    auto trackerAttributes = std::make_unique<KVIRCAttributesTracker>();
    FillLists(*trackerAttributes);
    trackerAttributes->SetHasCamera(true);
    trackerAttributes->SetCanScan(true);
    trackerAttributes->SetActiveTargetIs6D(true);
    // The bound comes from the class, so the loop follows it if the number of items changes.
    // FillItem takes a non-const reference, so it writes into the message's own items, named "item
    // 0", "item 1" and so on.
    for (int i = 0; i < KVIRCAttributesTracker::kItemCount; ++i)
        FillItem(trackerAttributes->GetItem(i), QStringLiteral("item %1").arg(i));
    out.push_back(std::move(trackerAttributes));

    auto busy = std::make_unique<KVIRCBusy>();
    busy->m_busy = true;
    out.push_back(std::move(busy));
    auto initialization = std::make_unique<KVIRCInitialization>();
    initialization->m_firstCapability = 1;
    initialization->m_secondCapability = 2;
    out.push_back(std::move(initialization));
    auto measure = std::make_unique<KVIRCMeasure>();
    measure->m_text = QStringLiteral("m");
    measure->m_flag = true;
    out.push_back(std::move(measure));
    auto naming = std::make_unique<KVIRCNaming>();
    naming->m_requestFlag = 1;
    naming->m_collection = QStringLiteral("collection");
    naming->m_group = QStringLiteral("group");
    naming->m_target = QStringLiteral("target");
    out.push_back(std::move(naming));
    auto visibility = std::make_unique<KVIRCVisibility>();
    visibility->m_apply = 1;
    visibility->m_visible = 1;
    out.push_back(std::move(visibility));

    auto status = std::make_unique<KVIRCStatus>();
    status->m_statusText = QStringLiteral("ready");
    out.push_back(std::move(status));
    auto theodoliteStatus = std::make_unique<KVIRCStatusTheodolite>();
    theodoliteStatus->m_text = QStringLiteral("level");
    // Eight different bytes, which makes the byte order visible in the seed; m_value2 below is
    // negative.
    theodoliteStatus->m_value = 0x0102030405060708;
    theodoliteStatus->m_code = 5;
    theodoliteStatus->m_codeText = QStringLiteral("code");
    theodoliteStatus->m_value2 = -1;
    out.push_back(std::move(theodoliteStatus));
    auto trackerStatus = std::make_unique<KVIRCStatusTracker>();
    trackerStatus->m_state = 1;
    trackerStatus->m_stateText = QStringLiteral("tracking");
    trackerStatus->m_weather.SetTemperature(68.0f);
    trackerStatus->m_weather.SetPressure(29.92f);
    // A fixed time, so that writing the seeds again gives the same bytes.
    trackerStatus->m_weather.SetTimeStamp(CTime(1700000000));
    trackerStatus->m_value1 = 1;
    trackerStatus->m_code = 3;
    trackerStatus->m_codeText = QStringLiteral("code");
    // Only the first and fourth flags are set here, so flags that change places in the encoding
    // can be noticed.
    trackerStatus->m_flag1 = true;
    trackerStatus->m_flag4 = true;
    trackerStatus->m_flagText = QStringLiteral("flag");
    out.push_back(std::move(trackerStatus));

    // The element is sent as a message of its own here, while the proximity message below gets its
    // entries through AddPoint and AddVector.
    auto element = std::make_unique<AutoMeasProximityElement>();
    element->m_name = QStringLiteral("hole 1");
    element->m_point = Vector(1, 2, 3);
    element->SetDirection(Vector(0, 0, 1));
    out.push_back(std::move(element));
    auto proximity = std::make_unique<KVIPAutoMeasProximity>();
    proximity->m_text1 = QStringLiteral("a");
    proximity->m_text2 = QStringLiteral("b");
    proximity->m_projectToNominal = true;
    proximity->m_hostValue = 7;
    // A point entry takes a name and one vector; the vector entry after it takes a name and two,
    // so the message holds both forms.
    proximity->AddPoint(QStringLiteral("point"), Vector(1, 0, 0));
    proximity->AddVector(QStringLiteral("vector"), Vector(0, 1, 0), Vector(0, 0, 1));
    out.push_back(std::move(proximity));
    return out;
}

// Registration happens at program start, but the messages are built only when the writer is called
// with a seed folder.
const LinkSeeds::Registrar remoteSeeds([](const fuzz::SeedFolder& seeds) {
    // Must outlive the pointers collected below, because the combined batch is encoded after the
    // loop.
    const std::vector<std::unique_ptr<CObject>> messages = FilledMessages();
    std::vector<const CObject*> all;
    for (const auto& message : messages) {
        all.push_back(message.get());
        seeds.Add(QStringLiteral("remote-") + QString::fromLatin1(message->GetRuntimeClass()->m_lpszClassName),
                  PacketBatchCodec::Encode({ message.get() }));
    }
    // Holds all twenty messages in the order of FilledMessages, so a message added there enters
    // this batch without a change here.
    seeds.Add(QStringLiteral("remote-mixed"), PacketBatchCodec::Encode(all));
});

} // namespace

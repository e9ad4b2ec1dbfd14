// Seeds of the measurement messages: one batch per class with filled values, so the fuzzer starts from every
// version gate, nested list and member record of the family, and one batch that mixes them.
#include "LinkSeeds.h"

#include "qorcore/link/messages/KVIPCribSheet.h"
#include "qorcore/link/messages/KVIPMeasData.h"
#include "qorcore/link/messages/KVIPMeasGroup.h"
#include "qorcore/link/messages/KVIPMeasureCommands.h"
#include "qorcore/link/messages/KVIPMeasurement.h"
#include "qorcore/link/transport/PacketBatchCodec.h"

#include <memory>

namespace {

// Builds one filled object per measurement message class and writes each as a seed named after its
// runtime class, then writes one batch with a selection of them. stampedPoint makes the point-like
// values, addMeasuredValues gathers one of each kind of value, and fillMeasurement puts those into
// a measurement, so several messages carry the same nested content. In the registered lambda, add
// encodes an object and then keeps it in a list, which owns everything until the mixed batch at
// the end has been encoded.
template <class T>
std::unique_ptr<T> stampedPoint(double x)
{
    auto p = std::make_unique<T>();
    // A fixed time instead of the current one keeps the seed bytes the same from run to run.
    p->m_timeStamp = CTime(std::int64_t(1700000000));
    p->m_point = Vector(x, -2.5, 1e-3);
    p->m_probingDirection.SetProbingDirection(Vector(0.0, 0.0, 1.0));
    return p;
}

// One object of every kind of measured value, filled.
void addMeasuredValues(QorObArray<KVIPMeasData>& list)
{
    // The four values made by stampedPoint get x from 1.0 to 4.0, so they can be told apart in a
    // batch. The template needs a class with a time stamp, a point and a probing direction; the
    // remaining four values are built directly.
    list.Add(stampedPoint<KVIPMeasDataXYZ>(1.0));
    auto uncert = stampedPoint<KVIPMeasDataUncertXYZ>(2.0);
    uncert->m_values.Add(3);
    uncert->m_uncertainty = Vector(0.01, 0.02, 0.03);
    list.Add(std::move(uncert));
    auto cmm = stampedPoint<KVIPMeasDataCMM>(3.0);
    cmm->m_additional = GenVec(2, 1);
    list.Add(std::move(cmm));
    auto joint = stampedPoint<JointOffsetCalItem>(4.0);
    joint->SetTransform(Transform(0.1, 0.2, 0.3, 10.0, 20.0, 30.0));
    list.Add(std::move(joint));
    auto edm = std::make_unique<KVIPMeasDataEDMTheo>();
    edm->m_reading1 = 1.5;
    edm->m_reading2 = 0.75;
    edm->m_value1 = 2;
    edm->m_distance = 12.5;
    list.Add(std::move(edm));
    // Added as constructed, so the list also holds a value whose fields are left at their
    // defaults.
    list.Add(std::make_unique<KVIPMeasDataTheo>());
    auto aux = std::make_unique<KVIPMeasDataAux>();
    auto item = std::make_unique<AuxiliaryDataItem>();
    item->m_name = QStringLiteral("probe");
    item->m_value = 42;
    item->m_text = QStringLiteral("ruby");
    item->m_strings.Add(QStringLiteral("6 mm"));
    aux->m_items.Add(std::move(item));
    list.Add(std::move(aux));
    auto temperature = std::make_unique<KVIPTemperature>();
    temperature->m_temperature = 70.5;
    list.Add(std::move(temperature));
}

// Works on a reference, so it serves a message that is a measurement as well as one that only has
// a measurement member. The values and strings are appended: a second call on the same object
// would add another eight values.
void fillMeasurement(KVIPMeasurement& m)
{
    m.m_value1 = 7;
    m.m_text1 = QStringLiteral("Group1");
    m.m_text2 = QStringLiteral("Point1");
    m.m_value2 = 8;
    m.m_text3 = QStringLiteral("Collection");
    m.m_int = 2;
    m.m_weather.SetTemperature(68.0f);
    m.m_weather.SetPressure(29.92f);
    m.m_weather.SetTimeStamp(CTime(std::int64_t(1700000000)));
    addMeasuredValues(m.m_measData);
    m.m_strings.Add(QStringLiteral("note"));
}

// The lambda runs when the fuzzer writes its seeds, not at program start; construction here only
// adds it to the list of writers.
const LinkSeeds::Registrar measurementSeeds([](const fuzz::SeedFolder& seeds) {
    std::vector<std::unique_ptr<CObject>> all;
    // Encoding comes before the move, since object is null once it has gone into the list. The
    // seed name comes from the runtime class, so passing two objects of one class would ask for
    // the same name twice.
    auto add = [&](std::unique_ptr<CObject> object) {
        seeds.Add(QStringLiteral("meas-") + QString::fromLatin1(object->GetRuntimeClass()->m_lpszClassName),
                  PacketBatchCodec::Encode({ object.get() }));
        all.push_back(std::move(object));
    };

    QorObArray<KVIPMeasData> values;
    addMeasuredValues(values);
    // The array keeps its own objects while add takes ownership, so a copy is handed over. The
    // cast holds because the array was filled with KVIPMeasData objects only. The copy has to keep
    // the derived class, as both the seed name and the selection for the mixed batch read it.
    for (CObject* value : values)
        add(std::unique_ptr<CObject>(QorObArray<KVIPMeasData>::MakeCopyOfObject(*static_cast<KVIPMeasData*>(value))));
    // An item with default fields; the filled one travels inside the KVIPMeasDataAux value.
    add(std::make_unique<AuxiliaryDataItem>());

    auto joints = std::make_unique<KVIPJointOffsetData>();
    joints->m_name = QStringLiteral("joints");
    joints->m_items.Add(stampedPoint<JointOffsetCalItem>(5.0));
    joints->m_items.Add(stampedPoint<JointOffsetCalItem>(6.0));
    add(std::move(joints));

    auto measurement = std::make_unique<KVIPMeasurement>();
    fillMeasurement(*measurement);
    add(std::move(measurement));
    auto whammy = std::make_unique<KVIPAuxDataWhammy>();
    // Binds to the KVIPMeasurement base, so this class gets the same content as the plain
    // measurement above.
    fillMeasurement(*whammy);
    add(std::move(whammy));
    auto there = std::make_unique<KVIPMeasureSinglePointThere>();
    fillMeasurement(there->m_measurement);
    add(std::move(there));
    auto capture = std::make_unique<KVIPCaptureAnotherInstsMeasurements>();
    capture->m_name = QStringLiteral("Tracker2");
    capture->m_value1 = 3;
    fillMeasurement(capture->m_measurement);
    add(std::move(capture));
    auto update = std::make_unique<KVIPUpdate>();
    update->m_value1 = 11;
    update->m_value2 = 12;
    update->m_strings.Add(QStringLiteral("update"));
    // The same eight values as in a measurement, here directly in the update's own list.
    addMeasuredValues(update->m_measData);
    add(std::move(update));
    auto weather = std::make_unique<KVIPWeatherWrap>();
    // Only the humidity is set; fillMeasurement sets temperature, pressure and time, so the two
    // kinds of seed fill different weather fields.
    weather->m_weather.SetHumidity(45.0f);
    add(std::move(weather));

    auto group = std::make_unique<KVIPMeasGroup>();
    group->m_text1 = QStringLiteral("Group1");
    group->m_text2 = QStringLiteral("Collection");
    group->m_int = 1;
    group->m_value = 99;
    group->m_double = 6.0;
    // Gives P0, P1 and P2; for i = 2 the nominal is (2, 4, 0.5).
    for (int i = 0; i < 3; ++i) {
        auto pt = std::make_unique<KVIPMeasGroupPt>();
        pt->m_text1 = QStringLiteral("P%1").arg(i);
        pt->m_nominal = Vector(i, 2.0 * i, 0.5);
        group->m_points.Add(std::move(pt));
    }
    add(std::move(group));
    auto batch = std::make_unique<KVIPMeasBatchVectors>();
    auto vectorItem = std::make_unique<KVIPMeasBatchVectorsItem>();
    vectorItem->m_text1 = QStringLiteral("V1");
    vectorItem->m_point = Vector(1.0, 2.0, 3.0);
    batch->m_items.Add(std::move(vectorItem));
    add(std::move(batch));

    auto sheet = std::make_unique<KVIPCribSheet>();
    sheet->m_firstId = 4;
    sheet->m_secondId = 5;
    sheet->m_target.m_groupName = QStringLiteral("Group1");
    sheet->m_target.m_targetName = QStringLiteral("Point1");
    sheet->m_target.m_collectionName = QStringLiteral("Collection");
    sheet->m_measMode.m_modeName = QStringLiteral("Stable");
    sheet->m_strings.Add(QStringLiteral("crib"));
    add(std::move(sheet));
    auto done = std::make_unique<KVIPOnMeasDone>();
    // The two ids, 4 and 5, match those of the crib sheet above.
    done->m_firstId = 4;
    done->m_status = 2;
    done->m_secondId = 5;
    add(std::move(done));
    auto request = std::make_unique<KVIPMeasRequest>();
    request->m_flag = 1;
    request->m_text = QStringLiteral("Point1");
    add(std::move(request));
    auto here = std::make_unique<KVIPMeasureSinglePointHere>();
    here->m_target.m_targetName = QStringLiteral("Point2");
    add(std::move(here));
    auto geometry = std::make_unique<KVIPMeasureSpecifiedGeometry>();
    geometry->m_text1 = QStringLiteral("Plane");
    add(std::move(geometry));
    auto edge = std::make_unique<KVIPMeasureEdge>();
    edge->m_text4 = QStringLiteral("Edge");
    edge->m_vector1 = Vector(1.0, 0.0, 0.0);
    add(std::move(edge));
    auto tape = std::make_unique<KVIPMeasureTrackTape>();
    tape->m_text4 = QStringLiteral("Tape");
    tape->m_vector2 = Vector(0.0, 1.0, 0.0);
    tape->m_vector4 = Vector(0.0, 0.0, 1.0);
    add(std::move(tape));
    auto distance = std::make_unique<KVIPDMSMeasure>();
    distance->m_value = 1;
    add(std::move(distance));
    add(std::make_unique<KVIPHitMeasureButton>());
    auto remove = std::make_unique<KVIPRemoveMeasurement>();
    remove->m_flag = true;
    add(std::move(remove));
    auto context = std::make_unique<KVIPContextSensitiveMeasurement>();
    context->m_notify = 1;
    context->m_flag = 1;
    add(std::move(context));
    auto targeting = std::make_unique<KVIPTargetingStatus>();
    targeting->m_flag = true;
    targeting->m_text = QStringLiteral("locked");
    add(std::move(targeting));
    auto beam = std::make_unique<KVIPBeamRecovery>();
    // Only the third vector is set, so the array must have at least three entries; the others stay
    // as constructed.
    beam->m_vectors[2] = Vector(1.0, 1.0, 1.0);
    add(std::move(beam));
    auto azimuth = std::make_unique<KVIPOffsetAzimuthMeasurements>();
    azimuth->m_azimuthOffset = 0.125;
    add(std::move(azimuth));
    add(std::make_unique<KVIPServoView>());
    auto perimeter = std::make_unique<KVIPScanPerimeter>();
    perimeter->m_text4 = QStringLiteral("Scan");
    perimeter->m_perimeter.Add(Vector(0.0, 0.0, 0.0));
    perimeter->m_perimeter.Add(Vector(1.0, 0.0, 0.0));
    add(std::move(perimeter));

    // A batch mixing a crib sheet, a measurement and a group, as a host might send them in one go.
    std::vector<const CObject*> mixed;
    // The order follows the list, so the temperature, added with the copied values, comes before
    // the measurement, the group and the crib sheet. IsKindOf accepts derived classes too, whereas
    // a message that merely contains a measurement is not picked for it. The pointers are borrowed
    // from the list and valid while it lives.
    for (const auto& object : all)
        if (object->IsKindOf(RUNTIME_CLASS(KVIPCribSheet)) || object->IsKindOf(RUNTIME_CLASS(KVIPMeasurement))
            || object->IsKindOf(RUNTIME_CLASS(KVIPMeasGroup)) || object->IsKindOf(RUNTIME_CLASS(KVIPTemperature)))
            mixed.push_back(object.get());
    seeds.Add(QStringLiteral("meas-mixed"), PacketBatchCodec::Encode(mixed));
});

} // namespace

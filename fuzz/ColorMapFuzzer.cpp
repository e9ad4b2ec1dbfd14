// Feeds arbitrary bytes to the readers of the colour map's stored forms: the first byte chooses the settings
// alone or the whole colour map. Beyond "no crash, no leak": a read that fails leaves the object as it was, what
// a read took in stores and reads back to the same bytes, and whatever limits and colours were read, colouring
// values and placing the key's labels stay defined.
#include "FuzzSupport.h"

#include "platform/Exceptions.h"
#include "qorcore/ui/ColorKeyControl.h"
#include "qorcore/ui/ColorOb.h"
#include "testsupport/ArchiveBytes.h"

#include <limits>

namespace {

// True when the bytes were read, all of them or not; throws nothing.
bool load(const QByteArray& bytes, CObject& object)
{
    try {
        static_cast<void>(TestBytes::LoadObject(bytes, object));
    } catch (const CException&) {
        return false;
    }
    return true;
}

template <typename T>
void readAndCheck(const QByteArray& bytes, T& object)
{
    const QByteArray before = TestBytes::StoreObject(object);
    if (!load(bytes, object)) {
        if (TestBytes::StoreObject(object) != before)
            fuzz::Fail("a failed read changed the object");
        return;
    }
    const QByteArray stored = TestBytes::StoreObject(object);
    T again;
    if (!load(stored, again) || TestBytes::StoreObject(again) != stored)
        fuzz::Fail("what was read does not come back from its own stored form");
}

void useSettings(const ColorObOpt& settings, const DoubleArray* values)
{
    ColorOb map;
    map.settings = settings;
    if (values)
        map.dataValues = *values;
    for (double v : { settings.satHigh, settings.tolLow, 0.0, std::numeric_limits<double>::quiet_NaN() }) {
        int outOfRange = 0;
        ColorOb::ToColorRef(map.GetColor(v, &outOfRange));
        map.GetScaleHeight(v);
    }
    ColorKeyControl::ScaleLabels(map, 300, 7);
    ColorKeyControl::ScaleLabels(map, 0, 7);
}

QByteArray select(char reader, CObject& object)
{
    return QByteArray(1, reader) + TestBytes::StoreObject(object);
}

} // namespace

void WriteSeeds(const fuzz::SeedFolder& seeds)
{
    ColorObOpt defaults;
    seeds.Add(QStringLiteral("settings-default"), select(0, defaults));
    ColorObOpt graded;
    graded.rangeMethod = ColorObOpt::kTolerancedGraded;
    graded.satHigh = 2.0;
    graded.tolLow = -0.25;
    graded.extraFlag = 0;
    graded.aboveColor = Vector(1, 0.5, 0);
    seeds.Add(QStringLiteral("settings-graded"), select(0, graded));

    ColorOb map;
    for (double v : { -0.04, 0.0, 0.01, 0.05 })
        map.dataValues.Add(v);
    map.autoRanges = 1;
    seeds.Add(QStringLiteral("map-values"), select(1, map));
    ColorOb single;
    single.dataValues.Add(1.0);
    single.settings.rangeMethod = ColorObOpt::kSpecificRange;
    single.settings.satHigh = single.settings.satLow = 0.5;
    seeds.Add(QStringLiteral("map-no-width"), select(1, single));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes = fuzz::Bytes(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        ColorObOpt settings;
        settings.rangeMethod = ColorObOpt::kGoNoGo;
        readAndCheck(bytes, settings);
        useSettings(settings, nullptr);
    } else {
        ColorOb map;
        map.dataValues.Add(3.0);
        map.autoRanges = 1;
        readAndCheck(bytes, map);
        useSettings(map.settings, &map.dataValues);
        map.OnSetRanges();
        map.AutoSetRanges(2.0);
        int count = 0;
        double share = 0.0;
        map.GetRangeHitCount(map.settings.tolLow, map.settings.tolHigh, count, share);
    }
    return 0;
}

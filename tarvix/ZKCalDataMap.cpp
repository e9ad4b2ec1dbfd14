/*
 * Owns the calibrations by id and keeps a raw pointer to the active one, so code that removes or
 * replaces an entry must also clear or move that pointer. Opening a calibration saves a copy
 * before marking it open; closing either files that copy back or stamps the result valid and saves
 * it anew. Loading fills a scratch map that is then swapped in, while the default read with it
 * waits for Adopt.
 */
#include "tarvix/ZKCalDataMap.h"

#include "platform/CArchive.h"

IMPLEMENT_SERIAL(ZKCalDataMap, CObject, 0)

namespace {

// Far less than any stored calibration takes (the engine's part alone is several hundred bytes); used only to
// refuse a count that cannot fit into what remains of the stream.
constexpr quint64 kMinCalibrationBytes = 100;

// Checked before an id is narrowed to 16 bits: 65536 would wrap to 0 and -1 to 65535, each naming
// some other calibration.
bool isCalibrationId(int calId)
{
    return calId >= 0 && calId <= 0xFFFF;
}

} // namespace

ZKCalDataMap::ZKCalDataMap(const ZKCalDataMap& other) : CObject()
{
    *this = other;
}

ZKCalDataMap::~ZKCalDataMap() = default;

ZKCalDataMap& ZKCalDataMap::operator=(const ZKCalDataMap& other)
{
    if (&other == this)
        return *this;
    Clear();
    for (const auto& [id, calibration] : other.m_calibrations)
        m_calibrations.emplace(id, std::make_unique<ZKCalibration>(*calibration));
    m_robotType = other.m_robotType;
    m_savedCal = other.m_savedCal;
    // The other's pointer leads into its own entries, so the active one is found again by id among
    // the copies.
    if (!other.m_pActiveCal || !SetActiveCal(other.m_pActiveCal->m_calibrationId))
        ActiveCal();
    return *this;
}

void ZKCalDataMap::Swap(ZKCalDataMap& other)
{
    m_calibrations.swap(other.m_calibrations);
    std::swap(m_pActiveCal, other.m_pActiveCal);
    std::swap(m_robotType, other.m_robotType);
    ZKCalibration saved(m_savedCal);
    m_savedCal = other.m_savedCal;
    other.m_savedCal = saved;
    m_loadedDefault.swap(other.m_loadedDefault);
    // What this map held before the exchange is destroyed here, so references to its old
    // calibrations end with the call.
    other.Clear();
}

void ZKCalDataMap::Adopt(ZKCalDataMap& loaded)
{
    Swap(loaded);
    // The swap has brought the default over from the loaded map; a version 0 stream had none, and
    // the process's default then stays.
    if (m_loadedDefault)
        DefaultCal() = *m_loadedDefault;
    m_loadedDefault.reset();
}

ZKCalibration& ZKCalDataMap::ActiveCal()
{
    if (!m_pActiveCal) {
        auto copy = std::make_unique<ZKCalibration>(DefaultCal());
        ZKCalibration* made = copy.get();
        AddCalData(std::move(copy));
        m_pActiveCal = made;
    }
    return *m_pActiveCal;
}

bool ZKCalDataMap::SetActiveCal(int calId)
{
    ZKCalibration* found = nullptr;
    if (!GetCalData(calId, found))
        return false;
    m_pActiveCal = found;
    return true;
}

bool ZKCalDataMap::GetCalData(int calId, ZKCalibration*& calData)
{
    if (!isCalibrationId(calId))
        return false;
    const auto entry = m_calibrations.find(quint16(calId));
    if (entry == m_calibrations.end())
        return false;
    // The id is a public field and may have changed since filing. The active pointer is cleared
    // first, as the erase destroys the object.
    if (entry->second->m_calibrationId != quint16(calId)) {
        if (entry->second.get() == m_pActiveCal)
            m_pActiveCal = nullptr;
        m_calibrations.erase(entry);
        return false;
    }
    calData = entry->second.get();
    return true;
}

void ZKCalDataMap::AddCalData(std::unique_ptr<ZKCalibration> calData)
{
    if (!calData)
        return;
    std::unique_ptr<ZKCalibration>& slot = m_calibrations[calData->m_calibrationId];
    // Decided before the assignment below destroys the old calibration; for a new id, operator[]
    // has just made an empty slot.
    const bool replacesActive = slot && slot.get() == m_pActiveCal;
    slot = std::move(calData);
    if (replacesActive)
        m_pActiveCal = slot.get();
}

void ZKCalDataMap::CopyCalData(const ZKCalibration& calData)
{
    AddCalData(std::make_unique<ZKCalibration>(calData));
}

void ZKCalDataMap::DeleteCal(int calId)
{
    // Compared by the calibration's own id, so the active role ends even when the lookup below
    // finds nothing under that key.
    if (m_pActiveCal && int(m_pActiveCal->m_calibrationId) == calId)
        m_pActiveCal = nullptr;
    ZKCalibration* found = nullptr;
    if (GetCalData(calId, found)) {
        if (found == m_pActiveCal)
            m_pActiveCal = nullptr;
        m_calibrations.erase(quint16(calId));
    }
}

bool ZKCalDataMap::OpenCalibration(int calId)
{
    if (!isCalibrationId(calId))
        return false;
    ZKCalibration* existing = nullptr;
    if (!GetCalData(calId, existing)) {
        auto copy = std::make_unique<ZKCalibration>(ActiveCal());
        copy->m_calibrationId = quint16(calId);
        // A new id has never been measured or solved: its saved copy, which an abort brings back, must not
        // pass for a valid calibration.
        copy->m_valid = false;
        AddCalData(std::move(copy));
    }
    SetActiveCal(calId);
    // Saved before the flags below change: reopening a valid calibration 7 and aborting brings it
    // back valid.
    SaveCalibration();
    ZKCalibration& active = ActiveCal();
    active.Open();
    active.m_valid = false;
    return true;
}

void ZKCalDataMap::ClearCalibration(int /*calId*/)
{
    ActiveCal().poses.DeleteAll();
}

void ZKCalDataMap::CloseCalibration(int /*calId*/, int calStatus)
{
    if (calStatus == -1) {
        RestoreCalibration();
        return;
    }
    ZKCalibration& active = ActiveCal();
    active.m_timestamp = ZKTimeStamp::Now();
    active.m_valid = true;
    active.Close();
    SaveCalibration();
}

void ZKCalDataMap::SaveCalibration()
{
    m_savedCal = ActiveCal();
}

void ZKCalDataMap::RestoreCalibration()
{
    // The copy is a new object and so starts closed; if the calibration it replaces was active,
    // the copy becomes active.
    CopyCalData(m_savedCal);
}

bool ZKCalDataMap::LoadManipulator(const QString& pathName, QString* error)
{
    // The engine reads into a scratch model: a file it cannot read leaves the default model as it was.
    if (!DefaultCal().Model().LoadManipulator(pathName, error))
        return false;
    ZKCalibration& active = ActiveCal();
    active.Model() = DefaultCal().Model();
    active.m_valid = false;
    // Without this, aborting a calibration that is already open would bring the old model back.
    SaveCalibration();
    return true;
}

bool ZKCalDataMap::SaveManipulator(const QString& pathName)
{
    return ActiveCal().Model().SaveManipulator(pathName);
}

void ZKCalDataMap::Clear()
{
    m_pActiveCal = nullptr;
    m_calibrations.clear();
    m_loadedDefault.reset();
}

ZKCalibration& ZKCalDataMap::DefaultCal()
{
    // Built on the first call and then shared by the maps of the process, so a change through the
    // reference reaches calibrations made later.
    static ZKCalibration defaultCal = [] {
        ZKCalibration made;
        made.Model().BuildDefault();
        return made;
    }();
    return defaultCal;
}

void ZKCalDataMap::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        StoreTo(ar);
        return;
    }
    ZKCalDataMap loaded;
    loaded.LoadFrom(ar);
    Swap(loaded);
}

void ZKCalDataMap::StoreTo(CArchive& ar)
{
    ar << BYTE(1) << qint32(m_robotType);
    // ActiveCal files a new calibration when none is active, so it must run before the count is
    // written: an empty map stores a count of 1, not 0.
    ar << qint32(ActiveCal().m_calibrationId);
    ar << qint32(m_calibrations.size());
    for (auto& entry : m_calibrations) {
        entry.second->buildOffsetTable = false;
        entry.second->Serialize(ar);
    }
    DefaultCal().Serialize(ar);
    m_savedCal.Serialize(ar);
}

void ZKCalDataMap::LoadFrom(CArchive& ar)
{
    BYTE version = 0;
    qint32 robotType = 0;
    qint32 activeId = 0;
    qint32 count = 0;
    ar >> version >> robotType >> activeId >> count;
    if (count < 0)
        ar.Fail(CArchiveException::badIndex);
    // Widened before multiplying, since the product can pass 32 bits: a count of 50,000,000 asks
    // for 5,000,000,000 bytes.
    ar.RequireAvailable(quint64(count) * kMinCalibrationBytes);
    m_robotType = robotType;
    for (qint32 i = 0; i < count; ++i) {
        ZKCalibration calibration;
        calibration.Serialize(ar);
        calibration.buildOffsetTable = false;
        CopyCalData(calibration);
    }
    // Without the stored active calibration, the active one comes from the default held before this file's.
    if (!SetActiveCal(activeId))
        ActiveCal();
    if (version >= 1) {
        m_loadedDefault = std::make_unique<ZKCalibration>();
        m_loadedDefault->Serialize(ar);
        m_loadedDefault->buildOffsetTable = false;
    }
    m_savedCal.Serialize(ar);
}

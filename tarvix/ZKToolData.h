#pragma once
// The tools a robot controller declares for a calibration: one record per tool number with the tool's load (mass,
// centre of mass, inertia), the tool frame the controller gave and that frame as a six-degree-of-freedom link,
// ready to become the model's tool link; and the map of those records by tool number.
#include "brontal/Segment6DOF.h"
#include "platform/CObject.h"
#include "qorcore/math/Transform.h"
#include "qorcore/math/Vector.h"

#include <map>
#include <memory>

class ZKToolData : public CObject
{
    DECLARE_SERIAL(ZKToolData)

public:
    ZKToolData();
    ZKToolData(const ZKToolData& other);
    ~ZKToolData() override;
    // Copies every member; the tool link by value.
    ZKToolData& operator=(const ZKToolData& other);

    // Version 1; version 0 (read only) ends after the mass.
    void Serialize(CArchive& ar) override;

    quint16 m_toolNo = 0xFFFF;
    double m_mass = 0.0;
    Vector m_cm;
    Vector m_j;
    Transform m_transform;
    std::unique_ptr<Segment6DOF> m_pToolSegment;
};

class ZKToolDataMap : public CObject
{
    DECLARE_SERIAL(ZKToolDataMap)

public:
    using Records = std::map<quint16, std::unique_ptr<ZKToolData>>;

    ZKToolDataMap() = default;
    ZKToolDataMap(const ZKToolDataMap& other);
    ~ZKToolDataMap() override;
    ZKToolDataMap& operator=(const ZKToolDataMap& other);

    // Files a copy under its tool number, replacing a record of that number.
    void AddToolData(const ZKToolData& toolData);
    // Copies the record of that number out. A missing record, or one filed under a number that is not its own,
    // gives false; the misfiled one is removed.
    bool GetToolData(int toolId, ZKToolData& toolData);
    bool HasToolData(int toolId) const;
    void Clear();
    int GetCount() const { return int(m_records.size()); }
    // In ascending tool number, the order in which they are stored.
    const Records& GetRecords() const { return m_records; }

    // Version byte 0, an int32 count, then each record's stored form. Loading replaces the whole map, and only
    // once every record was read.
    void Serialize(CArchive& ar) override;

private:
    Records m_records;
};

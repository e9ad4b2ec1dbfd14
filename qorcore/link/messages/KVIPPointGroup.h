#pragma once
// Named points exchanged with the host: a group of named points to measure, and a set of named points to track.
#include "platform/Arrays.h"
#include "qorcore/foundation/QorObArray.h"
#include "qorcore/math/Vector.h"
#include "qorcore/math/VectorNamedArray.h"

#include <QString>

class KVIPPointGroupPoint : public CObject
{
    DECLARE_SERIAL(KVIPPointGroupPoint)
public:
    static constexpr BYTE kVersion = 0;

    KVIPPointGroupPoint() = default;
    KVIPPointGroupPoint(const QString& name, const Vector& point) : m_name(name), m_point(point) {}
    KVIPPointGroupPoint(const KVIPPointGroupPoint& other) = default;
    KVIPPointGroupPoint& operator=(const KVIPPointGroupPoint& other) = default;

    void Serialize(CArchive& ar) override;

    QString m_name;
    Vector m_point;
};

// Host to instrument interface: the group owns its points.
class KVIPPointGroup : public CObject
{
    DECLARE_SERIAL(KVIPPointGroup)
public:
    static constexpr BYTE kVersion = 0;

    KVIPPointGroup() = default;
    void Serialize(CArchive& ar) override;

    QString m_text1;
    QString m_text2;
    qint32 m_value = 1;
    QorObArray<KVIPPointGroupPoint> m_points;
};

class KVIPPointSetTracking : public CObject
{
    DECLARE_SERIAL(KVIPPointSetTracking)
public:
    static constexpr BYTE kVersion = 0;

    KVIPPointSetTracking() = default;
    void Serialize(CArchive& ar) override;

    VectorNamedArray m_points;
};

#pragma once
// The two ways the host hands an instrument interface a set of things to measure: a group of named points with
// their nominal positions, and a batch of named vectors (a point and a direction each).
#include "qorcore/foundation/QorObArray.h"
#include "qorcore/math/Vector.h"

#include <QString>

class KVIPMeasGroupPt : public CObject
{
    DECLARE_SERIAL(KVIPMeasGroupPt)
public:
    static constexpr BYTE kVersion = 1;

    KVIPMeasGroupPt() = default;
    KVIPMeasGroupPt(const KVIPMeasGroupPt& other) = default;
    KVIPMeasGroupPt& operator=(const KVIPMeasGroupPt& other) = default;

    void Serialize(CArchive& ar) override;

    QString m_text1;
    QString m_text2;
    QString m_text3; // [since 1]
    Vector m_nominal;
};

class KVIPMeasGroup : public CObject
{
    DECLARE_SERIAL(KVIPMeasGroup)
public:
    static constexpr BYTE kVersion = 3;

    KVIPMeasGroup() = default;
    KVIPMeasGroup(const KVIPMeasGroup& other) = default;
    // Copies the values, deletes this group's points and fills the list with copies of the source's points.
    KVIPMeasGroup& operator=(const KVIPMeasGroup& other);

    void Serialize(CArchive& ar) override;
    // Deletes every point.
    void ClearPoints() { m_points.DeleteAll(); }

    QString m_text1;
    QString m_text2;
    qint32 m_int = 0;       // [since 1]
    qint64 m_value = 0;     // [since 2]
    double m_double = 12.0; // [since 3]
    QorObArray<KVIPMeasGroupPt> m_points;
};

class KVIPMeasBatchVectorsItem : public CObject
{
    DECLARE_SERIAL(KVIPMeasBatchVectorsItem)
public:
    static constexpr BYTE kVersion = 0;

    KVIPMeasBatchVectorsItem() = default;
    KVIPMeasBatchVectorsItem(const KVIPMeasBatchVectorsItem& other) = default;
    KVIPMeasBatchVectorsItem& operator=(const KVIPMeasBatchVectorsItem& other) = default;

    void Serialize(CArchive& ar) override;

    QString m_text1;
    QString m_text2;
    QString m_text3;
    Vector m_point;
    Vector m_direction{ 0.0, 0.0, 1.0 };
};

class KVIPMeasBatchVectors : public CObject
{
    DECLARE_SERIAL(KVIPMeasBatchVectors)
public:
    static constexpr BYTE kVersion = 0;

    KVIPMeasBatchVectors() = default;
    // Both clone the items.
    KVIPMeasBatchVectors(const KVIPMeasBatchVectors& other) = default;
    KVIPMeasBatchVectors& operator=(const KVIPMeasBatchVectors& other) = default;

    void Serialize(CArchive& ar) override;

    QorObArray<KVIPMeasBatchVectorsItem> m_items;
};

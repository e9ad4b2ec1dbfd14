#pragma once
// One measured value of an instrument: a time-stamped base with an optional probing direction, and the kinds
// derived from it (a point, a point with uncertainty, a point with machine values, a joint-offset calibration
// item, theodolite readings, auxiliary named data, a temperature). A measurement carries a list of these; an
// instrument interface also receives them singly.
//
// Assignment is virtual across the family: an owning list clones its elements through a reference to the base,
// and a clone must keep the fields of its own kind. Assigning from an object of another kind copies the levels
// that the two have in common.
#include "platform/Arrays.h"
#include "platform/CTime.h"
#include "qorcore/foundation/QorObArray.h"
#include "qorcore/math/GenVec.h"
#include "qorcore/math/ProbingDirection.h"
#include "qorcore/math/Transform.h"
#include "qorcore/math/Vector.h"

#include <QString>

class KVIPMeasData : public CObject
{
    DECLARE_SERIAL(KVIPMeasData)
public:
    static constexpr BYTE kVersion = 2;

    // Stamped with the current time.
    KVIPMeasData();
    // Keeps the source's time stamp.
    KVIPMeasData(const KVIPMeasData& other) = default;
    virtual KVIPMeasData& operator=(const KVIPMeasData& other);
    ~KVIPMeasData() override = default;

    void Serialize(CArchive& ar) override;
    // Converts lengths by the factor; the base holds none.
    virtual void Scale(double factor);

    CTime m_timeStamp;
    BYTE m_flag = 1;                     // [since 1]
    ProbingDirection m_probingDirection; // [since 2]
};

class KVIPMeasDataXYZ : public KVIPMeasData
{
    DECLARE_SERIAL(KVIPMeasDataXYZ)
public:
    static constexpr BYTE kVersion = 0;

    KVIPMeasDataXYZ() = default;
    KVIPMeasDataXYZ(const KVIPMeasDataXYZ& other) = default;
    KVIPMeasDataXYZ& operator=(const KVIPMeasDataXYZ& other)
    {
        return operator=(static_cast<const KVIPMeasData&>(other));
    }
    KVIPMeasDataXYZ& operator=(const KVIPMeasData& other) override;

    void Serialize(CArchive& ar) override;
    void Scale(double factor) override;

    Vector m_point;
};

class KVIPMeasDataUncertXYZ : public KVIPMeasDataXYZ
{
    DECLARE_SERIAL(KVIPMeasDataUncertXYZ)
public:
    static constexpr BYTE kVersion = 1;

    KVIPMeasDataUncertXYZ() = default;
    KVIPMeasDataUncertXYZ(const KVIPMeasDataUncertXYZ& other) = default;
    KVIPMeasDataUncertXYZ& operator=(const KVIPMeasDataUncertXYZ& other)
    {
        return operator=(static_cast<const KVIPMeasData&>(other));
    }
    KVIPMeasDataUncertXYZ& operator=(const KVIPMeasData& other) override;

    void Serialize(CArchive& ar) override;

    CWordArray m_values; // [since 1]; set by the instrument, carried only
    Vector m_uncertainty;
};

class KVIPMeasDataCMM : public KVIPMeasDataXYZ
{
    DECLARE_SERIAL(KVIPMeasDataCMM)
public:
    static constexpr BYTE kVersion = 0;

    KVIPMeasDataCMM() = default;
    KVIPMeasDataCMM(const KVIPMeasDataCMM& other) = default;
    KVIPMeasDataCMM& operator=(const KVIPMeasDataCMM& other)
    {
        return operator=(static_cast<const KVIPMeasData&>(other));
    }
    KVIPMeasDataCMM& operator=(const KVIPMeasData& other) override;

    void Serialize(CArchive& ar) override;

    GenVec m_additional; // further values of the machine
};

class JointOffsetCalItem : public KVIPMeasDataCMM
{
    DECLARE_SERIAL(JointOffsetCalItem)
public:
    static constexpr BYTE kVersion = 0;

    JointOffsetCalItem() = default;
    JointOffsetCalItem(const JointOffsetCalItem& other) = default;
    JointOffsetCalItem& operator=(const JointOffsetCalItem& other)
    {
        return operator=(static_cast<const KVIPMeasData&>(other));
    }
    JointOffsetCalItem& operator=(const KVIPMeasData& other) override;

    void Serialize(CArchive& ar) override;
    // The point, and the transform's translation when the item holds a transform.
    void Scale(double factor) override;

    void SetTransform(const Transform& transform);
    // False when the item holds no transform (out untouched).
    bool GetTransform(Transform& out) const;

    bool m_hasTransform = false; // stored as int32
    Transform m_transform;
};

class KVIPMeasDataTheo : public KVIPMeasData
{
    DECLARE_SERIAL(KVIPMeasDataTheo)
public:
    static constexpr BYTE kVersion = 1;

    KVIPMeasDataTheo() = default;
    KVIPMeasDataTheo(const KVIPMeasDataTheo& other) = default;
    KVIPMeasDataTheo& operator=(const KVIPMeasDataTheo& other)
    {
        return operator=(static_cast<const KVIPMeasData&>(other));
    }
    KVIPMeasDataTheo& operator=(const KVIPMeasData& other) override;

    void Serialize(CArchive& ar) override;

    // The two readings and two integers mean what the instrument says; carried bit for bit.
    double m_reading1 = 0.0;
    double m_reading2 = 0.0;
    qint32 m_value1 = -1;
    qint32 m_value2 = -1;
};

class KVIPMeasDataEDMTheo : public KVIPMeasDataTheo
{
    DECLARE_SERIAL(KVIPMeasDataEDMTheo)
public:
    static constexpr BYTE kVersion = 0;

    KVIPMeasDataEDMTheo() = default;
    KVIPMeasDataEDMTheo(const KVIPMeasDataEDMTheo& other) = default;
    KVIPMeasDataEDMTheo& operator=(const KVIPMeasDataEDMTheo& other)
    {
        return operator=(static_cast<const KVIPMeasData&>(other));
    }
    KVIPMeasDataEDMTheo& operator=(const KVIPMeasData& other) override;

    void Serialize(CArchive& ar) override;

    double m_distance = -1.0;
};

// One named item of auxiliary data. It has no version byte of its own.
class AuxiliaryDataItem : public CObject
{
    DECLARE_SERIAL(AuxiliaryDataItem)
public:
    AuxiliaryDataItem() = default;
    AuxiliaryDataItem(const AuxiliaryDataItem& other) : CObject() { CopyData(other); }
    AuxiliaryDataItem& operator=(const AuxiliaryDataItem& other)
    {
        CopyData(other);
        return *this;
    }

    void Serialize(CArchive& ar) override;

    QString m_name;
    qint64 m_value = 0;
    QString m_text;
    CStringArray m_strings;
    qint32 m_unstored = 0; // copied with the item, never sent

protected:
    void CopyData(const AuxiliaryDataItem& other);
};

class KVIPMeasDataAux : public KVIPMeasData
{
    DECLARE_SERIAL(KVIPMeasDataAux)
public:
    KVIPMeasDataAux() = default;
    KVIPMeasDataAux(const KVIPMeasDataAux& other) = default;
    KVIPMeasDataAux& operator=(const KVIPMeasDataAux& other)
    {
        return operator=(static_cast<const KVIPMeasData&>(other));
    }
    KVIPMeasDataAux& operator=(const KVIPMeasData& other) override;

    // The base's stored form and then the list at once: this level writes no version byte.
    void Serialize(CArchive& ar) override;

    QorObArray<AuxiliaryDataItem> m_items;
};

class KVIPTemperature : public KVIPMeasData
{
    DECLARE_SERIAL(KVIPTemperature)
public:
    static constexpr BYTE kVersion = 0;

    KVIPTemperature() = default;
    KVIPTemperature(const KVIPTemperature& other) = default;
    KVIPTemperature& operator=(const KVIPTemperature& other)
    {
        return operator=(static_cast<const KVIPMeasData&>(other));
    }
    KVIPTemperature& operator=(const KVIPMeasData& other) override;

    void Serialize(CArchive& ar) override;

    double m_temperature = 68.0;
};

// A named list of joint-offset calibration items.
class KVIPJointOffsetData : public CObject
{
    DECLARE_SERIAL(KVIPJointOffsetData)
public:
    static constexpr BYTE kVersion = 1;

    KVIPJointOffsetData() = default;
    KVIPJointOffsetData(const KVIPJointOffsetData& other) = default;
    // Deletes this list's items, clones the source's, then copies the name.
    KVIPJointOffsetData& operator=(const KVIPJointOffsetData& other);

    void Serialize(CArchive& ar) override;
    // Scales every item, in list order.
    void Scale(double factor);

    QString m_name; // [since 1]
    QorObArray<JointOffsetCalItem> m_items;
};

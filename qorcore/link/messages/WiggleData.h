#pragma once
// The data series of a chart: named series of values.
#include "platform/CArchive.h"
#include "qorcore/foundation/QorObArray.h"
#include "qorcore/math/GenVec.h"

#include <QString>

class WiggleDataItem : public CObject
{
    DECLARE_SERIAL(WiggleDataItem)
public:
    static constexpr BYTE kVersion = 0;

    WiggleDataItem() = default;
    WiggleDataItem(const WiggleDataItem& other);
    WiggleDataItem& operator=(const WiggleDataItem& other);
    void Serialize(CArchive& ar) override;

    // Names equal as names (blanks and case aside), the same count and every value exactly equal (NaN never is).
    bool operator==(const WiggleDataItem& other) const;

    QString m_name;
    GenVec m_values;
};

class WiggleData : public CObject, public QorObArray<WiggleDataItem>
{
    DECLARE_SERIAL(WiggleData)
public:
    static constexpr BYTE kVersion = 0;

    WiggleData() = default;
    WiggleData(const WiggleData& other);
    // Replaces the series by copies of the other's.
    WiggleData& operator=(const WiggleData& other);
    void Serialize(CArchive& ar) override;

    // The same number of series, equal pairwise in order.
    bool operator==(const WiggleData& other) const;

    // Replaces the series by count series "Rand 1" ... "Rand count" of size values each, three times a standard
    // normal value.
    void FillRandom(int count, int size);
};

#pragma once
// The host's information packet: two settings that the host defines and this side only carries, the number of
// digits to show for each kind of value, and the host's thermal-expansion materials. Also the length and
// temperature conversions that go with the host's unit choices.
#include "platform/CObject.h"
#include "qorcore/math/CTEMaterialList.h"
#include "qorcore/math/SignificantDigits.h"

#include <QString>

class KVIPInfo : public CObject
{
    DECLARE_SERIAL(KVIPInfo)
public:
    // Unlike the other messages, the version is stored as a 32-bit integer.
    static constexpr qint32 kVersion = 4;

    enum LengthUnitsType { Meters = 1, Centimeters = 2, Millimeters = 3, Feet = 4, Inches = 5 };

    KVIPInfo() = default;
    KVIPInfo(const KVIPInfo& other);
    KVIPInfo& operator=(const KVIPInfo& other);
    ~KVIPInfo() override = default;

    // Older versions: 0 has neither setting nor digits, 1 adds the first setting, 2 and 3 carry one digit count
    // for lengths and angles, 3 adds the second setting, 4 the full significant digits. The material list always
    // comes last.
    void Serialize(CArchive& ar) override;

    // A length in the given units to metres and back; an unknown type leaves the value unchanged.
    static double ConvertLengthToMeters(int type, double value);
    static double ConvertLengthFromMeters(int type, double value);
    // "m", "cm", "mm", "ft" or "in"; empty for an unknown type.
    static QString GetUnitsLabel(int type);
    static double ConvertTempToDegsF(double celsius);
    static double ConvertTempToDegsC(double fahrenheit);

    qint32 m_firstSetting = 0;  // set by the host, carried only
    qint32 m_secondSetting = 1; // set by the host, carried only
    SignificantDigits m_digits;
    CTEMaterialList m_materials;
};

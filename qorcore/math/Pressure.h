#pragma once
// An air pressure with its unit: mmHg, inches of water, inches of mercury, psi or millibars; conversions go
// through mmHg.
// Stored as the base's version byte, its own version byte, the value (double) and the unit type (one byte).
#include "qorcore/math/UnitsBase.h"

namespace QorUnits {

class Profile;

class Pressure : public UnitsBase
{
    DECLARE_SERIAL(Pressure)

public:
    enum UnitsType
    {
        MMHG = 0,
        InchesOfWater = 1,
        InchesOfMercury = 2,
        PSI = 3,
        Millibars = 4
    };

    Pressure() = default;
    Pressure(double value, UnitsType type);
    Pressure(double value, const Profile& profile);
    Pressure(const Pressure& other);
    Pressure& operator=(const Pressure& other);
    ~Pressure() override = default;

    void Serialize(CArchive& ar) override;
    std::unique_ptr<UnitsBase> MakeCopy() const override;

    double GetValue(UnitsType type) const;
    double GetValue(const Profile& profile) const;
    void SetValue(double value, UnitsType type);
    void SetValue(double value, const Profile& profile);
    UnitsType GetUnits() const { return UnitsType(m_type); }

    static double Convert(double value, UnitsType from, UnitsType to);
    static double Convert(double value, const Profile& from, const Profile& to);

private:
    static double GetConversionFromMMHG(UnitsType type);
    static double GetConversionToMMHG(UnitsType type);

    double m_value = 0.0;
    int m_type = 0;
};

} // namespace QorUnits

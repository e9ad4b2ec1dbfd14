#pragma once
// An angle with its unit: degrees, radians, gons or mils; conversions go through degrees.
// Stored as the base's version byte, its own version byte, the value (double) and the unit type (one byte).
#include "qorcore/math/UnitsBase.h"

namespace QorUnits {

class Profile;

class Angle : public UnitsBase
{
    DECLARE_SERIAL(Angle)

public:
    enum UnitsType
    {
        Degrees = 0,
        Radians = 1,
        Gons = 2,
        Mils = 3
    };

    Angle() = default;
    Angle(double value, UnitsType type);
    Angle(double value, const Profile& profile);
    Angle(const Angle& other);
    Angle& operator=(const Angle& other);
    ~Angle() override = default;

    void Serialize(CArchive& ar) override;
    std::unique_ptr<UnitsBase> MakeCopy() const override;

    double GetValue(UnitsType type) const;
    double GetValue(const Profile& profile) const;
    void SetValue(double value, UnitsType type);
    void SetValue(double value, const Profile& profile);
    UnitsType GetUnits() const { return UnitsType(m_type); }

    static double Convert(double value, UnitsType from, UnitsType to);
    static double Convert(double value, const Profile& from, const Profile& to);

    // Degrees, minutes and seconds of an angle given in any unit; a negative angle gives negative parts.
    static void GetDMS(double value, UnitsType type, int& degrees, int& minutes, double& seconds);

private:
    static double GetConversionFromDegs(UnitsType type);
    static double GetConversionToDegs(UnitsType type);

    double m_value = 0.0;
    int m_type = 0;
};

} // namespace QorUnits

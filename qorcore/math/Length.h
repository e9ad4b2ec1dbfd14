#pragma once
// A length with its unit: inches, metres, centimetres, millimetres or feet; conversions go through inches.
// Stored as the base's version byte, its own version byte, the value (double) and the unit type (one byte).
#include "qorcore/math/UnitsBase.h"

namespace QorUnits {

class Profile;

class Length : public UnitsBase
{
    DECLARE_SERIAL(Length)

public:
    enum UnitsType
    {
        Inches = 0,
        Meters = 1,
        Centimeters = 2,
        Millimeters = 3,
        Feet = 4
    };

    Length() = default;
    Length(double value, UnitsType type);
    Length(double value, const Profile& profile);
    Length(const Length& other);
    Length& operator=(const Length& other);
    ~Length() override = default;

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
    static double GetConversionFromInches(UnitsType type);
    static double GetConversionToInches(UnitsType type);

    double m_value = 0.0;
    int m_type = 0;
};

} // namespace QorUnits

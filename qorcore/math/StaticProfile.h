#pragma once
// A unit profile with fixed unit types, chosen at construction. Stored as a version byte and the four types
// (one byte each: length, angle, pressure, temperature).
#include "qorcore/math/Profile.h"

namespace QorUnits {

class StaticProfile : public Profile
{
    DECLARE_SERIAL(StaticProfile)

public:
    explicit StaticProfile(Length::UnitsType length = Length::Inches, Angle::UnitsType angle = Angle::Degrees,
                           Pressure::UnitsType pressure = Pressure::PSI,
                           Temperature::UnitsType temperature = Temperature::Fahrenheit);
    StaticProfile(const StaticProfile& other);
    StaticProfile& operator=(const StaticProfile& other);
    ~StaticProfile() override = default;

    void Serialize(CArchive& ar) override;

    Length::UnitsType GetLengthUnits() const override { return Length::UnitsType(m_length); }
    Angle::UnitsType GetAngleUnits() const override { return Angle::UnitsType(m_angle); }
    Pressure::UnitsType GetPressureUnits() const override { return Pressure::UnitsType(m_pressure); }
    Temperature::UnitsType GetTemperatureUnits() const override { return Temperature::UnitsType(m_temperature); }

private:
    int m_length;
    int m_angle;
    int m_pressure;
    int m_temperature;
};

} // namespace QorUnits

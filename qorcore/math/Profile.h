#pragma once
// A unit profile names one unit type per kind of value, so that whole sets of values can be shown or converted
// in one presentation (an inch-based one, a millimetre-based one, ...). The base answers type 0 for every kind.
#include "qorcore/math/Angle.h"
#include "qorcore/math/Length.h"
#include "qorcore/math/Pressure.h"
#include "qorcore/math/Temperature.h"

namespace QorUnits {

class Profile : public CObject
{
    DECLARE_SERIAL(Profile)

public:
    Profile() = default;
    Profile(const Profile&) = default;
    Profile& operator=(const Profile&) = default;
    ~Profile() override = default;

    // One version byte.
    void Serialize(CArchive& ar) override;

    virtual Length::UnitsType GetLengthUnits() const { return Length::UnitsType(0); }
    virtual Angle::UnitsType GetAngleUnits() const { return Angle::UnitsType(0); }
    virtual Pressure::UnitsType GetPressureUnits() const { return Pressure::UnitsType(0); }
    virtual Temperature::UnitsType GetTemperatureUnits() const { return Temperature::UnitsType(0); }
};

} // namespace QorUnits

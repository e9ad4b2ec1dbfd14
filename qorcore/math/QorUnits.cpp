/*
 * Converts lengths, angles and pressures through one base unit per kind (inches, degrees, mmHg),
 * and temperatures by formula because their scales differ by an offset. A value object keeps its
 * number in the unit it was given in and converts only when read, so repeated reads do not build
 * up rounding error. A profile supplies one unit for each kind, and the overloads that take a
 * profile look that unit up and then act like those that take a unit. Unit codes go into archives
 * as single bytes, so the code numbers and the byte order are part of the stored format.
 */
#include "qorcore/math/QorUnits.h"

#include "platform/CArchive.h"
#include "qorcore/foundation/NumericHelpers.h"
#include "qorcore/math/Vector.h"

#include <cmath>

namespace QorUnits {

namespace {
// Conversion of a value given in the kind's base unit to the unit of the given type: v_base * factor.
// Types outside the table convert with factor 1.
double LengthFactor(int type)
{
    // Each factor is the count of target units in one inch, so type 2 turns 10 inches into 25.4.
    // Code 0 has no case of its own and is handled by the default, like any unknown code.
    switch (type) {
    case 1: return 0.0254;
    case 2: return 2.54;
    case 3: return 25.4;
    case 4: return 0.083333333; // the stored literal, not 1/12
    default: return 1.0;
    }
}

double AngleFactor(int type)
{
    // Units per degree: 90 degrees become about 100 in type 2 and about 1600 in type 3, while DTR
    // turns them into radians for type 1.
    switch (type) {
    case 1: return DTR;
    case 2: return 1.1111111111111112;
    case 3: return 17.77777777777778;
    default: return 1.0;
    }
}

double PressureFactor(int type)
{
    // Reciprocals of the size of one unit in mmHg.
    switch (type) {
    // For example, 50.8 mmHg times 1 / 25.4 gives 2 in type 2.
    case 1: return 1.0 / 1.8676470588235294;
    case 2: return 1.0 / 25.4;
    case 3: return 1.0 / 51.70068027210885;
    case 4: return 1.0 / 0.7500616827041697;
    default: return 1.0;
    }
}

double ConvertByFactors(double value, double fromFactor, double toFactor)
{
    // The reciprocal takes the value to the base unit and toFactor takes it on from there: 1 in
    // length type 2 becomes 1 / 2.54 inch and then 10 in type 3. Regrouping the product can change
    // the last bits of the result.
    return value * (1.0 / fromFactor) * toFactor;
}
} // namespace

// ---- UnitsBase

IMPLEMENT_SERIAL(UnitsBase, CObject, 0)

void UnitsBase::Serialize(CArchive& ar)
{
    // The version byte is written as 0 and not examined on loading, yet it must be read, or the
    // fields after it would start one byte too early.
    if (ar.IsStoring()) {
        ar << BYTE(0);
    } else {
        BYTE version = 0;
        ar >> version;
    }
}

std::unique_ptr<UnitsBase> UnitsBase::MakeCopy() const
{
    // Each value class has its own MakeCopy that copies the whole object, so value and unit are
    // kept; this one yields a plain base object.
    return std::make_unique<UnitsBase>();
}

void UnitsBase::SerializeValue(CArchive& ar, double& value, int& type)
{
    // Both branches must keep the order version, value, unit. The unit takes one byte, so only
    // codes 0 to 255 survive a round trip; 256 would come back as 0.
    if (ar.IsStoring()) {
        ar << BYTE(0);
        ar << value;
        ar << BYTE(type);
    } else {
        BYTE version = 0;
        ar >> version;
        ar >> value;
        // Read into a one-byte local because type is an int, and reading an int directly would
        // take more bytes than were written.
        BYTE storedType = 0;
        ar >> storedType;
        type = storedType;
    }
}

// ---- Profile

IMPLEMENT_SERIAL(Profile, CObject, 0)

void Profile::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << BYTE(0);
    } else {
        BYTE version = 0;
        ar >> version;
    }
}

// ---- StaticProfile

IMPLEMENT_SERIAL(StaticProfile, Profile, 0)

StaticProfile::StaticProfile(Length::UnitsType length, Angle::UnitsType angle, Pressure::UnitsType pressure,
                             Temperature::UnitsType temperature)
    : m_length(length), m_angle(angle), m_pressure(pressure), m_temperature(temperature)
{}

StaticProfile::StaticProfile(const StaticProfile& other)
    : Profile(other), m_length(other.m_length), m_angle(other.m_angle), m_pressure(other.m_pressure),
      m_temperature(other.m_temperature)
{}

StaticProfile& StaticProfile::operator=(const StaticProfile& other)
{
    // Only the four unit choices are copied; assigning an object to itself changes nothing.
    m_length = other.m_length;
    m_angle = other.m_angle;
    m_pressure = other.m_pressure;
    m_temperature = other.m_temperature;
    return *this;
}

void StaticProfile::Serialize(CArchive& ar)
{
    // The base's own version byte is not part of this form.
    if (ar.IsStoring()) {
        // Five bytes in a fixed order. Calling Profile::Serialize here would put a sixth in front
        // and make existing archives unreadable.
        ar << BYTE(0) << BYTE(m_length) << BYTE(m_angle) << BYTE(m_pressure) << BYTE(m_temperature);
    } else {
        BYTE version = 0;
        BYTE length = 0;
        BYTE angle = 0;
        BYTE pressure = 0;
        BYTE temperature = 0;
        // The bytes go through locals because the members are wider than the stored form, and the
        // codes are accepted without a range check.
        ar >> version >> length >> angle >> pressure >> temperature;
        m_length = length;
        m_angle = angle;
        m_pressure = pressure;
        m_temperature = temperature;
    }
}

// ---- conversions of each kind

double Length::GetConversionFromInches(UnitsType type)
{
    return LengthFactor(type);
}

double Length::GetConversionToInches(UnitsType type)
{
    // Type 2 gives 1 / 2.54, about 0.3937. No entry of the table is zero, so the division is
    // defined for every type.
    return 1.0 / LengthFactor(type);
}

double Length::Convert(double value, UnitsType from, UnitsType to)
{
    // Equal units return the number untouched; the trip through inches could alter its last bits.
    if (from == to)
        return value;
    return ConvertByFactors(value, GetConversionFromInches(from), GetConversionFromInches(to));
}

double Angle::GetConversionFromDegs(UnitsType type)
{
    return AngleFactor(type);
}

double Angle::GetConversionToDegs(UnitsType type)
{
    return 1.0 / AngleFactor(type);
}

double Angle::Convert(double value, UnitsType from, UnitsType to)
{
    if (from == to)
        return value;
    // For example, 100 in type 2 is 90 degrees and comes out as about 1600 in type 3.
    return ConvertByFactors(value, GetConversionFromDegs(from), GetConversionFromDegs(to));
}

void Angle::GetDMS(double value, UnitsType type, int& degrees, int& minutes, double& seconds)
{
    // The split works on degrees, whatever unit the value came in.
    const double x = Convert(value, type, Degrees);
    // Truncation goes toward zero, so the parts of a negative angle carry the same sign: -10.5125
    // degrees splits into -10, -30 and about -45.
    degrees = int(std::trunc(x));
    minutes = int(std::trunc((x - degrees) * 60.0));
    // The seconds are what is left after whole degrees and minutes: for 10.5125 that is (0.5125 -
    // 30 / 60) * 3600, about 45. Subtraction leaves small floating-point residue, hence the
    // rounding helper.
    seconds = AdjustDoubleForRounding((x - degrees - minutes / 60.0) * 3600.0);
}

double Pressure::GetConversionFromMMHG(UnitsType type)
{
    return PressureFactor(type);
}

double Pressure::GetConversionToMMHG(UnitsType type)
{
    return 1.0 / PressureFactor(type);
}

double Pressure::Convert(double value, UnitsType from, UnitsType to)
{
    if (from == to)
        return value;
    // For example, 1 in type 2 is 25.4 mmHg, which is about 0.491 in type 3.
    return ConvertByFactors(value, GetConversionFromMMHG(from), GetConversionFromMMHG(to));
}

double Temperature::CtoF(double celsius)
{
    // The scale is applied before the offset: 100 gives 180 + 32 = 212.
    return celsius * 9.0 / 5.0 + 32.0;
}

double Temperature::FtoC(double fahrenheit)
{
    // The inverse must remove the offset first: 212 gives 180 * 5 / 9 = 100.
    return (fahrenheit - 32.0) * 5.0 / 9.0;
}

double Temperature::Convert(double value, UnitsType from, UnitsType to)
{
    if (from == to)
        return value;
    // From here the units are known to differ, so a Celsius target means that the source is taken
    // as Fahrenheit, and the reverse below. The source code itself is not looked at again.
    if (to == Celsius)
        return FtoC(value);
    if (to == Fahrenheit)
        return CtoF(value);
    // A target that is neither of the two scales leaves the number as it is.
    return value;
}

// ---- Angle

IMPLEMENT_SERIAL(Angle, UnitsBase, 0)

Angle::Angle(double value, UnitsType type) : m_value(value), m_type(type) {}

// The unit is copied out of the profile now, so later changes to the profile do not affect this
// value.
Angle::Angle(double value, const Profile& profile) : m_value(value), m_type(profile.GetAngleUnits()) {}

Angle::Angle(const Angle& other) : UnitsBase(other), m_value(other.m_value), m_type(other.m_type) {}

Angle& Angle::operator=(const Angle& other)
{
    m_value = other.m_value;
    m_type = other.m_type;
    return *this;
}

void Angle::Serialize(CArchive& ar)
{
    // The base part comes first, so the stream holds two version bytes, then the value and the
    // unit byte. Dropping either call would break the reading of stored angles.
    UnitsBase::Serialize(ar);
    SerializeValue(ar, m_value, m_type);
}

std::unique_ptr<UnitsBase> Angle::MakeCopy() const
{
    // The copy has the full Angle type even when it is requested through a base reference, and the
    // caller owns it.
    return std::make_unique<Angle>(*this);
}

double Angle::GetValue(UnitsType type) const
{
    // Works from the stored pair and leaves it unchanged. The cast is needed because the unit is
    // kept as a plain int for SerializeValue.
    return Convert(m_value, UnitsType(m_type), type);
}

double Angle::GetValue(const Profile& profile) const
{
    return GetValue(profile.GetAngleUnits());
}

void Angle::SetValue(double value, UnitsType type)
{
    // Value and unit are replaced together and nothing is converted, so the number must already be
    // in the given unit.
    m_value = value;
    m_type = type;
}

void Angle::SetValue(double value, const Profile& profile)
{
    SetValue(value, profile.GetAngleUnits());
}

double Angle::Convert(double value, const Profile& from, const Profile& to)
{
    // Only the angle units of the two profiles matter here; their other units are ignored.
    return Convert(value, from.GetAngleUnits(), to.GetAngleUnits());
}

// ---- Length

IMPLEMENT_SERIAL(Length, UnitsBase, 0)

Length::Length(double value, UnitsType type) : m_value(value), m_type(type) {}

Length::Length(double value, const Profile& profile) : m_value(value), m_type(profile.GetLengthUnits()) {}

Length::Length(const Length& other) : UnitsBase(other), m_value(other.m_value), m_type(other.m_type) {}

Length& Length::operator=(const Length& other)
{
    m_value = other.m_value;
    m_type = other.m_type;
    return *this;
}

void Length::Serialize(CArchive& ar)
{
    UnitsBase::Serialize(ar);
    SerializeValue(ar, m_value, m_type);
}

std::unique_ptr<UnitsBase> Length::MakeCopy() const
{
    return std::make_unique<Length>(*this);
}

double Length::GetValue(UnitsType type) const
{
    // A length stored as 1 in type 2 reads as about 10 in type 3, and exactly as 1 in type 2.
    return Convert(m_value, UnitsType(m_type), type);
}

double Length::GetValue(const Profile& profile) const
{
    return GetValue(profile.GetLengthUnits());
}

void Length::SetValue(double value, UnitsType type)
{
    m_value = value;
    m_type = type;
}

void Length::SetValue(double value, const Profile& profile)
{
    // Afterwards the length is held in the profile's unit, whatever unit it had before.
    SetValue(value, profile.GetLengthUnits());
}

double Length::Convert(double value, const Profile& from, const Profile& to)
{
    return Convert(value, from.GetLengthUnits(), to.GetLengthUnits());
}

// ---- Pressure

IMPLEMENT_SERIAL(Pressure, UnitsBase, 0)

Pressure::Pressure(double value, UnitsType type) : m_value(value), m_type(type) {}

Pressure::Pressure(double value, const Profile& profile) : m_value(value), m_type(profile.GetPressureUnits()) {}

Pressure::Pressure(const Pressure& other) : UnitsBase(other), m_value(other.m_value), m_type(other.m_type) {}

Pressure& Pressure::operator=(const Pressure& other)
{
    m_value = other.m_value;
    m_type = other.m_type;
    return *this;
}

void Pressure::Serialize(CArchive& ar)
{
    // The stream does not record which kind of quantity the value is, since all four value classes
    // write the same layout.
    UnitsBase::Serialize(ar);
    SerializeValue(ar, m_value, m_type);
}

std::unique_ptr<UnitsBase> Pressure::MakeCopy() const
{
    return std::make_unique<Pressure>(*this);
}

double Pressure::GetValue(UnitsType type) const
{
    return Convert(m_value, UnitsType(m_type), type);
}

double Pressure::GetValue(const Profile& profile) const
{
    return GetValue(profile.GetPressureUnits());
}

void Pressure::SetValue(double value, UnitsType type)
{
    m_value = value;
    m_type = type;
}

void Pressure::SetValue(double value, const Profile& profile)
{
    SetValue(value, profile.GetPressureUnits());
}

double Pressure::Convert(double value, const Profile& from, const Profile& to)
{
    return Convert(value, from.GetPressureUnits(), to.GetPressureUnits());
}

// ---- Temperature

IMPLEMENT_SERIAL(Temperature, UnitsBase, 0)

Temperature::Temperature(double value, UnitsType type) : m_value(value), m_type(type) {}

Temperature::Temperature(double value, const Profile& profile) : m_value(value), m_type(profile.GetTemperatureUnits())
{}

Temperature::Temperature(const Temperature& other) : UnitsBase(other), m_value(other.m_value), m_type(other.m_type) {}

Temperature& Temperature::operator=(const Temperature& other)
{
    m_value = other.m_value;
    m_type = other.m_type;
    return *this;
}

void Temperature::Serialize(CArchive& ar)
{
    UnitsBase::Serialize(ar);
    SerializeValue(ar, m_value, m_type);
}

std::unique_ptr<UnitsBase> Temperature::MakeCopy() const
{
    return std::make_unique<Temperature>(*this);
}

double Temperature::GetValue(UnitsType type) const
{
    // A value stored as 100 Celsius reads as 212 in Fahrenheit; the object still holds 100
    // Celsius.
    return Convert(m_value, UnitsType(m_type), type);
}

double Temperature::GetValue(const Profile& profile) const
{
    return GetValue(profile.GetTemperatureUnits());
}

void Temperature::SetValue(double value, UnitsType type)
{
    m_value = value;
    m_type = type;
}

void Temperature::SetValue(double value, const Profile& profile)
{
    SetValue(value, profile.GetTemperatureUnits());
}

double Temperature::Convert(double value, const Profile& from, const Profile& to)
{
    return Convert(value, from.GetTemperatureUnits(), to.GetTemperatureUnits());
}

} // namespace QorUnits

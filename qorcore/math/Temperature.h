#pragma once
// A temperature with its unit: degrees Celsius or Fahrenheit.
// Stored as the base's version byte, its own version byte, the value (double) and the unit type (one byte).
#include "qorcore/math/UnitsBase.h"

namespace QorUnits {

class Profile;

class Temperature : public UnitsBase
{
    DECLARE_SERIAL(Temperature)

public:
    enum UnitsType
    {
        Celsius = 0,
        Fahrenheit = 1
    };

    Temperature() = default;
    Temperature(double value, UnitsType type);
    Temperature(double value, const Profile& profile);
    Temperature(const Temperature& other);
    Temperature& operator=(const Temperature& other);
    ~Temperature() override = default;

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
    static double CtoF(double celsius);
    static double FtoC(double fahrenheit);

    double m_value = 0.0;
    int m_type = 0;
};

} // namespace QorUnits

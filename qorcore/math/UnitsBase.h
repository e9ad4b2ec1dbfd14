#pragma once
// Base of the values that carry their measurement unit (QorUnits::Angle, Length, Pressure, Temperature).
#include "platform/CObject.h"

#include <memory>

class CArchive;

namespace QorUnits {

class UnitsBase : public CObject
{
    DECLARE_SERIAL(UnitsBase)

public:
    UnitsBase() = default;
    UnitsBase(const UnitsBase&) = default;
    UnitsBase& operator=(const UnitsBase&) = default;
    ~UnitsBase() override = default;

    // One version byte.
    void Serialize(CArchive& ar) override;
    // A new object of the same class and value, owned by the caller.
    virtual std::unique_ptr<UnitsBase> MakeCopy() const;

protected:
    // The value classes' own part of the stored form: version byte, value, unit type as one byte.
    static void SerializeValue(CArchive& ar, double& value, int& type);
};

} // namespace QorUnits

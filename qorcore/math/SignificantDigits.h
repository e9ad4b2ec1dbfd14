#pragma once
// How many decimals to show for each kind of value (lengths, angles, scales, unit vectors, weights).
#include "platform/CObject.h"

class SignificantDigits : public CObject
{
    DECLARE_SERIAL(SignificantDigits)

public:
    enum DigitTypes { Length = 0, Angle = 1, Scale = 2, UnitVector = 3, Weight = 4 };

    SignificantDigits() = default;
    SignificantDigits(const SignificantDigits& other);
    SignificantDigits& operator=(const SignificantDigits& other);
    ~SignificantDigits() override = default;

    // Version 1 added the weight digits; a version-0 record leaves them as they were.
    void Serialize(CArchive& ar) override;

    int GetLengthDigits() const { return m_length; }
    int GetAngleDigits() const { return m_angle; }
    int GetScaleDigits() const { return m_scale; }
    int GetUnitVecDigits() const { return m_unitVector; }
    int GetWeightDigits() const { return m_weight; }
    int L() const { return m_length; }
    int A() const { return m_angle; }
    int S() const { return m_scale; }
    int U() const { return m_unitVector; }
    int W() const { return m_weight; }
    void SetLengthDigits(int digits) { m_length = digits; }
    void SetAngleDigits(int digits) { m_angle = digits; }
    void SetScaleDigits(int digits) { m_scale = digits; }
    void SetUnitVecDigits(int digits) { m_unitVector = digits; }
    void SetWeightDigits(int digits) { m_weight = digits; }

    // The digits of that kind; an unknown kind gives the length digits.
    int GetDigits(DigitTypes type) const;
    int GetDigits(int type) const;
    void RestoreDefaults();

    bool operator==(const SignificantDigits& other) const;
    bool operator!=(const SignificantDigits& other) const { return !(*this == other); }

private:
    int m_length = 4;
    int m_angle = 4;
    int m_scale = 6;
    int m_unitVector = 6;
    int m_weight = 3;
};

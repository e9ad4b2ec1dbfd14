/*
 * Copies, compares, stores and looks up a set of display precisions, one integer per kind of
 * value. Copy construction and the reset to defaults both go through the assignment operator, so
 * the defaults live only in the member initialisers. A new field has to be added to assignment,
 * comparison and both branches of Serialize.
 */
#include "qorcore/math/SignificantDigits.h"

#include "platform/CArchive.h"

IMPLEMENT_SERIAL(SignificantDigits, CObject, 0)

SignificantDigits::SignificantDigits(const SignificantDigits& other) : CObject()
{
    *this = other;
}

SignificantDigits& SignificantDigits::operator=(const SignificantDigits& other)
{
    m_length = other.m_length;
    m_angle = other.m_angle;
    m_scale = other.m_scale;
    m_unitVector = other.m_unitVector;
    m_weight = other.m_weight;
    return *this;
}

void SignificantDigits::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << BYTE(1) << m_length << m_angle << m_scale << m_unitVector << m_weight;
    } else {
        BYTE version = 0;
        // The read order must match the write order above. The leading byte tells whether a fifth
        // number follows, so reading it unconditionally would run past a version-0 record.
        ar >> version >> m_length >> m_angle >> m_scale >> m_unitVector;
        if (version != 0)
            ar >> m_weight;
    }
}

int SignificantDigits::GetDigits(DigitTypes type) const
{
    // The cast selects the int overload; without it this method would call itself forever.
    return GetDigits(int(type));
}

int SignificantDigits::GetDigits(int type) const
{
    switch (type) {
    case Angle: return m_angle;
    case Scale: return m_scale;
    case UnitVector: return m_unitVector;
    case Weight: return m_weight;
    default: return m_length;
    }
}

void SignificantDigits::RestoreDefaults()
{
    *this = SignificantDigits();
}

bool SignificantDigits::operator==(const SignificantDigits& other) const
{
    return m_length == other.m_length && m_angle == other.m_angle && m_scale == other.m_scale &&
           m_unitVector == other.m_unitVector && m_weight == other.m_weight;
}

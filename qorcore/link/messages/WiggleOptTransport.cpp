/*
 * Copies and streams run settings for a base class and three kinds of run. A subclass streams the
 * base part first, then its own version byte, then its own fields. Assignment is virtual, so
 * copying through a base reference can still reach the subclass part.
 */
#include "qorcore/link/messages/WiggleOptTransport.h"

#include "qorcore/link/messages/MessageVersion.h"

IMPLEMENT_SERIAL(WiggleOptTransport, CObject, 0)
IMPLEMENT_SERIAL(WiggleOptBullseyeTransport, WiggleOptTransport, 0)
IMPLEMENT_SERIAL(WiggleOptIndivXMovingRTransport, WiggleOptTransport, 0)
IMPLEMENT_SERIAL(WiggleOptRunTransport, WiggleOptTransport, 0)

namespace {

constexpr BYTE kSubclassVersion = 0;

} // namespace

// The fields first take their header defaults, then the assignment overwrites them; sharing it
// keeps one list of fields to maintain.
WiggleOptTransport::WiggleOptTransport(const WiggleOptTransport& other) : CObject()
{
    WiggleOptTransport::operator=(other);
}

WiggleOptTransport& WiggleOptTransport::operator=(const WiggleOptTransport& other)
{
    m_text1 = other.m_text1;
    m_text2 = other.m_text2;
    m_text3 = other.m_text3;
    m_int1 = other.m_int1;
    m_int2 = other.m_int2;
    m_double1 = other.m_double1;
    m_int3 = other.m_int3;
    m_double2 = other.m_double2;
    m_int4 = other.m_int4;
    m_double3 = other.m_double3;
    m_text4 = other.m_text4;
    m_text5 = other.m_text5;
    m_list = other.m_list;
    return *this;
}

void WiggleOptTransport::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The chain fixes the stream layout. The reading chain below must name the same fields in
        // the same order, or every later value shifts.
        ar << kVersion << m_text1 << m_text2 << m_text3 << m_int1 << m_int2 << m_double1 << m_int3 << m_double2
           << m_int4 << m_double3 << m_text4 << m_text5;
    } else {
        BYTE version = 0;
        ar >> version >> m_text1 >> m_text2 >> m_text3 >> m_int1 >> m_int2 >> m_double1 >> m_int3 >> m_double2 >> m_int4
            >> m_double3 >> m_text4 >> m_text5;
    }
    m_list.Serialize(ar);
}

// These two replace the base defaults of -1.0 and 1.0; reading or copying overwrites them again.
WiggleOptBullseyeTransport::WiggleOptBullseyeTransport()
{
    m_double2 = 1.0;
    m_double3 = 5.0;
}

// The base constructor copies just the base fields, so a new bullseye field must be added both
// here and in the assignment below.
WiggleOptBullseyeTransport::WiggleOptBullseyeTransport(const WiggleOptBullseyeTransport& other)
    : WiggleOptTransport(other)
{
    m_bullseyeInt1 = other.m_bullseyeInt1;
    m_bullseyeDouble = other.m_bullseyeDouble;
    m_bullseyeInt2 = other.m_bullseyeInt2;
    m_bullseyePoint = other.m_bullseyePoint;
}

WiggleOptBullseyeTransport& WiggleOptBullseyeTransport::operator=(const WiggleOptBullseyeTransport& other)
{
    WiggleOptTransport::operator=(other);
    m_bullseyeInt1 = other.m_bullseyeInt1;
    m_bullseyeDouble = other.m_bullseyeDouble;
    m_bullseyeInt2 = other.m_bullseyeInt2;
    m_bullseyePoint = other.m_bullseyePoint;
    return *this;
}

// The cast decides by the object's real type. On a match, the dereferenced pointer selects the
// bullseye overload, so this function does not call itself; otherwise the bullseye fields keep
// their values.
WiggleOptTransport& WiggleOptBullseyeTransport::operator=(const WiggleOptTransport& other)
{
    if (const auto* bullseye = dynamic_cast<const WiggleOptBullseyeTransport*>(&other))
        return operator=(*bullseye);
    return WiggleOptTransport::operator=(other);
}

void WiggleOptBullseyeTransport::Serialize(CArchive& ar)
{
    WiggleOptTransport::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kSubclassVersion << m_bullseyeInt1 << m_bullseyeDouble << m_bullseyeInt2;
    } else {
        BYTE version = 0;
        ar >> version >> m_bullseyeInt1 >> m_bullseyeDouble >> m_bullseyeInt2;
    }
    m_bullseyePoint.Serialize(ar);
}

void WiggleOptIndivXMovingRTransport::Serialize(CArchive& ar)
{
    WiggleOptTransport::Serialize(ar);
    // This kind has no fields of its own, yet its version byte still belongs to the stream.
    SerializeVersionByte(ar, kSubclassVersion);
}

void WiggleOptRunTransport::Serialize(CArchive& ar)
{
    WiggleOptTransport::Serialize(ar);
    SerializeVersionByte(ar, kSubclassVersion);
}

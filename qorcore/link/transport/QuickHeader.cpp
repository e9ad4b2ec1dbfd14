#include "qorcore/link/transport/QuickHeader.h"

IMPLEMENT_SERIAL(QuickHeader, CObject, 0)

QuickHeader& QuickHeader::operator=(const QuickHeader& other)
{
    m_address = other.m_address;
    return *this;
}

void QuickHeader::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << quint8(0);
    } else {
        quint8 version = 0;
        ar >> version;
    }
    // A member: written in place, without a class tag of its own.
    m_address.Serialize(ar);
}

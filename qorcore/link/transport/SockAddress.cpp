/*
 * Copies, compares and archives an address. Both branches of Serialize must keep the same order
 * and widths: a version byte, the address text, then the port.
 */
#include "qorcore/link/transport/SockAddress.h"

#include "qorcore/foundation/StringHelper.h"

IMPLEMENT_SERIAL(SockAddress, CObject, 0)

SockAddress& SockAddress::operator=(const SockAddress& other)
{
    m_computer = other.m_computer;
    m_port = other.m_port;
    return *this;
}

void SockAddress::Set(const QString& computer, quint32 port)
{
    m_computer = computer;
    m_port = port;
}

bool SockAddress::operator==(const SockAddress& other) const
{
    // Ports are compared first, so the text comparison runs only when they are equal.
    return m_port == other.m_port && StringHelper::NameCompare(m_computer, other.m_computer) == 1;
}

void SockAddress::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << quint8(0) << m_computer << m_port;
    } else {
        quint8 version = 0; // older and newer writers share this form; the version is not checked
        ar >> version >> m_computer >> m_port;
    }
}

/*
 * Moves the fields of the discovery packets to and from an archive. Nothing in the stream names a
 * field, so the storing and loading branches must list the same fields in the same order.
 */
#include "qorcore/link/messages/BroadcastPackets.h"

IMPLEMENT_SERIAL(CBTPacket, CObject, 1)
IMPLEMENT_SERIAL(CBTPacketHdr, CBTPacket, 1)
IMPLEMENT_SERIAL(CIDRequest, CBTPacket, 1)
IMPLEMENT_SERIAL(CIDResponse, CBTPacket, 1)

void CBTPacket::Serialize(CArchive&) {}

void CBTPacketHdr::Serialize(CArchive& ar)
{
    CBTPacket::Serialize(ar);
    if (ar.IsStoring())
        ar << m_address << m_port;
    else
        ar >> m_address >> m_port;
}

void CIDRequest::Serialize(CArchive& ar)
{
    CBTPacket::Serialize(ar);
    if (ar.IsStoring()) {
        ar << quint8(0) << m_type << m_version;
    } else {
        // This byte is read only to step over it and its value is not checked; m_version is a
        // separate field.
        quint8 version = 0;
        ar >> version >> m_type >> m_version;
    }
}

void CIDResponse::Serialize(CArchive& ar)
{
    CBTPacket::Serialize(ar);
    if (ar.IsStoring()) {
        ar << quint8(0) << m_type << m_version << m_name << m_port << m_computer << m_unavailable << m_extra;
    } else {
        quint8 version = 0;
        ar >> version >> m_type >> m_version >> m_name >> m_port >> m_computer >> m_unavailable >> m_extra;
    }
}

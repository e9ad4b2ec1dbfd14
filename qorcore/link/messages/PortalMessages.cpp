/*
 * Gives the portal messages their stored forms, each beginning with a version byte. Storing writes
 * the newest layout in full, while loading uses the returned version to decide whether later
 * fields are present. Nested frames and packets handle both directions themselves, so they stand
 * after the store and load branches.
 */
#include "qorcore/link/messages/PortalMessages.h"

#include "qorcore/link/messages/MessageVersion.h"

IMPLEMENT_SERIAL(KVPPEstablishClient, CObject, 0)
IMPLEMENT_SERIAL(KVPPMachineCommand, CObject, 0)
IMPLEMENT_SERIAL(KVPPAddInstrument, CObject, 0)
IMPLEMENT_SERIAL(KVPPFileOperations, CObject, 0)
IMPLEMENT_SERIAL(KVPPForceMPTermination, CObject, 0)
IMPLEMENT_SERIAL(KVPPInstPacket, CObject, 0)
IMPLEMENT_SERIAL(KVPPMoveBlob, CObject, 0)
IMPLEMENT_SERIAL(KVPPRunMP, CObject, 0)
IMPLEMENT_SERIAL(KVPPViewControl, CObject, 0)

void KVPPEstablishClient::Serialize(CArchive& ar)
{
    SerializeVersionByte(ar, kVersion);
    if (ar.IsStoring())
        ar << m_clientName;
    else
        ar >> m_clientName;
}

void KVPPMachineCommand::Serialize(CArchive& ar)
{
    // The result is unused because version 0 is the only layout.
    SerializeVersionByte(ar, kVersion);
    if (ar.IsStoring())
        ar << m_driveToFrame << m_reportFrame << m_namedPosition << m_positionName;
    else
        ar >> m_driveToFrame >> m_reportFrame >> m_namedPosition >> m_positionName;
    m_frame.Serialize(ar);
}

void KVPPAddInstrument::Serialize(CArchive& ar)
{
    const BYTE version = SerializeVersionByte(ar, kVersion);
    if (ar.IsStoring()) {
        ar << m_short1 << m_short2 << m_long1 << m_long2 << m_long3 << m_long4 << m_long5;
    } else {
        ar >> m_short1 >> m_short2 >> m_long1 >> m_long2 >> m_long3 >> m_long4;
        // The later field sits before the frame, not at the end. In a version 0 stream the frame
        // follows m_long4 directly, so reading m_long5 there would take the frame's first four
        // bytes.
        if (version >= 1)
            ar >> m_long5;
    }
    m_frame.Serialize(ar);
}

void KVPPFileOperations::Serialize(CArchive& ar)
{
    SerializeVersionByte(ar, kVersion);
    if (ar.IsStoring())
        ar << m_operation << m_text;
    else
        ar >> m_operation >> m_text;
}

void KVPPForceMPTermination::Serialize(CArchive& ar)
{
    // There is no content beyond the version byte; the object's class is the whole request.
    SerializeVersionByte(ar, kVersion);
}

void KVPPInstPacket::Serialize(CArchive& ar)
{
    const BYTE version = SerializeVersionByte(ar, kVersion);
    if (ar.IsStoring()) {
        ar << m_value1 << m_value2;
    } else {
        ar >> m_value1;
        // As with m_long5 above, this field precedes further data, so the test keeps the packets
        // aligned for version 0.
        if (version >= 1)
            ar >> m_value2;
    }
    m_packets.SerializeObArray(ar);
}

void KVPPMoveBlob::Serialize(CArchive& ar)
{
    SerializeVersionByte(ar, kVersion);
    if (ar.IsStoring())
        ar << m_name << m_value;
    else
        ar >> m_name >> m_value;
    m_frame.Serialize(ar);
}

void KVPPRunMP::Serialize(CArchive& ar)
{
    const BYTE version = SerializeVersionByte(ar, kVersion);
    if (ar.IsStoring()) {
        ar << m_name << m_value1 << m_value2 << m_arguments;
    } else {
        ar >> m_name >> m_value1;
        // A version 0 stream ends after m_value1. Both later fields then keep what the object
        // held, which is 0 and an empty text in a new one.
        if (version >= 1)
            ar >> m_value2 >> m_arguments;
    }
}

void KVPPViewControl::Serialize(CArchive& ar)
{
    const BYTE version = SerializeVersionByte(ar, kVersion);
    if (ar.IsStoring()) {
        ar << m_command << m_text << m_value1 << m_value2;
    } else {
        ar >> m_command >> m_text >> m_value1;
        // For version 0, m_value2 stays as it was, 0 in a new object.
        if (version >= 1)
            ar >> m_value2;
    }
}

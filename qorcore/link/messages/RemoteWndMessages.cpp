/*
 * Stores and loads the window-watching messages through helpers that serve both directions, so a
 * single sequence of calls fixes the field order for writing and reading alike.
 */
#include "qorcore/link/messages/RemoteWndMessages.h"

#include "qorcore/link/messages/MessageFieldIO.h"

IMPLEMENT_SERIAL(RemoteWndIdentifier, CObject, 0)
IMPLEMENT_SERIAL(RemoteWndListRequest, CObject, 0)
IMPLEMENT_SERIAL(RemoteWndListResponse, CObject, 0)
IMPLEMENT_SERIAL(RemoteWndConnection, CObject, 0)

using MessageFieldIO::Values;
using MessageFieldIO::Version;

RemoteWndIdentifier& RemoteWndIdentifier::operator=(const RemoteWndIdentifier& other)
{
    m_name = other.m_name;
    m_id = other.m_id;
    return *this;
}

void RemoteWndIdentifier::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_name, m_id);
}

void RemoteWndListRequest::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
}

void RemoteWndListResponse::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_jobName);
    m_identifiers.SerializeObArray(ar);
}

void RemoteWndConnection::Serialize(CArchive& ar)
{
    const BYTE version = Version(ar, kVersion);
    Values(ar, m_address, m_port);
    // A version 0 stream has no closing flag; m_closing then keeps its value, 0 in a new message.
    if (version >= 1)
        Values(ar, m_closing);
}

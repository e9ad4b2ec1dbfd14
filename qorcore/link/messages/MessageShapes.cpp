/*
 * Codes the three shared stored forms; the version byte is read only to move past it, since each
 * has one layout.
 */
#include "qorcore/link/messages/MessageShapes.h"
#include "qorcore/link/messages/MessageFieldIO.h"

using MessageFieldIO::Values;
using MessageFieldIO::Version;

void VersionOnlyMessage::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
}

void Int32Message::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_value);
}

void TextListMessage::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    m_texts.Serialize(ar);
}

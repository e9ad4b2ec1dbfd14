/*
 * Moves one attribute through an archive, reading the later fields by version.
 */
#include "qorcore/link/messages/KVIRCAttributeItem.h"

IMPLEMENT_SERIAL(KVIRCAttributeItem, CObject, 0)

void KVIRCAttributeItem::Serialize(CArchive& ar)
{
    const quint8 version = MessageFieldIO::Version(ar, kVersion);
    MessageFieldIO::Values(ar, m_name, m_value);
    // Version 1 added three values at once, so they are present or absent together.
    if (version >= 1)
        MessageFieldIO::Values(ar, m_value2, m_data1, m_data2);
    if (version >= 2)
        MessageFieldIO::Values(ar, m_flag1);
    if (version >= 3)
        MessageFieldIO::Values(ar, m_flag2);
}

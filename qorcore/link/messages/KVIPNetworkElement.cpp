/*
 * Streams named positions and lists of them, compares positions by name and rescales a whole list.
 */
#include "qorcore/link/messages/KVIPNetworkElement.h"
#include "qorcore/foundation/StringHelper.h"
#include "qorcore/link/messages/MessageFieldIO.h"

using MessageFieldIO::Values;
using MessageFieldIO::Version;

IMPLEMENT_SERIAL(KVIPNetworkElement, CObject, 0)
IMPLEMENT_SERIAL(KVIPNetworkElementList, CObject, 0)

KVIPNetworkElement::KVIPNetworkElement() : m_timeStamp(CTime::GetCurrentTime()) {}

void KVIPNetworkElement::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_name);
    m_timeStamp.Serialize(ar);
    m_position.Serialize(ar);
}

bool KVIPNetworkElement::operator==(const KVIPNetworkElement& other) const
{
    // NameCompare gives a value other than 0 for a match, the reverse of strcmp.
    return StringHelper::NameCompare(m_name, other.m_name) != 0;
}

void KVIPNetworkElementList::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    m_elements.SerializeObArray(ar);
}

void KVIPNetworkElementList::Scale(double factor)
{
    // Null entries are passed over. With factor 1000 a translation of (1, 2, 3) becomes (1000,
    // 2000, 3000).
    for (quint64 i = 0; i < m_elements.GetSize(); ++i)
        if (KVIPNetworkElement* element = m_elements.GetAt(i))
            element->m_position.Scale(factor);
}

/*
 * Gives the query messages their stream layouts, one routine per class for both request and
 * answer, so fields not yet filled in travel too. Each layout is fixed by the order of the calls,
 * and later fields depend on the version byte read first.
 */
#include "qorcore/link/messages/KVIPObjectQuery.h"
#include "qorcore/link/messages/MessageFieldIO.h"

using MessageFieldIO::Values;
using MessageFieldIO::Version;

// The classes derived from TextListMessage and Int32Message have no Serialize of their own here
// and use the one they inherit.
IMPLEMENT_SERIAL(KVIPRequestContainerLock, CObject, 0)
IMPLEMENT_SERIAL(KVIPRequestInstrument, CObject, 0)
IMPLEMENT_SERIAL(KVIPRequestObject, CObject, 0)
IMPLEMENT_SERIAL(KVIPRequestMultipleObjects, CObject, 0)
IMPLEMENT_SERIAL(KVIPRequestPoint, CObject, 0)
IMPLEMENT_SERIAL(KVIPCollectionList, CObject, 0)
IMPLEMENT_SERIAL(KVIPContainerList, CObject, 0)
IMPLEMENT_SERIAL(KVIPFitQueryBlock, CObject, 0)
IMPLEMENT_SERIAL(KVIPInspectObject, CObject, 0)
IMPLEMENT_SERIAL(KVIPInspectionNavigation, CObject, 0)
IMPLEMENT_SERIAL(KVIPVectorContainerEntry, CObject, 0)
IMPLEMENT_SERIAL(KVIPScaleBar, CObject, 0)

void KVIPRequestContainerLock::Serialize(CArchive& ar)
{
    const BYTE version = Version(ar, kVersion);
    Values(ar, m_unlock, m_text, m_result);
    if (version >= 1)
        Values(ar, m_containerName);
}

void KVIPRequestInstrument::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_success, m_instrumentId, m_instrumentIndex);
}

void KVIPRequestObject::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_value1, m_text, m_value2);
}

void KVIPRequestPoint::Serialize(CArchive& ar)
{
    const BYTE version = Version(ar, kVersion);
    Values(ar, m_value1, m_text1, m_text2, m_value2);
    // The third text stands before the point, so a version 0 stream goes from m_value2 directly to
    // the point.
    if (version >= 1)
        Values(ar, m_text3);
    m_point.Serialize(ar);
}

void KVIPVectorContainerEntry::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_text1, m_text2);
    m_vector1.Serialize(ar);
    m_vector2.Serialize(ar);
}

void KVIPScaleBar::Serialize(CArchive& ar)
{
    const BYTE version = Version(ar, kVersion);
    // All six texts are streamed without a count, so changing the array's size changes the layout.
    for (QString& text : m_texts)
        Values(ar, text);
    Values(ar, m_value1, m_value2);
    if (version >= 1)
        Values(ar, m_value3, m_value4);
}

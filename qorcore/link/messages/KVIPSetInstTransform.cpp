/*
 * Writes a version byte and then the transform, and reads the two back in that order.
 */
#include "qorcore/link/messages/KVIPSetInstTransform.h"

IMPLEMENT_SERIAL(KVIPSetInstTransform, CObject, 0)

void KVIPSetInstTransform::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kVersion;
        m_transform.Serialize(ar);
        return;
    }
    quint8 version = 0;
    ar >> version;
    m_transform.Serialize(ar);
}

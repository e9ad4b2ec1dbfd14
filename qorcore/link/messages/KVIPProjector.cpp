/*
 * Streams the projector messages, each as a version byte followed by its content.
 */
#include "qorcore/link/messages/KVIPProjector.h"

IMPLEMENT_SERIAL(KVIPProjector, CObject, 0)
IMPLEMENT_SERIAL(KVIPProjectorCAL, CObject, 0)
IMPLEMENT_SERIAL(KVIPAlignmentProjector, CObject, 0)

namespace {

// Loading moves past the byte without returning it, so the callers read one fixed layout.
void serializeVersion(CArchive& ar, quint8 written)
{
    if (ar.IsStoring()) {
        ar << written;
    } else {
        quint8 version = 0;
        ar >> version;
    }
}

} // namespace

void KVIPProjector::Serialize(CArchive& ar)
{
    serializeVersion(ar, kVersion);
    m_items.SerializeObArray(ar);
}

void KVIPProjectorCAL::Serialize(CArchive& ar)
{
    serializeVersion(ar, kVersion);
    // The file object exists from construction on, so loading fills it in place.
    m_toolCalFile->Serialize(ar);
}

void KVIPAlignmentProjector::Serialize(CArchive& ar)
{
    serializeVersion(ar, kVersion);
    if (ar.IsStoring())
        ar << m_text1 << m_text2;
    else
        ar >> m_text1 >> m_text2;
}

/*
 * Streams each kind of geometry as its base part followed by its own part, each headed by its own
 * version, so that the two can grow independently. The helpers serve both storing and loading,
 * hence the single field order in each method. The list goes through the object array, while the
 * mirror request calls its plane's Serialize directly.
 */
#include "qorcore/link/messages/KVIPGeom.h"
#include "qorcore/link/messages/MessageFieldIO.h"

using MessageFieldIO::Values;
using MessageFieldIO::Version;

IMPLEMENT_SERIAL(KVIPGeom, CObject, 0)
IMPLEMENT_SERIAL(KVIPGeomCircle, KVIPGeom, 0)
IMPLEMENT_SERIAL(KVIPGeomCone, KVIPGeom, 0)
IMPLEMENT_SERIAL(KVIPGeomCylinder, KVIPGeom, 0)
IMPLEMENT_SERIAL(KVIPGeomFrame, KVIPGeom, 0)
IMPLEMENT_SERIAL(KVIPGeomLine, KVIPGeom, 0)
IMPLEMENT_SERIAL(KVIPGeomPlane, KVIPGeom, 0)
IMPLEMENT_SERIAL(KVIPGeomSphere, KVIPGeom, 0)
IMPLEMENT_SERIAL(KVIPGeomArray, CObject, 0)
IMPLEMENT_SERIAL(KVIPConstructMirrorFromPlane, CObject, 0)

KVIPGeom& KVIPGeom::operator=(const KVIPGeom& other)
{
    // The kinds fall back to this when the source is of another kind: a circle assigned from a
    // plane takes its texts and keeps its own m_value and m_frame.
    m_text1 = other.m_text1;
    m_text2 = other.m_text2;
    m_texts = other.m_texts;
    return *this;
}

void KVIPGeom::Serialize(CArchive& ar)
{
    const BYTE version = Version(ar, kVersion);
    Values(ar, m_text1);
    if (version >= 1)
        Values(ar, m_text2);
    m_texts.Serialize(ar);
}

void KVIPGeomCircle::Serialize(CArchive& ar)
{
    KVIPGeom::Serialize(ar);
    // This kVersion is the circle's own and hides the base's, which KVIPGeom::Serialize has
    // already dealt with.
    Version(ar, kVersion);
    Values(ar, m_value);
    m_frame.Serialize(ar);
}

void KVIPGeomCone::Serialize(CArchive& ar)
{
    KVIPGeom::Serialize(ar);
    Version(ar, kVersion);
    Values(ar, m_value1, m_value2);
    m_frame.Serialize(ar);
}

void KVIPGeomCylinder::Serialize(CArchive& ar)
{
    KVIPGeom::Serialize(ar);
    const BYTE version = Version(ar, kVersion);
    Values(ar, m_value);
    m_vector1.Serialize(ar);
    m_vector2.Serialize(ar);
    if (version >= 1)
        m_frame.Serialize(ar);
}

void KVIPGeomFrame::Serialize(CArchive& ar)
{
    KVIPGeom::Serialize(ar);
    const BYTE version = Version(ar, kVersion);
    Values(ar, m_value1);
    // Each version adds its fields before the frame, which closes the record in all of them: a
    // version-2 stream holds m_value1, m_value2, m_value3, then m_frame.
    if (version >= 1)
        Values(ar, m_value2);
    if (version >= 2)
        Values(ar, m_value3);
    if (version >= 3)
        Values(ar, m_eight1, m_eight2);
    if (version >= 4)
        Values(ar, m_value4);
    m_frame.Serialize(ar);
}

void KVIPGeomLine::Serialize(CArchive& ar)
{
    KVIPGeom::Serialize(ar);
    Version(ar, kVersion);
    Values(ar, m_value);
    m_vector1.Serialize(ar);
    m_vector2.Serialize(ar);
}

void KVIPGeomPlane::Serialize(CArchive& ar)
{
    KVIPGeom::Serialize(ar);
    Version(ar, kVersion);
    m_frame.Serialize(ar);
    m_points.Serialize(ar);
}

void KVIPGeomSphere::Serialize(CArchive& ar)
{
    KVIPGeom::Serialize(ar);
    Version(ar, kVersion);
    Values(ar, m_value);
    m_center.Serialize(ar);
}

void KVIPGeomArray::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    // An element of a class that is not a kind of geometry fails the read with the archive exception.
    m_geometry.SerializeObArray(ar);
}

KVIPConstructMirrorFromPlane::KVIPConstructMirrorFromPlane() : m_plane(std::make_unique<KVIPGeomPlane>()) {}

// Copies the plane itself, so that two requests never share one. The dereference needs
// other.m_plane to be set, which both constructors see to.
KVIPConstructMirrorFromPlane::KVIPConstructMirrorFromPlane(const KVIPConstructMirrorFromPlane& other)
    : CObject(), m_text(other.m_text), m_plane(std::make_unique<KVIPGeomPlane>(*other.m_plane))
{}

KVIPConstructMirrorFromPlane& KVIPConstructMirrorFromPlane::operator=(const KVIPConstructMirrorFromPlane& other)
{
    if (&other != this) {
        // The plane is assigned into rather than replaced, so references handed out by GetPlane
        // stay valid.
        m_text = other.m_text;
        *m_plane = *other.m_plane;
    }
    return *this;
}

void KVIPConstructMirrorFromPlane::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_text);
    m_plane->Serialize(ar);
}

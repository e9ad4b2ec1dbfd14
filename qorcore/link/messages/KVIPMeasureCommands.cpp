/*
 * Gives each measuring command its stored layout, with one path for storing and loading. Fields
 * travel in call order, and those added later sit behind version tests, often with vectors or
 * other parts after them. Members skipped when an older archive is loaded keep the values they
 * had.
 */
#include "qorcore/link/messages/KVIPMeasureCommands.h"
#include "qorcore/link/messages/MessageFieldIO.h"

using MessageFieldIO::Values;
using MessageFieldIO::Version;

IMPLEMENT_SERIAL(KVIPMeasRequest, CObject, 0)
IMPLEMENT_SERIAL(KVIPMeasureSinglePointHere, CObject, 0)
IMPLEMENT_SERIAL(KVIPMeasureSpecifiedGeometry, CObject, 0)
IMPLEMENT_SERIAL(KVIPMeasureEdge, CObject, 0)
IMPLEMENT_SERIAL(KVIPMeasureTrackTape, CObject, 0)
IMPLEMENT_SERIAL(KVIPDMSMeasure, CObject, 0)
IMPLEMENT_SERIAL(KVIPHitMeasureButton, CObject, 0)
IMPLEMENT_SERIAL(KVIPRemoveMeasurement, CObject, 0)
IMPLEMENT_SERIAL(KVIPContextSensitiveMeasurement, CObject, 0)
IMPLEMENT_SERIAL(KVIPTargetingStatus, CObject, 0)
IMPLEMENT_SERIAL(KVIPBeamRecovery, CObject, 0)
IMPLEMENT_SERIAL(KVIPOffsetAzimuthMeasurements, CObject, 0)
IMPLEMENT_SERIAL(KVIPServoView, CObject, 0)
IMPLEMENT_SERIAL(KVIPScanPerimeter, CObject, 0)

namespace {

// Three texts and a fourth added in version 1, the head of the edge and tape commands.
BYTE fourTexts(CArchive& ar, BYTE newest, QString& a, QString& b, QString& c, QString& d)
{
    // Returned so that the caller can test it for fields of its own: the tape command does, the
    // edge command ignores it.
    const BYTE version = Version(ar, newest);
    Values(ar, a, b, c);
    if (version >= 1)
        Values(ar, d);
    return version;
}

} // namespace

void KVIPMeasRequest::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_flag, m_text);
}

void KVIPMeasureSinglePointHere::Serialize(CArchive& ar)
{
    // This level adds no version byte, so the stored form is that of m_target alone.
    m_target.Serialize(ar);
}

void KVIPMeasureSpecifiedGeometry::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_text1, m_text2, m_text3);
}

void KVIPMeasureEdge::Serialize(CArchive& ar)
{
    fourTexts(ar, kVersion, m_text1, m_text2, m_text3, m_text4);
    m_vector1.Serialize(ar);
    m_vector2.Serialize(ar);
}

void KVIPMeasureTrackTape::Serialize(CArchive& ar)
{
    // The call handles the texts before its result is tested. Version 1 goes from the fourth text
    // to m_vector3, while version 2 puts m_vector1 and m_vector2 in between.
    if (fourTexts(ar, kVersion, m_text1, m_text2, m_text3, m_text4) >= 2) {
        m_vector1.Serialize(ar);
        m_vector2.Serialize(ar);
    }
    m_vector3.Serialize(ar);
    m_vector4.Serialize(ar);
}

void KVIPDMSMeasure::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_value);
    m_vector.Serialize(ar);
}

void KVIPHitMeasureButton::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_value);
}

void KVIPRemoveMeasurement::Serialize(CArchive& ar)
{
    // A version 0 archive ends after the version byte.
    if (Version(ar, kVersion) >= 1)
        Values(ar, m_flag);
}

void KVIPContextSensitiveMeasurement::Serialize(CArchive& ar)
{
    const BYTE version = Version(ar, kVersion);
    Values(ar, m_notify, m_lastGeometryRequest, m_text1, m_text2);
    if (version >= 1)
        Values(ar, m_flag);
}

void KVIPTargetingStatus::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_flag, m_text, m_value1, m_value2);
}

void KVIPBeamRecovery::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_value);
    // No count is stored, so m_vectors must have the same size when loading as it had when
    // storing.
    for (Vector& v : m_vectors)
        v.Serialize(ar);
}

void KVIPOffsetAzimuthMeasurements::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_azimuthOffset);
}

void KVIPServoView::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_value, m_text, m_double1, m_flag, m_double2);
    m_vector.Serialize(ar);
}

void KVIPScanPerimeter::Serialize(CArchive& ar)
{
    const BYTE version = Version(ar, kVersion);
    Values(ar, m_value1, m_value2, m_value3, m_value4, m_text1, m_text2);
    // Version 2, for example, holds m_text3 and m_value5 but not m_text4.
    if (version >= 1)
        Values(ar, m_text3);
    if (version >= 2)
        Values(ar, m_value5);
    if (version >= 3)
        Values(ar, m_text4);
    // The perimeter comes last in each version, so a wrong test above would make it start at the
    // wrong byte.
    m_perimeter.Serialize(ar);
}

/*
 * Keeps a list of nominals and decides which one a measured point belongs to. CheckPoint walks the
 * list once, holds the best candidate so far and fills the outputs as it goes. Its findings stay
 * on the elements, so calls affect one another: a measured mark can exclude a nominal from later
 * searches, and a stored closest hit must be beaten by the next strict one. IsMeasurementDone and
 * MarkPointAsMeasured work on the same marks.
 */
#include "qorcore/link/messages/KVIPAutoMeasProximity.h"

#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/StringHelper.h"
#include "qorcore/link/messages/MessageFieldIO.h"

#include <cmath>

IMPLEMENT_SERIAL(KVIPAutoMeasProximity, CObject, 0)

KVIPAutoMeasProximity::KVIPAutoMeasProximity()
{
    Clear();
    m_hostValue = 0;
}

void KVIPAutoMeasProximity::Serialize(CArchive& ar)
{
    const quint8 version = MessageFieldIO::Version(ar, kVersion);
    MessageFieldIO::Values(ar, m_pointThreshold, m_axisThreshold, m_thirdTolerance, m_text1, m_text2);
    // Fields are read only when the stream's version has them. A version 1 stream carries the
    // projection flag but neither the skip flag nor the host integer, and those two keep the
    // values they had before loading. A new field needs a higher version and its own test ahead of
    // the elements.
    if (version >= 1)
        MessageFieldIO::Int32Bool(ar, m_projectToNominal);
    if (version >= 2)
        MessageFieldIO::Int32Bool(ar, m_skipMeasured);
    if (version >= 3)
        MessageFieldIO::Values(ar, m_hostValue);
    m_elements.SerializeObArray(ar);
}

void KVIPAutoMeasProximity::Clear()
{
    m_pointThreshold = kDefaultPointThreshold;
    m_axisThreshold = kDefaultAxisThreshold;
    m_thirdTolerance = kDefaultThirdTolerance;
    m_projectToNominal = false;
    m_skipMeasured = true;
    m_elements.DeleteAll();
}

void KVIPAutoMeasProximity::SetTolerances(double pointThreshold, double axisThreshold, double thirdTolerance)
{
    // Values are taken as given. With a negative or NaN point threshold a strict search accepts
    // nothing, because its comparison never holds.
    m_pointThreshold = pointThreshold;
    m_axisThreshold = axisThreshold;
    m_thirdTolerance = thirdTolerance;
}

void KVIPAutoMeasProximity::GetTolerances(double& pointThreshold, double& axisThreshold, double& thirdTolerance) const
{
    pointThreshold = m_pointThreshold;
    axisThreshold = m_axisThreshold;
    thirdTolerance = m_thirdTolerance;
}

void KVIPAutoMeasProximity::AddPoint(const QString& name, const Vector& point)
{
    auto element = std::make_unique<AutoMeasProximityElement>();
    element->m_name = name;
    element->m_point = point;
    m_elements.Add(std::move(element));
}

void KVIPAutoMeasProximity::AddVector(const QString& name, const Vector& point, const Vector& direction)
{
    AddPoint(name, point);
    // AddPoint has just appended the element, so the last one is the new nominal.
    m_elements.GetLastElement().SetDirection(direction);
}

bool KVIPAutoMeasProximity::GetElement(qint64 index, QString& name, Vector& point, bool& measured,
                                       double& lastSignedDistance) const
{
    // The sign is tested before the cast, which would turn -1 into a huge unsigned index.
    if (index < 0 || !m_elements.IsIndexValid(quint64(index)))
        return false;
    const AutoMeasProximityElement& element = m_elements.Get(quint64(index));
    name = element.m_name;
    point = element.m_point;
    measured = element.m_measured;
    lastSignedDistance = element.m_lastSignedDistance;
    return true;
}

bool KVIPAutoMeasProximity::MarkPointAsMeasured(const QString& name)
{
    for (CObject* object : m_elements) {
        auto* element = static_cast<AutoMeasProximityElement*>(object);
        // Names may repeat, and each call takes the next unmeasured match: with two nominals of
        // one name, the third call returns false. The stored closest hit is left alone.
        if (!element->m_measured && StringHelper::NameCompare(element->m_name, name) == 1) {
            element->m_measured = true;
            return true;
        }
    }
    return false;
}

bool KVIPAutoMeasProximity::IsMeasurementDone() const
{
    if (!m_skipMeasured)
        return false;
    for (const CObject* object : m_elements)
        if (!static_cast<const AutoMeasProximityElement*>(object)->m_measured)
            return false;
    return true;
}

void KVIPAutoMeasProximity::GetLogInfo(QStringList& lines) const
{
    lines.append(QorFormat(QStringLiteral("Trigger:  Point distance threshold = %f"), m_pointThreshold));
    lines.append(QorFormat(QStringLiteral("Trigger:  Vector axis distance threshold = %f"), m_axisThreshold));
    lines.append(QorFormat(QStringLiteral("Projection:  Project results to nominal vector = %s"),
                           m_projectToNominal ? "ON" : "OFF"));
}

bool KVIPAutoMeasProximity::CheckPoint(const Vector& measured, double offset, bool strict, bool skipMeasured,
                                       bool commit, CheckOutputs& out)
{
    const double pointThreshold = m_pointThreshold;
    const double axisThreshold = m_axisThreshold;
    // This start value is what the caller sees when the list is empty or every element is skipped.
    out.closestDistance = AutoMeasProximityElement::kNoHit;
    out.threshold = pointThreshold;

    // Every comparison below accepts only when it holds, so a distance that is not a number (from a point or
    // direction a peer sent) never wins.
    double bestMetric = AutoMeasProximityElement::kNoHit;
    double bestSigned = AutoMeasProximityElement::kNoHit;
    AutoMeasProximityElement* best = nullptr;

    for (CObject* object : m_elements) {
        auto* element = static_cast<AutoMeasProximityElement*>(object);
        // A skipped nominal does not count towards closestDistance either.
        if (skipMeasured && element->m_measured)
            continue;
        const Vector& nominal = element->m_point;
        const double distance = measured.Distance(nominal);
        Vector direction;
        // A nominal vector whose direction has no length has no axis either: it is searched as a point.
        if (!element->GetDirection(direction) || direction.Length() == 0.0) {
            // Updated before the acceptance test, so a miss still reports how far off it was: at
            // distance 0.3 with threshold 0.1 a strict search rejects the point, yet
            // closestDistance becomes 0.3.
            if (distance < out.closestDistance) {
                out.closestDistance = distance;
                out.threshold = pointThreshold;
            }
            if (!(distance < bestMetric) || (strict && !(distance <= pointThreshold)))
                continue;
            bestMetric = distance;
            bestSigned = distance;
            best = element;
            out.nominalPoint = nominal;
            out.nominalDirection = Vector();
            out.lateralPoint = nominal;
            out.resultPoint = measured;
            out.positiveSide = true;
            out.axisPoint = nominal;
            out.offsetPoint = measured;
            continue;
        }

        // The axis is given by two points, the nominal and one ten direction lengths further on.
        const double fromAxis = measured.DistanceFromAxisToPoint(nominal, nominal + direction * 10.0);
        bool nearer = false;
        if (distance < out.closestDistance) {
            out.closestDistance = distance;
            out.threshold = axisThreshold;
            nearer = true;
        }
        // Strict bounds the sideways distance by the axis threshold here and the distance along
        // the axis by the point threshold further down. Otherwise the nominal must be nearer than
        // all examined before it, measured without the offset.
        if (strict ? !(fromAxis <= axisThreshold) : !nearer)
            continue;
        // The measured point lies offset along the nominal's direction: move it back before comparing.
        Vector result = measured - direction * offset;
        // Example: nominal at the origin, direction (0,0,1), offset 0.5, measured (0.2,0,0.55).
        // The result is (0.2,0,0.05) and along is 0.05. With the default thresholds strict accepts
        // it, as 0.2 <= 0.25 sideways and 0.05 <= 0.1 along; lateralPoint becomes (0.2,0,0).
        const double along = (result - nominal).Dot(direction);
        out.axisPoint = nominal;
        out.offsetPoint = result;
        if (m_projectToNominal)
            result = nominal + direction * along;
        // Projection removes only the sideways part, so the signed distance and the strict
        // decision stay the same, rounding aside. The non-strict metric shrinks, in the example
        // above from about 0.206 to 0.05.
        const Vector fromNominal = result - nominal;
        const double signedDistance = fromNominal.Dot(direction);
        const double metric = strict ? std::abs(signedDistance) : fromNominal.Length();
        if (!(metric < bestMetric) || (strict && !(metric <= pointThreshold)))
            continue;
        bestMetric = metric;
        bestSigned = signedDistance;
        best = element;
        out.resultPoint = result;
        out.lateralPoint = result - direction * along;
        out.positiveSide = signedDistance >= 0.0;
        out.nominalPoint = nominal;
        out.nominalDirection = direction;
    }

    // On this path closestDistance and threshold are already filled, but name is untouched.
    if (!best)
        return false;
    out.name = best->m_name;
    // The signed distance is kept even when the hit below is not closer than an earlier one: it tells the
    // instrument where the latest point lay.
    if (commit)
        best->m_lastSignedDistance = bestSigned;
    // A strict hit must also beat the element's earlier ones: after 0.03, a new 0.05 returns false
    // although the outputs are filled. A closer hit is stored even without commit. The non-strict
    // search neither reads nor changes the stored hit.
    return strict ? best->ClosestHitCheck(bestMetric, commit) : true;
}

bool KVIPAutoMeasProximity::CheckPointForInstruments(const Vector& measured, double offset, QString& name,
                                                     double& closestDistance, double& threshold)
{
    name.clear();
    closestDistance = 0.0;
    threshold = 0.0;
    CheckOutputs out;
    const bool found = CheckPoint(measured, offset, true, m_skipMeasured, true, out);
    // Copied whatever the result: name can be set although found is false, when a nominal matched
    // but had an earlier, closer hit.
    name = out.name;
    closestDistance = out.closestDistance;
    threshold = out.threshold;
    return found;
}

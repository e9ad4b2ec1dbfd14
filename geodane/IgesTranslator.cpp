/*
 * Translates the entity a directory pointer names: its entry and parameter fields become the
 * current state, a handler chosen by entity type reads the fields in order, and the result goes
 * into the holder with the entry's attributes and matrix applied. Curves are reduced to lists of
 * points. A composite curve comes back through BuildEntity into ProcessEntity, so the current
 * entry and parameter position are saved and restored around a nested run. The list of open
 * entities and a visit counter bound that recursion.
 */
#include "geodane/IgesTranslator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Reads the current field as a real and advances; the status of the read.
int ReadAndAdvance(IgesParamIterator& params, double& value)
{
    const int status = params.ReadReal(value);
    if (status == IW_SUCCESS)
        params.Advance();
    return status;
}

} // namespace

int HwNlibIgesProcessor::SendMessage(int kind, const std::string& text)
{
    // A sink's own status goes back to the caller; without a sink, texts past the thousandth are
    // dropped and the call still succeeds.
    if (m_sink)
        return m_sink(kind, text);
    // Kept only up to a bound: a file of many unhandled entities must not grow the list without end.
    if (m_messages.size() < 1000)
        m_messages.push_back(text);
    return IW_SUCCESS;
}

int HwNlibIgesProcessor::ProcessEntity(int dePointer, HwNlibObjectHolder& holder)
{
    const IgesDirectoryEntry* entry = m_file.Entry(dePointer);
    if (!entry)
        return IwErrorTrace::Fail("HwNlibIgesProcessor::ProcessEntity: the pointer refers to no entity");
    if (m_open.size() >= std::size_t(kMaxPointerDepth))
        return IwErrorTrace::Fail("HwNlibIgesProcessor::ProcessEntity: entities nest too deeply");
    // Nothing open means this call starts a new translation, so the count starts over; nested
    // calls keep adding to it.
    if (m_open.empty())
        m_visits = 0;
    if (++m_visits > kMaxEntityVisits)
        return IwErrorTrace::Fail("HwNlibIgesProcessor::ProcessEntity: the translation visits too many entities");
    // Only entities still being built count as a cycle: a composite may name the same finished
    // curve twice.
    if (std::find(m_open.begin(), m_open.end(), dePointer) != m_open.end())
        return IwErrorTrace::Fail("HwNlibIgesProcessor::ProcessEntity: an entity refers to itself");
    std::vector<std::string> fields;
    if (const int status = m_file.Parameters(dePointer, fields); status != IW_SUCCESS)
        return status;

    // A nested translation works on its own entity and parameters; the caller's are put back afterwards.
    const IgesDirectoryEntry* outer = m_current;
    const int outerPointer = m_currentPointer;
    // The iterator carries its position along, so a composite goes on with its next pointer after
    // the nested build.
    IgesParamIterator outerParams = std::move(m_params);
    m_current = entry;
    m_currentPointer = dePointer;
    m_params = IgesParamIterator(std::move(fields));
    m_open.push_back(dePointer);

    int status = IW_ERR_FAILURE;
    switch (entry->entityType) {
    case 108:
        status = Process108(holder);
        break;
    case 100:
    case 102:
    case 106:
    case 110:
        status = ProcessCurve(holder);
        break;
    default:
        SendMessage(MSG_NOT_HANDLED, "Entity type " + std::to_string(entry->entityType) + " is not handled");
        status = IwErrorTrace::Fail("HwNlibIgesProcessor::ProcessEntity: entity type not handled");
        break;
    }

    // Success and failure of a handler both come through here; returning earlier would leave the
    // caller reading the nested entity's fields.
    m_open.pop_back();
    m_params = std::move(outerParams);
    m_currentPointer = outerPointer;
    m_current = outer;
    // A handler may have filled the holder before a bad matrix made it fail; such an object is not
    // handed out.
    if (status != IW_SUCCESS)
        holder.Set(nullptr);
    return status;
}

int HwNlibIgesProcessor::BuildEntity(int dePointer, std::unique_ptr<NCurve>& curve)
{
    curve.reset();
    HwNlibObjectHolder holder;
    const int status = ProcessEntity(dePointer, holder);
    if (status != IW_SUCCESS)
        return status;
    // Checked while the holder still owns the object, so a plane is destroyed with the holder and
    // the static cast below is known to hold.
    if (!dynamic_cast<NCurve*>(holder.Get()))
        return IwErrorTrace::Fail("HwNlibIgesProcessor::BuildEntity: the entity is no curve");
    curve.reset(static_cast<NCurve*>(holder.Release().release()));
    return IW_SUCCESS;
}

int HwNlibIgesProcessor::ProcessCurve(HwNlibObjectHolder& holder)
{
    auto curve = std::make_unique<NCurve>();
    int status = IW_ERR_FAILURE;
    switch (CurrentEntry().entityType) {
    case 100:
        status = ReadArc(*curve);
        break;
    case 102:
        status = ReadComposite(*curve);
        break;
    case 106:
        status = ReadCopiousData(*curve);
        break;
    case 110:
        status = ReadLine(*curve);
        break;
    default:
        break;
    }
    if (status != IW_SUCCESS)
        return status;
    holder.Set(std::move(curve));
    return AttributesAndTransformations(holder);
}

int HwNlibIgesProcessor::ReadLine(NCurve& curve)
{
    IwVector3d a, b;
    if (const int status = m_params.ReadPoint(a); status != IW_SUCCESS)
        return status;
    if (const int status = m_params.ReadPoint(b); status != IW_SUCCESS)
        return status;
    curve.points = {a, b};
    return IW_SUCCESS;
}

int HwNlibIgesProcessor::ReadArc(NCurve& curve)
{
    // ZT, centre, start and end in the plane z = ZT, counter-clockwise; a full circle when start and end meet.
    double v[7];
    for (double& value : v)
        if (const int status = ReadAndAdvance(m_params, value); status != IW_SUCCESS)
            return status;
    const double z = v[0], cx = v[1], cy = v[2];
    // The radius comes from the start point; the end point contributes only its direction.
    const double radius = std::hypot(v[3] - cx, v[4] - cy);
    const double a0 = std::atan2(v[4] - cy, v[3] - cx);
    double a1 = std::atan2(v[6] - cy, v[5] - cx);
    // atan2 gives angles from -pi to pi, so the end is raised by whole turns until it lies past
    // the start. A start at 0 and an end at -pi/2 give a sweep up to 3pi/2; equal angles give a
    // full turn.
    while (a1 <= a0)
        a1 += 2 * std::numbers::pi;
    // Catches a start point on the centre and coordinates so large that the distance overflows.
    if (!std::isfinite(radius) || !(radius > 0))
        return IwErrorTrace::Fail("HwNlibIgesProcessor::ReadArc: the arc has no radius");
    curve.points.clear();
    // The bound is inclusive: 64 segments need 65 points, both ends of the arc among them.
    for (int i = 0; i <= kArcSegments; ++i) {
        const double a = a0 + (a1 - a0) * i / kArcSegments;
        curve.points.emplace_back(cx + radius * std::cos(a), cy + radius * std::sin(a), z);
    }
    return IW_SUCCESS;
}

int HwNlibIgesProcessor::ReadCopiousData(NCurve& curve)
{
    // IP 1: (x, y) pairs at a common z; IP 2: (x, y, z); IP 3: (x, y, z) each followed by a vector, skipped.
    int ip = 0, n = 0;
    if (const int status = m_params.ReadInteger(ip); status != IW_SUCCESS)
        return status;
    m_params.Advance();
    if (const int status = m_params.ReadInteger(n); status != IW_SUCCESS)
        return status;
    m_params.Advance();
    if (ip < 1 || ip > 3 || n < 2)
        return IwErrorTrace::Fail("HwNlibIgesProcessor::ReadCopiousData: unknown layout or too few points");
    double zt = 0;
    if (ip == 1)
        if (const int status = ReadAndAdvance(m_params, zt); status != IW_SUCCESS)
            return status;
    // The count is checked against the fields present, never used to size anything beforehand.
    const std::size_t perPoint = ip == 1 ? 2 : ip == 2 ? 3 : 6;
    // Dividing instead of multiplying keeps a huge count from overflowing. With layout 2 and 8
    // fields left, 8 / 3 is 2, so a count of 3 is refused.
    if (std::size_t(n) > m_params.Remaining() / perPoint)
        return IwErrorTrace::Fail("HwNlibIgesProcessor::ReadCopiousData: fewer points than the count says");
    curve.points.clear();
    for (int i = 0; i < n; ++i) {
        IwVector3d p(0, 0, zt);
        for (std::size_t k = 0; k < perPoint; ++k) {
            double value = 0;
            if (const int status = ReadAndAdvance(m_params, value); status != IW_SUCCESS)
                return status;
            // All six fields of layout 3 must be read to reach the next point, but only the first
            // three are kept.
            if (k < 3)
                p[k] = value;
        }
        curve.points.push_back(p);
    }
    return IW_SUCCESS;
}

int HwNlibIgesProcessor::ReadComposite(NCurve& curve)
{
    int n = 0;
    if (const int status = m_params.ReadInteger(n); status != IW_SUCCESS)
        return status;
    m_params.Advance();
    if (n < 1 || std::size_t(n) > m_params.Remaining())
        return IwErrorTrace::Fail("HwNlibIgesProcessor::ReadComposite: the count does not match the pointers present");
    curve.points.clear();
    for (int i = 0; i < n; ++i) {
        int pointer = 0;
        if (const int status = m_params.ReadPointer(pointer); status != IW_SUCCESS)
            return status;
        m_params.Advance();
        std::unique_ptr<NCurve> part;
        // The part arrives with its own matrix already applied; the composite's matrix follows
        // later, on the joined points.
        if (const int status = BuildEntity(pointer, part); status != IW_SUCCESS)
            return status;
        // The joined size never exceeds the limit, so the subtraction cannot wrap around.
        if (part->points.size() > kMaxCurvePoints - curve.points.size())
            return IwErrorTrace::Fail("HwNlibIgesProcessor::ReadComposite: the curve is too large");
        // Consecutive parts share their joining point.
        auto from = part->points.begin();
        // Looking at the first point needs a non-empty part, which holds because each curve reader
        // produces at least two points. The comparison has no tolerance.
        if (!curve.points.empty() && curve.points.back().DistanceBetween(*from) == 0)
            ++from;
        curve.points.insert(curve.points.end(), from, part->points.end());
    }
    return IW_SUCCESS;
}

int HwNlibIgesProcessor::TransformationOf(int dePointer, NTransform& t)
{
    // Each matrix may itself be moved by another; the chain is followed to a bounded depth.
    t = NTransform();
    // Matrices do not enter the list of open entities; a chain that loops is ended by the depth
    // limit.
    for (int depth = 0; dePointer != 0; ++depth) {
        const IgesDirectoryEntry* entry = m_file.Entry(dePointer);
        if (!entry || entry->entityType != 124 || depth >= kMaxPointerDepth)
            return IwErrorTrace::Fail("HwNlibIgesProcessor: the transformation pointer is not a usable matrix");
        std::vector<std::string> fields;
        if (const int status = m_file.Parameters(dePointer, fields); status != IW_SUCCESS)
            return status;
        IgesParamIterator params(std::move(fields));
        NTransform m;
        for (auto& row : m.m)
            for (double& value : row)
                if (const int status = ReadAndAdvance(params, value); status != IW_SUCCESS)
                    return status;
        // The new matrix goes after those gathered so far: the object's own matrix acts first,
        // then the one it points to.
        t = m.After(t);
        dePointer = entry->transformation;
    }
    return IW_SUCCESS;
}

int HwNlibIgesProcessor::AttributesAndTransformations(HwNlibObjectHolder& holder)
{
    NObject* object = holder.Get();
    if (!object || !m_current)
        return IwErrorTrace::Fail("HwNlibIgesProcessor::AttributesAndTransformations: nothing to work on");
    object->level = m_current->level;
    object->color = m_current->color;
    object->label = m_current->label;
    if (m_current->transformation == 0)
        return IW_SUCCESS;
    NTransform t;
    if (const int status = TransformationOf(m_current->transformation, t); status != IW_SUCCESS)
        return status;
    object->Transform(t);
    return IW_SUCCESS;
}

/*
 * Implements the tree that describes a projector ply: a ply holds command items, which are point
 * lists or text identifiers, and a point list holds points with optional normals. Copying,
 * storing, scaling and writing text start at a container and go down to its children. Children
 * refer back to their parent, so the code that copies or reparents a container also sets
 * parenthood again. Storing runs from base class to derived class, and loading follows the same
 * order.
 */
#include "qorcore/link/messages/ProjectorPly.h"

#include "platform/CArchive.h"
#include "qorcore/foundation/QorFormat.h"

#include <cmath>

IMPLEMENT_SERIAL(ProjectorPlyVector, ProjectorPlyFileComponent, 0)
IMPLEMENT_SERIAL(ProjectorPointAndNormal, ProjectorPlyFileComponent, 0)
IMPLEMENT_SERIAL(ProjectorPoints, ProjectorCommandItem, 0)
IMPLEMENT_SERIAL(ProjectorTextIdentifier, ProjectorCommandItem, 0)
IMPLEMENT_SERIAL(ProjectorPly, ProjectorPlyFileComponent, 0)

namespace {

QString threeNumbers(const Vector& v)
{
    return QorFormat(QStringLiteral("%f %f %f"), v.x, v.y, v.z);
}

} // namespace

// ---- ProjectorPlyVector

ProjectorPlyVector& ProjectorPlyVector::operator=(const ProjectorPlyVector& other)
{
    // No member is copied here; m_point is copied in CopyFrom, so a new field belongs there.
    ProjectorPlyFileComponent::operator=(other);
    return *this;
}

void ProjectorPlyVector::CopyFrom(const ProjectorPlyFileComponent& source)
{
    ProjectorPlyFileComponent::CopyFrom(source);
    // A source of another component class contributes only its base part, and m_point stays
    // unchanged.
    if (const auto* vector = dynamic_cast<const ProjectorPlyVector*>(&source))
        m_point = vector->m_point;
}

void ProjectorPlyVector::Serialize(CArchive& ar)
{
    ProjectorPlyFileComponent::Serialize(ar);
    // The base part, this level and the own data must keep this order, since loading runs through
    // the same lines.
    SerializeLevel(ar);
    m_point.Serialize(ar);
}

void ProjectorPlyVector::Scale(double factor)
{
    m_point.Scale(factor);
}

bool ProjectorPlyVector::GenerateTextRepresentation(QString& text) const
{
    text = threeNumbers(m_point);
    return true;
}

// ---- ProjectorPointAndNormal

ProjectorPointAndNormal& ProjectorPointAndNormal::operator=(const ProjectorPointAndNormal& other)
{
    ProjectorPlyFileComponent::operator=(other);
    return *this;
}

void ProjectorPointAndNormal::CopyFrom(const ProjectorPlyFileComponent& source)
{
    ProjectorPlyFileComponent::CopyFrom(source);
    if (const auto* point = dynamic_cast<const ProjectorPointAndNormal*>(&source)) {
        m_point = point->m_point;
        if (point->m_normal)
            m_normal = *point->m_normal;
    }
}

void ProjectorPointAndNormal::Serialize(CArchive& ar)
{
    ProjectorPlyFileComponent::Serialize(ar);
    SerializeLevel(ar);
    if (ar.IsStoring()) {
        // The normal is optional, so a 32-bit 1 or 0 tells the reader whether one follows. The
        // normal comes before the point here, the reverse of the order in the text form.
        ar << qint32(m_normal ? 1 : 0);
        if (m_normal)
            m_normal->Serialize(ar);
    } else {
        qint32 hasNormal = 0;
        ar >> hasNormal;
        if (hasNormal) {
            Vector normal;
            normal.Serialize(ar);
            m_normal = normal;
        } else {
            // Loading into an object that already had a normal must not leave the old one behind.
            m_normal.reset();
        }
    }
    m_point.Serialize(ar);
}

bool ProjectorPointAndNormal::GenerateTextRepresentation(CStringArray& lines) const
{
    QString line = threeNumbers(m_point);
    if (m_normal)
        line += QStringLiteral("     ") + threeNumbers(*m_normal);
    lines.Add(line);
    return true;
}

void ProjectorPointAndNormal::Scale(double factor)
{
    // The normal is a direction, not a position, so a change of units does not touch it.
    m_point.Scale(factor);
}

bool ProjectorPointAndNormal::GetNormal(Vector& normal) const
{
    // On false the caller's vector is left untouched.
    if (!m_normal)
        return false;
    normal = *m_normal;
    return true;
}

bool ProjectorPointAndNormal::operator==(const ProjectorPointAndNormal& other) const
{
    return m_point == other.m_point && m_normal && other.m_normal && *m_normal == *other.m_normal;
}

// ---- ProjectorPoints

ProjectorPoints::ProjectorPoints(const ProjectorPoints& other) : ProjectorCommandItem(other), m_points(other.m_points)
{
    // The points in the new array must have this object as their parent, not the list they were
    // copied from.
    Adopt(m_points);
}

ProjectorPoints& ProjectorPoints::operator=(const ProjectorPoints& other)
{
    ProjectorPlyFileComponent::operator=(other);
    return *this;
}

void ProjectorPoints::CopyFrom(const ProjectorPlyFileComponent& source)
{
    ProjectorCommandItem::CopyFrom(source);
    if (const auto* points = dynamic_cast<const ProjectorPoints*>(&source))
        CopyChildren(m_points, points->m_points);
}

void ProjectorPoints::Serialize(CArchive& ar)
{
    ProjectorCommandItem::Serialize(ar);
    SerializeLevel(ar);
    SerializeChildren(ar, m_points);
}

bool ProjectorPoints::GenerateTextRepresentation(CStringArray& lines) const
{
    // An empty list adds no line, not even a count of zero, and reports false.
    if (m_points.GetSize() == 0)
        return false;
    // The count announces the lines that follow, as each point adds exactly one: three points give
    // "P 3" and then three lines.
    lines.Add(QorFormat(QStringLiteral("P %d"), m_points.GetSize()));
    return WriteAll(m_points, lines);
}

bool ProjectorPoints::InsertNewItem(ProjectorPlyFileComponent& item, ProjectorPlyFileComponent* after)
{
    // A component of another class is refused before the array is touched, which keeps the list
    // uniform for the static_cast in TransformPoints.
    auto* point = dynamic_cast<ProjectorPointAndNormal*>(&item);
    return point && InsertAfter(m_points, *point, after);
}

void ProjectorPoints::Scale(double factor)
{
    ScaleAll(m_points, factor);
}

void ProjectorPoints::SetParenthood(ProjectorPlyFileComponent& parent)
{
    ProjectorCommandItem::SetParenthood(parent);
    Adopt(m_points);
}

bool ProjectorPoints::RemoveChildFromArrays(ProjectorPlyFileComponent& child)
{
    return RemoveFrom<ProjectorPointAndNormal>(m_points, child);
}

void ProjectorPoints::SetTransform(const Transform& frame)
{
    // Moves the points relative to where they are, so a second call with the same frame moves them
    // again. The text identifier's SetTransform instead places the text at the frame.
    TransformPoints(frame);
}

void ProjectorPoints::TransformPoints(const Transform& frame)
{
    for (CObject* element : m_points) {
        auto* point = static_cast<ProjectorPointAndNormal*>(element);
        point->m_point = frame * point->m_point;
        Vector normal;
        if (point->GetNormal(normal)) {
            // Only the rotation applies to a direction. A pure shift by (10, 0, 0) takes the point
            // (1, 0, 0) to (11, 0, 0) but leaves its normal (0, 0, 1) as it is.
            frame.MultiplyRot(normal, &normal);
            point->SetNormal(normal);
        }
    }
}

// ---- ProjectorTextIdentifier

ProjectorTextIdentifier::ProjectorTextIdentifier()
{
    // The three points are members rather than array elements, so each constructor has to set
    // their parent itself.
    AdoptPoints();
}

ProjectorTextIdentifier::ProjectorTextIdentifier(const ProjectorTextIdentifier& other)
    : ProjectorCommandItem(other), m_point1(other.m_point1), m_point2(other.m_point2), m_point3(other.m_point3)
{
    AdoptPoints();
}

ProjectorTextIdentifier& ProjectorTextIdentifier::operator=(const ProjectorTextIdentifier& other)
{
    ProjectorPlyFileComponent::operator=(other);
    return *this;
}

void ProjectorTextIdentifier::CopyFrom(const ProjectorPlyFileComponent& source)
{
    ProjectorCommandItem::CopyFrom(source);
    if (const auto* text = dynamic_cast<const ProjectorTextIdentifier*>(&source)) {
        m_point1 = text->m_point1;
        m_point2 = text->m_point2;
        m_point3 = text->m_point3;
    }
}

void ProjectorTextIdentifier::AdoptPoints()
{
    for (ProjectorPlyVector* point : { &m_point1, &m_point2, &m_point3 })
        point->SetParenthood(*this);
}

void ProjectorTextIdentifier::Serialize(CArchive& ar)
{
    ProjectorCommandItem::Serialize(ar);
    SerializeLevel(ar);
    m_point1.Serialize(ar);
    m_point2.Serialize(ar);
    m_point3.Serialize(ar);
}

bool ProjectorTextIdentifier::GenerateTextRepresentation(CStringArray& lines) const
{
    // Only the name reaches the text; the three points that place it do not.
    lines.Add(QorFormat(QStringLiteral("%s"), m_name));
    return true;
}

void ProjectorTextIdentifier::Scale(double factor)
{
    // Scaling all three points changes position and height together: by 2, a text of height 5 at x
    // = 10 becomes height 10 at x = 20.
    for (ProjectorPlyVector* point : { &m_point1, &m_point2, &m_point3 })
        point->Scale(factor);
}

void ProjectorTextIdentifier::SetTransform(const Transform& frame)
{
    Transform current;
    // Only the height is kept from the current placement; the position and orientation in current
    // are discarded.
    const double height = GetTextInWorldTransform(current);
    SetTextInWorldTransform(frame, height);
}

void ProjectorTextIdentifier::TransformPoints(const Transform& frame)
{
    for (ProjectorPlyVector* point : { &m_point1, &m_point2, &m_point3 })
        point->m_point = frame * point->m_point;
}

void ProjectorTextIdentifier::GetPoints(Vector& point1, Vector& point2, Vector& point3) const
{
    point1 = m_point1.m_point;
    point2 = m_point2.m_point;
    point3 = m_point3.m_point;
}

void ProjectorTextIdentifier::SetPoints(const Vector& point1, const Vector& point2, const Vector& point3)
{
    m_point1.m_point = point1;
    m_point2.m_point = point2;
    m_point3.m_point = point3;
}

// Derives the text's frame and height from the points: Point2 is the origin, Point1 lies behind it
// and Point3 gives the up side. With Point2 (0, 0, 0), Point1 (-5, 0, 0) and Point3 (-5, 5, 0),
// the axes are the world's and the height is 5.
double ProjectorTextIdentifier::GetTextInWorldTransform(Transform& frame) const
{
    // The frame built on the points has its X axis towards Point1, against the reading direction; half a turn
    // about Y makes X the reading direction and leaves Y up the text.
    Transform onPoints;
    onPoints.SetOrigPtXAxisPtXYPlanePt(m_point2.m_point, m_point1.m_point, m_point3.m_point);
    frame = onPoints * Transform(0.0, 180.0, 0.0);
    Transform inverse;
    frame.Invert(&inverse);
    // In the text's own frame, Y is the distance of Point3 from the reading line; its X does not
    // matter.
    return std::fabs((inverse * m_point3.m_point).y);
}

void ProjectorTextIdentifier::SetTextInWorldTransform(const Transform& frame, const double& height)
{
    const Vector origin = frame.GetTranslation();
    // The inverse of GetTextInWorldTransform: Point1 goes one height behind the origin and Point3
    // one height above Point1. The height must not be 0, or all three points coincide and the
    // orientation is lost.
    const Vector back = frame.GetXAxis() * height;
    m_point2.m_point = origin;
    m_point1.m_point = origin - back;
    m_point3.m_point = origin - back + frame.GetYAxis() * height;
}

// ---- ProjectorPly

ProjectorPly::ProjectorPly(const ProjectorPly& other) : ProjectorPlyFileComponent(other), m_items(other.m_items)
{
    // As in ProjectorPoints, the copied items need this ply as their parent.
    Adopt(m_items);
}

ProjectorPly& ProjectorPly::operator=(const ProjectorPly& other)
{
    ProjectorPlyFileComponent::operator=(other);
    return *this;
}

void ProjectorPly::CopyFrom(const ProjectorPlyFileComponent& source)
{
    ProjectorPlyFileComponent::CopyFrom(source);
    if (const auto* ply = dynamic_cast<const ProjectorPly*>(&source))
        CopyChildren(m_items, ply->m_items);
}

void ProjectorPly::Serialize(CArchive& ar)
{
    ProjectorPlyFileComponent::Serialize(ar);
    SerializeLevel(ar);
    SerializeChildren(ar, m_items);
}

bool ProjectorPly::GenerateTextRepresentation(CStringArray& lines) const
{
    lines.Add(QorFormat(QStringLiteral("START %s"), m_name));
    // The result is held back so that the END line is written even when an item reports false, as
    // an empty point list does.
    const bool complete = WriteAll(m_items, lines);
    lines.Add(QorFormat(QStringLiteral("END %s"), m_name));
    return complete;
}

bool ProjectorPly::InsertNewItem(ProjectorPlyFileComponent& item, ProjectorPlyFileComponent* after)
{
    // Point lists and text identifiers qualify as command items; a bare point or vector is refused
    // with false.
    auto* command = dynamic_cast<ProjectorCommandItem*>(&item);
    return command && InsertAfter(m_items, *command, after);
}

void ProjectorPly::Scale(double factor)
{
    ScaleAll(m_items, factor);
}

void ProjectorPly::SetParenthood(ProjectorPlyFileComponent& parent)
{
    ProjectorPlyFileComponent::SetParenthood(parent);
    // The items' parent is still this ply, whatever parent the ply itself is given.
    Adopt(m_items);
}

bool ProjectorPly::RemoveChildFromArrays(ProjectorPlyFileComponent& child)
{
    return RemoveFrom<ProjectorCommandItem>(m_items, child);
}

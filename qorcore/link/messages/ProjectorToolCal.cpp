/*
 * Keeps a tree of calibration data: a file owns tool calibrations, and each of these owns targets
 * beside a plain list of planar points. Scaling, storing and writing text start at the element
 * called and run down through the child arrays. Insertion depends on the receiver: a file wraps a
 * lone target in a new calibration, a calibration appends it, and a target turns to the
 * calibration that holds it or the anchor. Whenever a child array is copied or loaded, its
 * elements are adopted again so that their parent pointers lead to the new owner.
 */
#include "qorcore/link/messages/ProjectorToolCal.h"

#include "platform/CArchive.h"
#include "qorcore/foundation/QorFormat.h"

#include <memory>

IMPLEMENT_SERIAL(ProjectorToolCalPoint, ProjectorPlyFileComponent, 0)
IMPLEMENT_SERIAL(ProjectorToolCal, ProjectorPlyFileComponent, 0)
IMPLEMENT_SERIAL(ProjectorToolCalFile, ProjectorPlyFileComponent, 0)

// ---- ProjectorToolCalPoint

ProjectorToolCalPoint& ProjectorToolCalPoint::operator=(const ProjectorToolCalPoint& other)
{
    ProjectorPlyFileComponent::operator=(other);
    return *this;
}

void ProjectorToolCalPoint::CopyFrom(const ProjectorPlyFileComponent& source)
{
    ProjectorPlyFileComponent::CopyFrom(source);
    // A source of another class fails this cast and gives only its name; the fields here then keep
    // their values.
    if (const auto* target = dynamic_cast<const ProjectorToolCalPoint*>(&source)) {
        m_writeName = target->m_writeName;
        m_dMark = target->m_dMark;
        m_point = target->m_point;
        m_hasTriple = target->m_hasTriple;
        m_triple1 = target->m_triple1;
        m_triple2 = target->m_triple2;
        m_triple3 = target->m_triple3;
    }
}

void ProjectorToolCalPoint::Serialize(CArchive& ar)
{
    ProjectorPlyFileComponent::Serialize(ar);
    SerializeLevel(ar);
    // The stored order of the three integers is third, first, second; the text writes them in their own order.
    if (ar.IsStoring())
        ar << m_writeName << m_dMark << m_hasTriple << m_triple3 << m_triple1 << m_triple2;
    else
        ar >> m_writeName >> m_dMark >> m_hasTriple >> m_triple3 >> m_triple1 >> m_triple2;
    // The point handles both directions itself, so it stands outside the branch and comes last in
    // the stream either way.
    m_point.Serialize(ar);
}

bool ProjectorToolCalPoint::GenerateTextRepresentation(CStringArray& lines) const
{
    // The parts are joined in a fixed order: name A1 with both flags set and the triple 4, 5, 6
    // gives "T A1 D ", the three coordinates, then "4 5 6". Without a triple the line ends in the
    // space after z.
    QString line;
    if (m_writeName)
        line += QorFormat(QStringLiteral("T %s "), m_name);
    if (m_dMark)
        line += QStringLiteral("D ");
    line += QorFormat(QStringLiteral("%f %f %f "), m_point.x, m_point.y, m_point.z);
    if (m_hasTriple)
        line += QorFormat(QStringLiteral("%d %d %d"), m_triple1, m_triple2, m_triple3);
    lines.Add(line);
    return true;
}

bool ProjectorToolCalPoint::InsertNewItem(ProjectorPlyFileComponent& item, ProjectorPlyFileComponent* after)
{
    auto* target = dynamic_cast<ProjectorToolCalPoint*>(&item);
    if (!target)
        return false;
    if (!after) {
        // A target without a parent gives a null toolCal here, so the result is false and the
        // caller still owns item.
        auto* toolCal = dynamic_cast<ProjectorToolCal*>(GetParent());
        return toolCal && toolCal->InsertNewItem(*target, nullptr);
    }
    auto* anchor = dynamic_cast<ProjectorToolCalPoint*>(after);
    auto* toolCal = anchor ? dynamic_cast<ProjectorToolCal*>(anchor->GetParent()) : nullptr;
    // The calibration asked is the anchor's, which need not be the one holding this target.
    // InsertAfter is called directly because ProjectorToolCal::InsertNewItem ignores its after
    // argument and would append.
    return toolCal && toolCal->InsertAfter(toolCal->m_targets, *target, anchor);
}

void ProjectorToolCalPoint::Scale(double factor)
{
    m_point.Scale(factor);
}

// ---- ProjectorToolCal

ProjectorToolCal::ProjectorToolCal(const ProjectorToolCal& other)
    : ProjectorPlyFileComponent(other), m_planarPoints(other.m_planarPoints), m_targets(other.m_targets)
{
    // Copying does not carry parents over, so the new targets are bound to this calibration here;
    // without that, inserting through one of them would fail.
    Adopt(m_targets);
}

ProjectorToolCal& ProjectorToolCal::operator=(const ProjectorToolCal& other)
{
    ProjectorPlyFileComponent::operator=(other);
    return *this;
}

void ProjectorToolCal::CopyFrom(const ProjectorPlyFileComponent& source)
{
    ProjectorPlyFileComponent::CopyFrom(source);
    if (const auto* toolCal = dynamic_cast<const ProjectorToolCal*>(&source)) {
        m_planarPoints = toolCal->m_planarPoints;
        CopyChildren(m_targets, toolCal->m_targets);
    }
}

void ProjectorToolCal::Serialize(CArchive& ar)
{
    ProjectorPlyFileComponent::Serialize(ar);
    SerializeLevel(ar);
    // The planar points have no parent to restore, so they skip the adoption that
    // SerializeChildren does for the targets after loading.
    m_planarPoints.SerializeObArray(ar);
    SerializeChildren(ar, m_targets);
}

bool ProjectorToolCal::GenerateTextRepresentation(CStringArray& lines) const
{
    if (m_planarPoints.GetSize() > 0) {
        QString line;
        // All planar points share one line: (1, 2) and (3, 4) give two pairs in a row, each
        // followed by three spaces.
        for (const CObject* element : m_planarPoints) {
            const auto* planar = static_cast<const Vector2D*>(element);
            line += QorFormat(QStringLiteral("%f %f   "), planar->x, planar->y);
        }
        lines.Add(line);
    }
    // The count is written even when it is zero, so a calibration without targets still gives a
    // line.
    lines.Add(QorFormat(QStringLiteral("%d"), m_targets.GetSize()));
    return WriteAll(m_targets, lines);
}

bool ProjectorToolCal::InsertNewItem(ProjectorPlyFileComponent& item, ProjectorPlyFileComponent*)
{
    auto* target = dynamic_cast<ProjectorToolCalPoint*>(&item);
    return target && InsertAfter(m_targets, *target, nullptr);
}

void ProjectorToolCal::Scale(double factor)
{
    ScaleAll(m_targets, factor);
}

void ProjectorToolCal::SetParenthood(ProjectorPlyFileComponent& parent)
{
    ProjectorPlyFileComponent::SetParenthood(parent);
    Adopt(m_targets);
}

bool ProjectorToolCal::RemoveChildFromArrays(ProjectorPlyFileComponent& child)
{
    return RemoveFrom<ProjectorToolCalPoint>(m_targets, child);
}

// ---- ProjectorToolCalFile

ProjectorToolCalFile::ProjectorToolCalFile(const ProjectorToolCalFile& other)
    : ProjectorPlyFileComponent(other), m_toolCals(other.m_toolCals)
{
    Adopt(m_toolCals);
}

ProjectorToolCalFile& ProjectorToolCalFile::operator=(const ProjectorToolCalFile& other)
{
    ProjectorPlyFileComponent::operator=(other);
    return *this;
}

void ProjectorToolCalFile::CopyFrom(const ProjectorPlyFileComponent& source)
{
    ProjectorPlyFileComponent::CopyFrom(source);
    if (const auto* file = dynamic_cast<const ProjectorToolCalFile*>(&source))
        CopyChildren(m_toolCals, file->m_toolCals);
}

void ProjectorToolCalFile::Serialize(CArchive& ar)
{
    ProjectorPlyFileComponent::Serialize(ar);
    SerializeLevel(ar);
    SerializeChildren(ar, m_toolCals);
}

bool ProjectorToolCalFile::GenerateTextRepresentation(CStringArray& lines) const
{
    // Lines added before a failure stay in the array. A file without calibrations writes nothing
    // and still returns true.
    for (const CObject* toolCal : m_toolCals)
        if (!static_cast<const ProjectorToolCal*>(toolCal)->GenerateTextRepresentation(lines))
            return false;
    return true;
}

bool ProjectorToolCalFile::InsertNewItem(ProjectorPlyFileComponent& item, ProjectorPlyFileComponent*)
{
    if (auto* toolCal = dynamic_cast<ProjectorToolCal*>(&item))
        return InsertAfter(m_toolCals, *toolCal, nullptr);
    auto* target = dynamic_cast<ProjectorToolCalPoint*>(&item);
    if (!target)
        return false;
    auto holder = std::make_unique<ProjectorToolCal>();
    holder->InsertNewItem(*target, nullptr);
    // The array takes ownership as release gives it up. With a null after InsertAfter cannot
    // refuse, so neither result in this branch is checked.
    InsertAfter(m_toolCals, *holder.release(), nullptr);
    return true;
}

void ProjectorToolCalFile::Scale(double factor)
{
    ScaleAll(m_toolCals, factor);
}

void ProjectorToolCalFile::SetParenthood(ProjectorPlyFileComponent& parent)
{
    ProjectorPlyFileComponent::SetParenthood(parent);
    Adopt(m_toolCals);
}

bool ProjectorToolCalFile::RemoveChildFromArrays(ProjectorPlyFileComponent& child)
{
    // Only direct children match: a target fails the cast and gives false, and has to be removed
    // through its own calibration.
    return RemoveFrom<ProjectorToolCal>(m_toolCals, child);
}

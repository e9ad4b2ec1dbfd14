/*
 * Supplies the defaults that elements of the tree fall back on: the name is copied and stored
 * here, while an operation that a class does not override returns false or leaves the element as
 * it is. Assignment runs through the virtual CopyFrom, so the object on the left decides which
 * fields it takes, whatever the static type of the reference. A stored element is a chain of
 * levels, each with its own version byte.
 */
#include "qorcore/link/messages/ProjectorPlyFileComponent.h"

#include "platform/CArchive.h"

IMPLEMENT_SERIAL(ProjectorPlyFileComponent, CObject, 0)
IMPLEMENT_SERIAL(ProjectorCommandItem, ProjectorPlyFileComponent, 0)

ProjectorPlyFileComponent::ProjectorPlyFileComponent(const ProjectorPlyFileComponent& other)
    : CObject(), m_name(other.m_name)
{}

ProjectorPlyFileComponent& ProjectorPlyFileComponent::operator=(const ProjectorPlyFileComponent& other)
{
    if (&other != this)
        CopyFrom(other);
    return *this;
}

void ProjectorPlyFileComponent::CopyFrom(const ProjectorPlyFileComponent& source)
{
    // m_parent is left alone, so an element that is assigned to keeps its place in its own tree.
    m_name = source.m_name;
}

void ProjectorPlyFileComponent::SerializeLevel(CArchive& ar)
{
    quint8 version = 0;
    if (ar.IsStoring())
        ar << version;
    else
        ar >> version;
}

void ProjectorPlyFileComponent::Serialize(CArchive& ar)
{
    SerializeLevel(ar);
    if (ar.IsStoring())
        ar << m_name;
    else
        ar >> m_name;
}

bool ProjectorPlyFileComponent::GenerateTextRepresentation(CStringArray&) const
{
    return false;
}

bool ProjectorPlyFileComponent::InsertNewItem(ProjectorPlyFileComponent&, ProjectorPlyFileComponent*)
{
    return false;
}

void ProjectorPlyFileComponent::Scale(double) {}

void ProjectorPlyFileComponent::SetParenthood(ProjectorPlyFileComponent& parent)
{
    m_parent = &parent;
}

bool ProjectorPlyFileComponent::RemoveChildFromArrays(ProjectorPlyFileComponent&)
{
    return false;
}

ProjectorCommandItem& ProjectorCommandItem::operator=(const ProjectorCommandItem& other)
{
    // The base operator already reaches the most derived CopyFrom, so nothing more is copied here.
    ProjectorPlyFileComponent::operator=(other);
    return *this;
}

void ProjectorCommandItem::Serialize(CArchive& ar)
{
    ProjectorPlyFileComponent::Serialize(ar);
    SerializeLevel(ar);
}

bool ProjectorCommandItem::InsertNewItem(ProjectorPlyFileComponent& item, ProjectorPlyFileComponent* after)
{
    return HasParent() && GetParent()->InsertNewItem(item, after);
}

QString ProjectorCommandItem::GetCommandName() const
{
    return QStringLiteral("Undefined.");
}

void ProjectorCommandItem::SetTransform(const Transform&) {}

void ProjectorCommandItem::TransformPoints(const Transform&) {}

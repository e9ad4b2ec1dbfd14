#pragma once
// The laser projector's data model: a ply of projection commands (point lists and text labels) and a set of tool
// calibrations made of calibration targets. Every element is a component of a tree: it knows its parent (not
// owned), a container owns its children, and each element can be stored, inserted into and removed from its
// parent, scaled, moved and written as lines of the projector's text files.
//
// Copies copy the name and the class's own fields deeply (children are recreated from their own classes); the
// parent is not copied, and the copied children belong to the copy. Assignment through a reference to a base
// class copies everything the two objects' classes have in common, so an owning array clones its elements
// whole.
//
// InsertNewItem(item, after) returns true when the receiver took item over (it then owns and deletes it); on
// false the caller still owns it. An after that is not where the receiver looks refuses the item rather than
// placing it somewhere the caller did not ask for.
#include "platform/Arrays.h"
#include "qorcore/math/Transform.h"

#include <QString>

class ProjectorPlyFileComponent : public CObject
{
    DECLARE_SERIAL(ProjectorPlyFileComponent)
public:
    ProjectorPlyFileComponent() = default;
    ProjectorPlyFileComponent(const ProjectorPlyFileComponent& other);
    ProjectorPlyFileComponent& operator=(const ProjectorPlyFileComponent& other);
    ~ProjectorPlyFileComponent() override = default;

    // Version byte 0 and the name.
    void Serialize(CArchive& ar) override;

    // Appends the element's lines of text; false when it has nothing valid to write.
    virtual bool GenerateTextRepresentation(CStringArray& lines) const;
    virtual bool InsertNewItem(ProjectorPlyFileComponent& item, ProjectorPlyFileComponent* after);
    virtual void Scale(double factor);
    // Makes parent this element's parent and this element the parent of its children.
    virtual void SetParenthood(ProjectorPlyFileComponent& parent);
    // Takes child out of this element's children without deleting it; true when it was one of them. The child
    // then has no parent.
    virtual bool RemoveChildFromArrays(ProjectorPlyFileComponent& child);

    bool HasParent() const { return m_parent != nullptr; }
    ProjectorPlyFileComponent* GetParent() const { return m_parent; }

    QString m_name;

protected:
    // Copies the fields of this class and its bases that source has too.
    virtual void CopyFrom(const ProjectorPlyFileComponent& source);
    // Reads or writes the version byte of one level of derivation; the value read is not used.
    static void SerializeLevel(CArchive& ar);

    // The operations every container does on its owning array of children.
    template <class Array>
    void Adopt(Array& children)
    {
        for (CObject* child : children)
            static_cast<ProjectorPlyFileComponent*>(child)->SetParenthood(*this);
    }
    template <class Array>
    void CopyChildren(Array& children, const Array& source)
    {
        children = source;
        Adopt(children);
    }
    template <class Array>
    void SerializeChildren(CArchive& ar, Array& children)
    {
        children.SerializeObArray(ar);
        if (ar.IsLoading())
            Adopt(children);
    }
    template <class Array>
    static void ScaleAll(Array& children, double factor)
    {
        for (CObject* child : children)
            static_cast<ProjectorPlyFileComponent*>(child)->Scale(factor);
    }
    // Appends the lines of every child; false when any child had nothing valid to write (the rest still write).
    template <class Array>
    static bool WriteAll(const Array& children, CStringArray& lines)
    {
        bool complete = true;
        for (const CObject* child : children)
            if (!static_cast<const ProjectorPlyFileComponent*>(child)->GenerateTextRepresentation(lines))
                complete = false;
        return complete;
    }

    // Removes child from an owning array of T by identity and clears its parent.
    template <class T, class Array>
    static bool RemoveFrom(Array& array, ProjectorPlyFileComponent& child)
    {
        T* element = dynamic_cast<T*>(&child);
        if (!element || !array.FindReferenceAndRemove(*element))
            return false;
        element->m_parent = nullptr;
        return true;
    }
    // Places item into array just after after (appends when after is null); false when after is not in it.
    template <class T, class Array>
    bool InsertAfter(Array& array, T& item, ProjectorPlyFileComponent* after)
    {
        if (!after) {
            array.Add(item);
        } else {
            T* anchor = dynamic_cast<T*>(after);
            typename Array::size_type index = 0;
            if (!anchor || !array.FindReference(*anchor, index))
                return false;
            array.InsertAt(index + 1, item);
        }
        item.SetParenthood(*this);
        return true;
    }

private:
    ProjectorPlyFileComponent* m_parent = nullptr;
};

// A projection command of a ply: a list of points or a text label.
class ProjectorCommandItem : public ProjectorPlyFileComponent
{
    DECLARE_SERIAL(ProjectorCommandItem)
public:
    ProjectorCommandItem() = default;
    ProjectorCommandItem(const ProjectorCommandItem& other) = default;
    ProjectorCommandItem& operator=(const ProjectorCommandItem& other);

    // The component part, then version byte 0.
    void Serialize(CArchive& ar) override;
    // Hands the item to this command's parent (false without one).
    bool InsertNewItem(ProjectorPlyFileComponent& item, ProjectorPlyFileComponent* after) override;

    virtual QString GetCommandName() const;
    virtual void SetTransform(const Transform& frame);
    virtual void TransformPoints(const Transform& frame);
};

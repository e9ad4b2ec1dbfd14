#pragma once
// The ply side of the projector data: a ply holds projection commands, each a list of points (with optional
// normals) or a text label given by three points; the ply writes itself as the text of a ply file.
#include "qorcore/foundation/QorObArray.h"
#include "qorcore/link/messages/ProjectorPlyFileComponent.h"
#include "qorcore/math/Vector.h"

#include <optional>

class ProjectorPlyVector : public ProjectorPlyFileComponent
{
    DECLARE_SERIAL(ProjectorPlyVector)
public:
    ProjectorPlyVector() = default;
    ProjectorPlyVector(const ProjectorPlyVector& other) = default;
    ProjectorPlyVector& operator=(const ProjectorPlyVector& other);

    // The component part, version byte 0, the point.
    void Serialize(CArchive& ar) override;
    void Scale(double factor) override;
    using ProjectorPlyFileComponent::GenerateTextRepresentation;
    // The point as "x y z".
    bool GenerateTextRepresentation(QString& text) const;

    Vector m_point;

protected:
    void CopyFrom(const ProjectorPlyFileComponent& source) override;
};

class ProjectorPointAndNormal : public ProjectorPlyFileComponent
{
    DECLARE_SERIAL(ProjectorPointAndNormal)
public:
    ProjectorPointAndNormal() = default;
    ProjectorPointAndNormal(const ProjectorPointAndNormal& other) = default;
    // Copies the point, and the normal when other has one; without one in other, this point keeps its own.
    ProjectorPointAndNormal& operator=(const ProjectorPointAndNormal& other);

    // The component part, version byte 0, int32 1 or 0 for the normal, the normal when present, the point.
    void Serialize(CArchive& ar) override;
    // "x y z", followed on the same line by "     nx ny nz" when there is a normal.
    bool GenerateTextRepresentation(CStringArray& lines) const override;
    // Scales the point; a normal is a direction and stays.
    void Scale(double factor) override;

    void SetNormal(const Vector& normal) { m_normal = normal; }
    bool GetNormal(Vector& normal) const;
    bool HasNormal() const { return m_normal.has_value(); }
    void RemoveNormal() { m_normal.reset(); }

    // Exact: both points equal and both with equal normals. A point without a normal equals nothing.
    bool operator==(const ProjectorPointAndNormal& other) const;

    Vector m_point;

protected:
    void CopyFrom(const ProjectorPlyFileComponent& source) override;

private:
    std::optional<Vector> m_normal;
};

class ProjectorPoints : public ProjectorCommandItem
{
    DECLARE_SERIAL(ProjectorPoints)
public:
    ProjectorPoints() = default;
    ProjectorPoints(const ProjectorPoints& other);
    ProjectorPoints& operator=(const ProjectorPoints& other);

    // The command item part, version byte 0, the points as an object array.
    void Serialize(CArchive& ar) override;
    // "P n" and a line per point; nothing and false without points.
    bool GenerateTextRepresentation(CStringArray& lines) const override;
    // Takes only points: appends, or places the point just after after.
    bool InsertNewItem(ProjectorPlyFileComponent& item, ProjectorPlyFileComponent* after) override;
    void Scale(double factor) override;
    void SetParenthood(ProjectorPlyFileComponent& parent) override;
    bool RemoveChildFromArrays(ProjectorPlyFileComponent& child) override;
    // Both move every point by frame and turn every normal by its rotation.
    void SetTransform(const Transform& frame) override;
    void TransformPoints(const Transform& frame) override;

    QorObArray<ProjectorPointAndNormal> m_points;

protected:
    void CopyFrom(const ProjectorPlyFileComponent& source) override;
};

// A text label: Point2 is the text's origin, Point1 lies the text height against the reading direction from it,
// and Point3 the text height above Point1. The name is the label's text.
class ProjectorTextIdentifier : public ProjectorCommandItem
{
    DECLARE_SERIAL(ProjectorTextIdentifier)
public:
    ProjectorTextIdentifier();
    ProjectorTextIdentifier(const ProjectorTextIdentifier& other);
    ProjectorTextIdentifier& operator=(const ProjectorTextIdentifier& other);

    // The command item part, version byte 0, then the three points in their full stored forms.
    void Serialize(CArchive& ar) override;
    // One line: the label's text (the points are not written).
    bool GenerateTextRepresentation(CStringArray& lines) const override;
    void Scale(double factor) override;
    // The label moves to frame and keeps its height.
    void SetTransform(const Transform& frame) override;
    void TransformPoints(const Transform& frame) override;

    void GetPoints(Vector& point1, Vector& point2, Vector& point3) const;
    void SetPoints(const Vector& point1, const Vector& point2, const Vector& point3);
    // The label's frame (origin Point2, X along the reading direction, Y up the text) and its height.
    double GetTextInWorldTransform(Transform& frame) const;
    void SetTextInWorldTransform(const Transform& frame, const double& height);

    ProjectorPlyVector m_point1;
    ProjectorPlyVector m_point2;
    ProjectorPlyVector m_point3;

protected:
    void CopyFrom(const ProjectorPlyFileComponent& source) override;

private:
    void AdoptPoints();
};

class ProjectorPly : public ProjectorPlyFileComponent
{
    DECLARE_SERIAL(ProjectorPly)
public:
    ProjectorPly() = default;
    ProjectorPly(const ProjectorPly& other);
    ProjectorPly& operator=(const ProjectorPly& other);

    // The component part, version byte 0, the command items as an object array.
    void Serialize(CArchive& ar) override;
    // "START name", every item's lines, "END name"; false when any item had nothing valid to write.
    bool GenerateTextRepresentation(CStringArray& lines) const override;
    // Takes only command items: appends, or places the item just after after.
    bool InsertNewItem(ProjectorPlyFileComponent& item, ProjectorPlyFileComponent* after) override;
    void Scale(double factor) override;
    void SetParenthood(ProjectorPlyFileComponent& parent) override;
    bool RemoveChildFromArrays(ProjectorPlyFileComponent& child) override;

    QorObArray<ProjectorCommandItem> m_items;

protected:
    void CopyFrom(const ProjectorPlyFileComponent& source) override;
};

#pragma once
// The tool-calibration side of the projector data: a tool-calibration file holds tool calibrations, each a set
// of planar points and of calibration targets, and writes itself as the text of a tool-calibration file.
#include "qorcore/foundation/QorObArray.h"
#include "qorcore/link/messages/ProjectorPlyFileComponent.h"
#include "qorcore/math/Vector.h"
#include "qorcore/math/Vector2D.h"

class ProjectorToolCalPoint : public ProjectorPlyFileComponent
{
    DECLARE_SERIAL(ProjectorToolCalPoint)
public:
    ProjectorToolCalPoint() = default;
    ProjectorToolCalPoint(const ProjectorToolCalPoint& other) = default;
    ProjectorToolCalPoint& operator=(const ProjectorToolCalPoint& other);

    // The component part, version byte 0, the flags, the three integers (third, first, second) and the point.
    void Serialize(CArchive& ar) override;
    // One line: "T name " when the name is written, "D " for a D mark, "x y z ", then "t1 t2 t3" with a triple.
    bool GenerateTextRepresentation(CStringArray& lines) const override;
    // Takes only targets. With after a target of a tool calibration, item goes just after it there; with no
    // after, this target's tool calibration appends it.
    bool InsertNewItem(ProjectorPlyFileComponent& item, ProjectorPlyFileComponent* after) override;
    void Scale(double factor) override;

    qint32 m_writeName = 0;
    qint32 m_dMark = 0;
    Vector m_point;
    qint32 m_hasTriple = 0;
    qint32 m_triple1 = 0;
    qint32 m_triple2 = 0;
    qint32 m_triple3 = 0;

protected:
    void CopyFrom(const ProjectorPlyFileComponent& source) override;
};

class ProjectorToolCal : public ProjectorPlyFileComponent
{
    DECLARE_SERIAL(ProjectorToolCal)
public:
    ProjectorToolCal() = default;
    ProjectorToolCal(const ProjectorToolCal& other);
    ProjectorToolCal& operator=(const ProjectorToolCal& other);

    // The component part, version byte 0, the planar points and the targets as object arrays.
    void Serialize(CArchive& ar) override;
    // A line of "x y   " per planar point (when there are any), the number of targets, a line per target.
    bool GenerateTextRepresentation(CStringArray& lines) const override;
    // Takes only targets, always at the end.
    bool InsertNewItem(ProjectorPlyFileComponent& item, ProjectorPlyFileComponent* after) override;
    // Scales the targets; the planar points stay.
    void Scale(double factor) override;
    void SetParenthood(ProjectorPlyFileComponent& parent) override;
    bool RemoveChildFromArrays(ProjectorPlyFileComponent& child) override;

    QorObArray<Vector2D> m_planarPoints;
    QorObArray<ProjectorToolCalPoint> m_targets;

protected:
    void CopyFrom(const ProjectorPlyFileComponent& source) override;

private:
    friend class ProjectorToolCalPoint;
};

class ProjectorToolCalFile : public ProjectorPlyFileComponent
{
    DECLARE_SERIAL(ProjectorToolCalFile)
public:
    ProjectorToolCalFile() = default;
    ProjectorToolCalFile(const ProjectorToolCalFile& other);
    ProjectorToolCalFile& operator=(const ProjectorToolCalFile& other);

    // The component part, version byte 0, the tool calibrations as an object array.
    void Serialize(CArchive& ar) override;
    // The lines of each tool calibration; stops with false at the first that fails.
    bool GenerateTextRepresentation(CStringArray& lines) const override;
    // A tool calibration is appended; a target is appended in a new tool calibration of its own.
    bool InsertNewItem(ProjectorPlyFileComponent& item, ProjectorPlyFileComponent* after) override;
    void Scale(double factor) override;
    void SetParenthood(ProjectorPlyFileComponent& parent) override;
    bool RemoveChildFromArrays(ProjectorPlyFileComponent& child) override;

    QorObArray<ProjectorToolCal> m_toolCals;

protected:
    void CopyFrom(const ProjectorPlyFileComponent& source) override;
};

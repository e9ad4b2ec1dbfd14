#pragma once
// A list of named points with lookup by name and a plain text file form, one named point a line: either
// "name x y z" separated by blanks or a comma-separated row. Coordinates are written with six decimals.
#include "qorcore/math/VectorArray.h"
#include "qorcore/math/VectorNamed.h"

#include <QString>

class TextFileContainer;
class Transform;

class VectorNamedArray : public VectorArray
{
    DECLARE_SERIAL(VectorNamedArray)
public:
    VectorNamedArray() = default;
    VectorNamedArray(const VectorNamedArray& other);
    ~VectorNamedArray() override = default;

    // Stored as the point list; plain points read from a stream become unnamed points.
    void Serialize(CArchive& ar) override;

    // Plain points of the other list become unnamed points, so every element of this list stays a named point.
    VectorArray& operator=(const VectorArray& other) override;
    // Clears, then appends copies of the other's named points.
    virtual VectorNamedArray& operator=(const VectorNamedArray& other);

    qint64 Add(const VectorNamed& p);
    qint64 Add(const QString& name, const Vector& p);
    // Appends copies; returns the new count.
    qint64 Append(const VectorNamedArray& other);
    // An index outside the list raises the invalid-argument exception.
    VectorNamed& operator[](qint64 i) const;

    // Index of the first point whose name matches (spaces and case ignored), or -1.
    qint64 FindIndex(const QString& name) const;
    // That point, or null when no point has the name.
    VectorNamed* Find(const QString& name) const;
    // Every point p becomes t * p; names are kept.
    void TransformPoints(const Transform& t);

    // Appends every good line of the container (read from its start); lines that do not parse are skipped.
    int ReadFromTextFileContainer(TextFileContainer& container, bool csv);
    // 0 when the file cannot be loaded.
    int ReadFromFile(const QString& path, bool csv);
    int WriteToTextFileContainer(TextFileContainer& container, bool csv) const;
    // 0 for an empty list (no file is written); otherwise the result of the save.
    int WriteToFile(const QString& path, bool csv) const;

private:
    void PromotePlainPoints();
};

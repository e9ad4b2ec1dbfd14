// The transform's text files: one row of translation and rotation, or the four matrix rows, each value written
// with all its digits so that reading the file back gives the same doubles.
#include "qorcore/math/Transform.h"

#include "platform/Arrays.h"
#include "qorcore/foundation/StringHelper.h"
#include "qorcore/foundation/TextFileContainer.h"
#include "qorcore/math/MathText.h"

#include <initializer_list>

namespace {

QString PreciseRow(std::initializer_list<double> values)
{
    CStringArray items;
    for (double v : values)
        items.Add(MathText::Format("%.16e", v));
    QString row;
    StringHelper::SetCSVItemsIntoRow(items, row);
    return row;
}

// The first count items of a comma-separated line, each read as one number.
bool ReadNumbers(const QString& line, int count, double* out)
{
    CStringArray items;
    StringHelper::GetCSVItems(line, items);
    if (items.GetSize() < count)
        return false;
    for (int i = 0; i < count; ++i)
        if (!MathText::ReadDouble(items.GetAt(i), out[i]))
            return false;
    return true;
}

} // namespace

bool Transform::SaveToCSVFile(const QString& path) const
{
    const Vector t = GetTranslation();
    const Vector r = GetRotation();
    TextFileContainer file;
    file.AddLine(PreciseRow({ t.x, t.y, t.z, r.x, r.y, r.z }));
    return file.SaveToFile(path);
}

bool Transform::LoadFromCSVFile(const QString& path)
{
    TextFileContainer file;
    if (!file.LoadFromFile(path))
        return false;
    file.SeekToBegin();
    QString line;
    double v[6];
    if (!file.GetNextLine(line) || !ReadNumbers(line, 6, v))
        return false;
    SetTranslationRotation(Vector(v[0], v[1], v[2]), Vector(v[3], v[4], v[5]));
    return true;
}

bool Transform::SaveMatrixToCSVFile(const QString& path) const
{
    TextFileContainer file;
    for (const auto& row : m)
        file.AddLine(PreciseRow({ row[0], row[1], row[2], row[3] }));
    return file.SaveToFile(path);
}

bool Transform::LoadMatrixFromCSVFile(const QString& path)
{
    TextFileContainer file;
    if (!file.LoadFromFile(path))
        return false;
    file.SeekToBegin();
    double matrix[4][4];
    for (auto& row : matrix) {
        QString line;
        if (!file.GetNextLine(line) || !ReadNumbers(line, 4, row))
            return false;
    }
    // Through the assignment, so only rows 0 to 2 are taken.
    *this = Transform(matrix);
    return true;
}

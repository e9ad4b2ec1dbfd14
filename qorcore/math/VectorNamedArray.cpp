/*
 * Keeps named points in storage inherited from a list of plain Vector pointers. Points come in
 * through Add, copying, an archive or parsed text lines. Loading and assignment from a VectorArray
 * can bring in plain points, so both end with a pass that replaces them. Indexed access and text
 * output rely on that, because they cast each element back to its named type.
 */
#include "qorcore/math/VectorNamedArray.h"

#include "qorcore/foundation/StringHelper.h"
#include "qorcore/foundation/TextFileContainer.h"
#include "qorcore/math/MathText.h"
#include "qorcore/math/Transform.h"
#include "platform/CArchive.h"

#include <memory>

IMPLEMENT_SERIAL(VectorNamedArray, VectorArray, 0)

namespace {

// Lines holding any of these characters are remarks in the blank-separated form.
bool IsRemark(const QString& line)
{
    for (QChar c : line)
        if (c == u'/' || c == u'*' || c == u'\'' || c == u'&')
            return true;
    return false;
}

bool ParseLine(const QString& line, bool csv, QString& name, Vector& p)
{
    if (line.trimmed().isEmpty())
        return false;
    if (!csv) {
        // The remark test covers the blank-separated form only: a point named P/1 is kept in a
        // comma-separated row but its line is skipped here.
        if (IsRemark(line))
            return false;
        return MathText::ReadNameAndThreeNumbers(line, name, p.x, p.y, p.z);
    }
    CStringArray items;
    StringHelper::GetCSVItems(line, items);
    // A row needs a name and three coordinates; items after the fourth are ignored.
    if (items.GetSize() < 4)
        return false;
    // The numbers are collected here first, so name and p stay untouched unless all three parse.
    double v[3];
    for (int i = 0; i < 3; ++i)
        if (!MathText::ReadDouble(items.GetAt(i + 1), v[i]))
            return false;
    name = items.GetAt(0);
    p = Vector(v[0], v[1], v[2]);
    return true;
}

} // namespace

VectorNamedArray::VectorNamedArray(const VectorNamedArray& other) : VectorArray()
{
    AppendCopies(other);
}

VectorNamedArray& VectorNamedArray::operator=(const VectorNamedArray& other)
{
    // Without this test, assigning a list to itself would delete the points before they could be
    // copied.
    if (&other != this) {
        Clear();
        AppendCopies(other);
    }
    return *this;
}

void VectorNamedArray::Serialize(CArchive& ar)
{
    VectorArray::Serialize(ar);
    if (ar.IsLoading())
        PromotePlainPoints();
}

VectorArray& VectorNamedArray::operator=(const VectorArray& other)
{
    if (&other != this) {
        VectorArray::operator=(other);
        PromotePlainPoints();
    }
    return *this;
}

void VectorNamedArray::PromotePlainPoints()
{
    for (quint64 i = 0; i < m_points.GetSize(); ++i) {
        Vector* p = m_points.GetAt(i);
        if (p && !dynamic_cast<VectorNamed*>(p)) {
            // The old point stays alive here until its coordinates are copied, and is deleted when
            // the block ends; release passes the new point to the list.
            const std::unique_ptr<Vector> plain(p);
            m_points.SetAt(i, *std::make_unique<VectorNamed>(QString(), *plain).release());
        }
    }
}

qint64 VectorNamedArray::Add(const VectorNamed& p)
{
    return AddOwned(std::make_unique<VectorNamed>(p));
}

qint64 VectorNamedArray::Add(const QString& name, const Vector& p)
{
    return AddOwned(std::make_unique<VectorNamed>(name, p));
}

qint64 VectorNamedArray::Append(const VectorNamedArray& other)
{
    AppendCopies(other);
    return GetSize();
}

VectorNamed& VectorNamedArray::operator[](qint64 i) const
{
    // Every element was added as a named point or read as one.
    auto* named = dynamic_cast<VectorNamed*>(&Get(i));
    // Get has already refused a bad index; this refuses an element that is not a named point.
    if (!named)
        AfxThrowInvalidArgException();
    return *named;
}

qint64 VectorNamedArray::FindIndex(const QString& name) const
{
    for (qint64 i = 0; i < GetSize(); ++i) {
        const auto* named = dynamic_cast<const VectorNamed*>(&Get(i));
        if (named && StringHelper::NameCompare(named->Name, name))
            return i;
    }
    return -1;
}

VectorNamed* VectorNamedArray::Find(const QString& name) const
{
    const qint64 i = FindIndex(name);
    // The pointer refers to the list's own element, so it must not be used after that element is
    // removed or the list cleared.
    return i < 0 ? nullptr : &(*this)[i];
}

void VectorNamedArray::TransformPoints(const Transform& t)
{
    for (qint64 i = 0; i < GetSize(); ++i) {
        Vector& p = Get(i);
        // The assignment goes through a Vector reference and reaches the override that copies
        // coordinates only.
        p = t * p;
    }
}

int VectorNamedArray::ReadFromTextFileContainer(TextFileContainer& container, bool csv)
{
    container.SeekToBegin();
    QString line;
    while (container.GetNextLine(line)) {
        QString name;
        Vector p;
        if (ParseLine(line, csv, name, p))
            Add(name, p);
    }
    // The result is 1 even when no line parsed, so a caller that needs points must check the size.
    return 1;
}

int VectorNamedArray::ReadFromFile(const QString& path, bool csv)
{
    TextFileContainer container;
    if (!container.LoadFromFile(path))
        return 0;
    return ReadFromTextFileContainer(container, csv);
}

int VectorNamedArray::WriteToTextFileContainer(TextFileContainer& container, bool csv) const
{
    for (qint64 i = 0; i < GetSize(); ++i) {
        const VectorNamed& p = (*this)[i];
        if (csv) {
            CStringArray items;
            items.Add(p.Name);
            items.Add(MathText::Format("%f", p.x));
            items.Add(MathText::Format("%f", p.y));
            items.Add(MathText::Format("%f", p.z));
            QString row;
            StringHelper::SetCSVItemsIntoRow(items, row);
            container.AddLine(row);
        } else {
            // A point P1 at (1, 2.5, 0) gives "P1 1.000000 2.500000 0.000000".
            container.AddLine(MathText::Format("%s %f %f %f", p.Name, p.x, p.y, p.z));
        }
    }
    return 1;
}

int VectorNamedArray::WriteToFile(const QString& path, bool csv) const
{
    if (GetSize() == 0)
        return 0;
    TextFileContainer container;
    WriteToTextFileContainer(container, csv);
    return container.SaveToFile(path) ? 1 : 0;
}

/*
 * Copies, compares, streams and randomly fills a chart's named value series. WiggleData holds the
 * items and leaves copying and streaming of the elements to its array base, while each item
 * streams its own name and values. Every object writes a version byte ahead of its data, so
 * reading must follow the same order.
 */
#include "qorcore/link/messages/WiggleData.h"

#include "qorcore/foundation/StringHelper.h"
#include "qorcore/math/RandomDataGenerator.h"

IMPLEMENT_SERIAL(WiggleDataItem, CObject, 0)
IMPLEMENT_SERIAL(WiggleData, CObject, 0)

WiggleDataItem::WiggleDataItem(const WiggleDataItem& other) : CObject(), m_name(other.m_name), m_values(other.m_values)
{}

WiggleDataItem& WiggleDataItem::operator=(const WiggleDataItem& other)
{
    m_name = other.m_name;
    m_values = other.m_values;
    return *this;
}

void WiggleDataItem::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kVersion << m_name;
    } else {
        BYTE version = 0;
        ar >> version >> m_name;
    }
    // The vector handles both directions itself, so it stands after the branch, behind the name in
    // the stream.
    m_values.Serialize(ar);
}

bool WiggleDataItem::operator==(const WiggleDataItem& other) const
{
    // Sizes are compared first, so the loop can index both vectors by the same i.
    if (!StringHelper::NameCompare(m_name, other.m_name) || m_values.GetSize() != other.m_values.GetSize())
        return false;
    for (int i = 0; i < m_values.GetSize(); ++i)
        if (!(m_values[i] == other.m_values[i]))
            return false;
    return true;
}

WiggleData::WiggleData(const WiggleData& other) : CObject(), QorObArray<WiggleDataItem>(other) {}

WiggleData& WiggleData::operator=(const WiggleData& other)
{
    QorObArray<WiggleDataItem>::operator=(other);
    return *this;
}

void WiggleData::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kVersion;
    } else {
        BYTE version = 0;
        ar >> version;
    }
    SerializeObArray(ar);
}

bool WiggleData::operator==(const WiggleData& other) const
{
    if (GetSize() != other.GetSize())
        return false;
    // Order counts: the same series in a different order compare unequal.
    for (size_type i = 0; i < GetSize(); ++i)
        if (!(Get(i) == other.Get(i)))
            return false;
    return true;
}

void WiggleData::FillRandom(int count, int size)
{
    // Old series go first, so a count of 0 leaves the object empty.
    DeleteAll();
    RandomDataGenerator generator;
    for (int n = 1; n <= count; ++n) {
        auto item = std::make_unique<WiggleDataItem>();
        item->m_name = QStringLiteral("Rand %1").arg(n);
        // Sized before the loop below writes by index.
        item->m_values.Create(size, 1);
        for (int i = 0; i < size; ++i)
            item->m_values[i] = 3.0 * generator.GaussianRandom();
        Add(std::move(item));
    }
}

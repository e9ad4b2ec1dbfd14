/*
 * Works on arrays that hold bare pointers or 32-bit values, changing them in place. Removing an
 * element never deletes the object behind it; DeleteAll is the one function here that does. Deep
 * copies go through a memory file, written by one archive and read back by a second. Identifier
 * strings rely on sorting first, so arrays with the same values in another order give the same
 * text.
 */
#include "qorcore/foundation/ObArrayHelper.h"

#include "platform/CMemFile.h"

#include <set>

bool ObArrayHelper::VerifyIndex(const CObArray& array, qint64 index)
{
    // For an empty array the upper bound is -1, so no index passes.
    return index >= 0 && index <= array.GetSize() - 1;
}

// Each object may stand in the array only once, because a repeated pointer would be deleted twice;
// null elements do no harm.
void ObArrayHelper::DeleteAll(CObArray& array)
{
    for (qint64 i = 0; i < array.GetSize(); ++i)
        delete array.GetAt(i);
    array.RemoveAll();
}

int ObArrayHelper::RemoveNullItems(CObArray& array)
{
    int removed = 0;
    // Going from the end means a removal shifts only elements that were already checked.
    for (qint64 i = array.GetSize() - 1; i >= 0; --i)
        if (!array.GetAt(i)) {
            array.RemoveAt(i);
            ++removed;
        }
    return removed;
}

namespace {

// Removes, without deleting, every element equal to one at a lower index; returns how many were removed.
template <class Array, class Value>
int removeRepeats(Array& array)
{
    int removed = 0;
    std::set<Value> seen;
    for (qint64 i = 0; i < array.GetSize();) {
        // After a removal the next element has moved to index i, so i stays. 5, 7, 5, 5 becomes 5,
        // 7 and the result is 2.
        if (!seen.insert(array.GetAt(i)).second) {
            array.RemoveAt(i);
            ++removed;
        } else {
            ++i;
        }
    }
    return removed;
}

} // namespace

// Compares the pointers, not the contents: two equal but separate objects both stay.
int ObArrayHelper::RemoveDuplicates(CObArray& array)
{
    return removeRepeats<CObArray, const CObject*>(array);
}

void ObArrayHelper::SwapItems(CObArray& array, qint64 a, qint64 b)
{
    if (!VerifyIndex(array, a) || !VerifyIndex(array, b))
        AfxThrowInvalidArgException();
    CObject* t = array.GetAt(a);
    array.SetAt(a, array.GetAt(b));
    array.SetAt(b, t);
}

void ObArrayHelper::Copy(CObArray& source, CObArray* target)
{
    if (!target)
        AfxThrowInvalidArgException();
    CMemFile memory(1024);
    {
        // The storing archive is closed and destroyed before the memory is rewound, so loading
        // starts on finished content.
        CArchive store(memory.device(), CArchive::store);
        source.Serialize(store);
        store.Close();
    }
    memory.SeekToBegin();
    CArchive loadArchive(memory.device(), CArchive::load);
    target->Serialize(loadArchive);
    loadArchive.Close();
}

CObject* ObArrayHelper::Copy(CObject& object)
{
    // The object travels as the single element of an array, so the array copy above recreates it.
    // The source array only borrows the caller's object.
    CObArray source;
    source.Add(&object);
    CObArray target;
    Copy(source, &target);
    if (target.GetSize() < 1 || !target.GetAt(0))
        AfxThrowInvalidArgException();
    return target.GetAt(0);
}

int ObArrayHelper::RemoveDuplicates(CDWordArray& array)
{
    return removeRepeats<CDWordArray, DWORD>(array);
}

int ObArrayHelper::RemoveItem(DWORD value, CDWordArray& array)
{
    int removed = 0;
    for (qint64 i = array.GetSize() - 1; i >= 0; --i)
        if (array.GetAt(i) == value) {
            array.RemoveAt(i);
            ++removed;
        }
    return removed;
}

int ObArrayHelper::IsInArray(const DWORD& value, const CDWordArray& array)
{
    for (qint64 i = 0; i < array.GetSize(); ++i)
        if (array.GetAt(i) == value)
            return 1;
    return 0;
}

// After each outer pass, position j holds the smallest remaining value. The comparison is unsigned
// and the work grows with the square of the size.
void ObArrayHelper::Sort(CDWordArray& array)
{
    const qint64 n = array.GetSize();
    for (qint64 j = 0; j < n; ++j)
        for (qint64 k = j + 1; k < n; ++k)
            if (array.GetAt(k) < array.GetAt(j)) {
                const DWORD t = array.GetAt(j);
                array.SetAt(j, array.GetAt(k));
                array.SetAt(k, t);
            }
}

// Order counts: 1, 2 and 2, 1 differ unless both arrays are sorted first.
bool ObArrayHelper::Compare(CDWordArray& a, CDWordArray& b)
{
    return a.values() == b.values();
}

bool ObArrayHelper::FormIdentifier(CDWordArray& array, QString& text)
{
    Sort(array);
    for (qint64 i = 0; i < array.GetSize(); ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        // Sorting is unsigned but printing is signed, so 3, 0xFFFFFFFF, 1 gives "1,3,-1".
        text += QString::number(qint32(array.GetAt(i)));
    }
    return !text.isEmpty();
}

#pragma once
// Static helpers for plain object-pointer arrays and 32-bit value arrays: deleting, deep copies through an
// archive, duplicate removal, sorting and identifier strings.
#include "platform/Arrays.h"

#include <QString>

class ObArrayHelper
{
public:
    ObArrayHelper() = default;
    virtual ~ObArrayHelper() = default;

    static bool VerifyIndex(const CObArray& array, qint64 index);
    static void DeleteAll(CObArray& array);
    static int RemoveNullItems(CObArray& array);
    static int RemoveDuplicates(CObArray& array);
    static void SwapItems(CObArray& array, qint64 a, qint64 b);
    // Deep copy through an archive: target receives new objects of the same classes and contents; an object
    // standing twice in source stands twice in target as one shared new object. target's previous elements are
    // replaced without being deleted.
    static void Copy(CObArray& source, CObArray* target);
    // Deep copy of one serialisable object; the caller owns the result.
    static CObject* Copy(CObject& object);

    static int RemoveDuplicates(CDWordArray& array);
    static int RemoveItem(DWORD value, CDWordArray& array);
    static int IsInArray(const DWORD& value, const CDWordArray& array);
    static void Sort(CDWordArray& array);
    static bool Compare(CDWordArray& a, CDWordArray& b);
    // Sorts the array, then appends its values as signed decimal numbers separated by "," to text.
    static bool FormIdentifier(CDWordArray& array, QString& text);
};

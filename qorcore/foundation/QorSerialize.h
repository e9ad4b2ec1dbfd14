#pragma once
// Whole objects to and from files: the file holds exactly the bytes of the object's Serialize, with no header.
#include "platform/CArchive.h"

#include <QString>

class QorSerialize
{
public:
    virtual ~QorSerialize() = default;

    // 0 when the file cannot be opened, 1 when the object was read, 2 when reading failed with an exception.
    static int ReadUsingSerialize(const QString& path, CObject* object);
    // 0 when the file cannot be created, 1 when written, 2 when writing failed with an exception. The file is
    // replaced only once the whole object was written, so a failed write leaves the previous file as it was.
    static int WriteUsingSerialize(const QString& path, CObject& object);
    // Always 1; unique receives path itself when nothing exists there, else the first free name made by
    // counting up the number at the end of the file's stem (run09.bin -> run10.bin, name -> name1).
    static int MakeUniquePath(const QString& path, QString& unique);
    static void SerializeboolAsBYTE(CArchive& ar, bool& value);
};

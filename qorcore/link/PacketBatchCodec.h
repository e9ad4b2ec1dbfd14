#pragma once
// Encoding and decoding of one batch: the class library's object-array stream (a count, then each element as an
// object reference with class tags), byte for byte.
//
// Decoding is the network's way in, so it is strict: an owning read refuses back references (no object can be
// owned twice), only classes on the caller's list are accepted, and a stream that ends early is told apart from a
// malformed one so that a reader can wait for more bytes.
#include "qorcore/link/PacketBatch.h"

#include <QByteArray>
#include <QString>
#include <vector>

struct CRuntimeClass;

class PacketBatchCodec
{
public:
    enum class Result { Complete, NeedMore, Malformed };

    // The batch as bytes. Throws the archive exception when an object cannot be written (a class that is not
    // serialisable); an object given twice is written once and then referred to by its index.
    static QByteArray Encode(const std::vector<const CObject*>& objects);

    // Decodes one batch from the start of data. Complete: batch holds the objects (null elements are left out)
    // and consumed the length of the stream. NeedMore: the bytes end inside the stream. Malformed: error says why.
    // With a non-empty list of accepted classes, an element of any other class (or derived from none of them)
    // makes the batch malformed.
    static Result Decode(const QByteArray& data, const std::vector<const CRuntimeClass*>& accepted,
                         PacketBatch& batch, qint64& consumed, QString& error);

    // A deep copy made by writing the objects and reading them back.
    static PacketBatch Copy(const std::vector<const CObject*>& objects);
};

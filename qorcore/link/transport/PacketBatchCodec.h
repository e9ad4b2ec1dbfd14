#pragma once
// Encoding and decoding of one batch: the class library's object-array stream (a count, then each element as an
// object reference with class tags), byte for byte.
//
// Decoding is the network's way in, so it is strict: only classes on the caller's list are accepted, and a stream
// that ends early is told apart from a malformed one so that a reader can wait for more bytes. An element that
// refers back to an object read earlier (the form Encode gives an object listed twice) receives a copy of that
// object of its own, so every element is still owned once; null elements are left out.
#include "qorcore/link/transport/PacketBatch.h"

#include <QByteArray>
#include <QString>
#include <vector>

struct CRuntimeClass;

class PacketBatchCodec
{
public:
    enum class Result { Complete, NeedMore, Malformed };

    // How many bytes of stored form the copies for repeated elements of one received batch may take unless the
    // caller says otherwise: a few bytes of back reference must not make the receiver build gigabytes.
    static constexpr qint64 kDefaultMaxCopyBytes = qint64(64) << 20;

    // The batch as bytes. Throws the archive exception when an object cannot be written (a class that is not
    // serialisable); an object given twice is written once and then referred to by its index.
    static QByteArray Encode(const std::vector<const CObject*>& objects);

    // Decodes one batch from the start of data. Complete: batch holds the objects and consumed the length of the
    // stream. NeedMore: the bytes end inside the stream. Malformed: error says why. With a non-empty list of
    // accepted classes, an element of any other class (or derived from none of them) makes the batch malformed;
    // so do repeated elements whose copies would take more than maxCopyBytes.
    static Result Decode(const QByteArray& data, const std::vector<const CRuntimeClass*>& accepted, PacketBatch& batch,
                         qint64& consumed, QString& error, qint64 maxCopyBytes = kDefaultMaxCopyBytes);

    // A deep copy made by writing the objects and reading them back; an object given twice comes back as two.
    static PacketBatch Copy(const std::vector<const CObject*>& objects);
};

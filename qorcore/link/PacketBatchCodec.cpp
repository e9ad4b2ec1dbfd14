/*
 * Turns lists of objects into bytes and back: an object count, then the objects in order. Decode
 * works on received data that may be incomplete or malformed, and reports which through its
 * result. Copy runs objects through the same encoding to get independent duplicates.
 */
#include "qorcore/link/PacketBatchCodec.h"

#include "platform/CArchive.h"

#include <QBuffer>
#include <algorithm>

QByteArray PacketBatchCodec::Encode(const std::vector<const CObject*>& objects)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    ar.WriteCount(quint64(objects.size()));
    for (const CObject* object : objects)
        ar.WriteObject(object);
    ar.Close();
    return bytes;
}

namespace {
bool isAccepted(const CObject& object, const std::vector<const CRuntimeClass*>& accepted)
{
    // An empty list means no restriction, not that nothing is accepted.
    if (accepted.empty())
        return true;
    for (const CRuntimeClass* cls : accepted)
        if (object.IsKindOf(cls))
            return true;
    return false;
}

QString causeText(const CException& e)
{
    QString text;
    if (!e.GetErrorMessage(text) || text.isEmpty())
        text = QString::fromLatin1(e.ClassName());
    return text;
}
} // namespace

PacketBatchCodec::Result PacketBatchCodec::Decode(const QByteArray& data,
                                                  const std::vector<const CRuntimeClass*>& accepted,
                                                  PacketBatch& batch, qint64& consumed, QString& error)
{
    // The outputs are reset first and filled only at the end, so any result but Complete leaves an
    // empty batch and 0 bytes consumed.
    batch.clear();
    consumed = 0;
    QByteArray view = data; // shared, not copied
    QBuffer buffer(&view);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    PacketBatch objects;
    try {
        // Every element takes at least its two-byte tag.
        const quint64 count = ar.ReadCount(2);
        // The count is the peer's word: reserve only a little ahead of what actually arrives.
        objects.reserve(size_t(qMin<quint64>(count, 256)));
        for (quint64 i = 0; i < count; ++i) {
            std::unique_ptr<CObject> object = ar.ReadOwnedObject(nullptr);
            // Null entries count towards the total but are dropped, so the batch can be shorter
            // than the count.
            if (!object)
                continue;
            if (!isAccepted(*object, accepted)) {
                error = QStringLiteral("unexpected class %1").arg(QString::fromLatin1(
                    object->GetRuntimeClass()->m_lpszClassName));
                return Result::Malformed;
            }
            objects.push_back(std::move(object));
        }
    } catch (const CArchiveException& e) {
        // Running out of data is no error here: if the count says 3 and two objects have arrived,
        // both are discarded and the caller decodes again from the start with more bytes.
        if (e.cause() == CArchiveException::endOfFile)
            return Result::NeedMore;
        error = causeText(e);
        return Result::Malformed;
    } catch (const CException& e) {
        error = causeText(e);
        return Result::Malformed;
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("out of memory");
        return Result::Malformed;
    }
    // The position just after this batch lets the caller keep any bytes that follow it.
    consumed = buffer.pos();
    batch = std::move(objects);
    return Result::Complete;
}

PacketBatch PacketBatchCodec::Copy(const std::vector<const CObject*>& objects)
{
    const QByteArray bytes = Encode(objects);
    PacketBatch copy;
    // What we wrote ourselves reads back; a repeated object becomes a second, separate copy.
    QByteArray view = bytes;
    QBuffer buffer(&view);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    const quint64 count = ar.ReadCount(2);
    std::vector<CObject*> seen;
    for (quint64 i = 0; i < count; ++i) {
        CObject* object = ar.ReadObject(nullptr);
        if (!object)
            continue;
        // For the input {a, a} the second read returns the pointer already held by the first slot.
        // Storing it again would give one object two owners and delete it twice. The nested call
        // gets a single object, so it cannot meet a repeat in its own list.
        if (std::find(seen.begin(), seen.end(), object) != seen.end()) {
            // A back reference: give the second slot an independent copy.
            PacketBatch single = Copy({ object });
            if (!single.empty())
                copy.push_back(std::move(single.front()));
            continue;
        }
        seen.push_back(object);
        // The batch takes ownership of the raw pointer here.
        copy.emplace_back(object);
    }
    return copy;
}

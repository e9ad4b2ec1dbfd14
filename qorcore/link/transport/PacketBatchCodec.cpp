#include "qorcore/link/transport/PacketBatchCodec.h"

#include "platform/CArchive.h"

#include <QBuffer>
#include <limits>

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
bool isAccepted(const CRuntimeClass& cls, const std::vector<const CRuntimeClass*>& accepted)
{
    if (accepted.empty())
        return true;
    for (const CRuntimeClass* base : accepted)
        if (cls.IsDerivedFrom(base))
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

// Repeated elements whose copies would outgrow what the caller allows.
struct CopyLimitReached
{};

// An element of a class the caller does not take.
struct UnexpectedClass
{
    const char* name;
};

std::unique_ptr<CObject> copyOf(const CObject& object, qint64& copyBudget);

// Reads the count and the elements that follow it. A back reference at this level names an object that already
// has an owner (an earlier element, or an object inside one), so the slot receives a copy instead of a second
// owner. Each element is checked as soon as it is read, so a stranger ends the read before the rest arrives.
PacketBatch readElements(CArchive& ar, const std::vector<const CRuntimeClass*>& accepted, qint64& copyBudget)
{
    // Every element takes at least its two-byte tag.
    const quint64 count = ar.ReadCount(2);
    PacketBatch objects;
    // The count is the peer's word: reserve only a little ahead of what actually arrives.
    objects.reserve(size_t(qMin<quint64>(count, 256)));
    for (quint64 i = 0; i < count; ++i) {
        const DWORD mark = ar.LoadMark();
        // A stranger is refused by its class tag, before it is built: a container of a class the caller does
        // not take would leave the objects inside it to no owner.
        CObject* read = ar.ReadObject(nullptr, [&accepted](const CRuntimeClass& cls) {
            if (!isAccepted(cls, accepted))
                throw UnexpectedClass{ cls.m_lpszClassName };
        });
        if (!read)
            continue;
        std::unique_ptr<CObject> object;
        if (ar.CreatedSince(read, mark, ar.Depth()))
            object.reset(read);
        else
            object = copyOf(*read, copyBudget);
        if (!isAccepted(*object->GetRuntimeClass(), accepted))
            throw UnexpectedClass{ object->GetRuntimeClass()->m_lpszClassName };
        objects.push_back(std::move(object));
    }
    return objects;
}

std::unique_ptr<CObject> copyOf(const CObject& object, qint64& copyBudget)
{
    QByteArray bytes;
    PacketBatch single;
    try {
        bytes = PacketBatchCodec::Encode({ &object });
        if (bytes.size() > copyBudget)
            throw CopyLimitReached();
        copyBudget -= bytes.size();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        CArchive ar(&buffer, CArchive::load);
        single = readElements(ar, {}, copyBudget);
    } catch (const CArchiveException&) {
        // What we wrote ourselves must read back; an end of data here is no reason to wait for more bytes.
        AfxThrowArchiveException(CArchiveException::genericException);
    }
    if (single.size() != 1)
        AfxThrowArchiveException(CArchiveException::genericException);
    return std::move(single.front());
}
} // namespace

PacketBatchCodec::Result PacketBatchCodec::Decode(const QByteArray& data,
                                                  const std::vector<const CRuntimeClass*>& accepted, PacketBatch& batch,
                                                  qint64& consumed, QString& error, qint64 maxCopyBytes)
{
    batch.clear();
    consumed = 0;
    QByteArray view = data; // shared, not copied
    QBuffer buffer(&view);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    PacketBatch objects;
    qint64 copyBudget = maxCopyBytes;
    try {
        objects = readElements(ar, accepted, copyBudget);
    } catch (const CArchiveException& e) {
        if (e.cause() == CArchiveException::endOfFile)
            return Result::NeedMore;
        error = causeText(e);
        return Result::Malformed;
    } catch (const CException& e) {
        error = causeText(e);
        return Result::Malformed;
    } catch (const UnexpectedClass& e) {
        error = QStringLiteral("unexpected class %1").arg(QString::fromLatin1(e.name));
        return Result::Malformed;
    } catch (const CopyLimitReached&) {
        error = QStringLiteral("repeated objects would take more than %1 bytes").arg(maxCopyBytes);
        return Result::Malformed;
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("out of memory");
        return Result::Malformed;
    }
    consumed = buffer.pos();
    batch = std::move(objects);
    return Result::Complete;
}

PacketBatch PacketBatchCodec::Copy(const std::vector<const CObject*>& objects)
{
    QByteArray bytes = Encode(objects);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    qint64 unlimited = std::numeric_limits<qint64>::max();
    return readElements(ar, {}, unlimited);
}

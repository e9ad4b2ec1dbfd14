#pragma once
// Requests for objects of the host's document and the host's answers. Most are request-and-answer pairs of one
// class: the asking process sends the class with its request fields filled and waits for an object of the same
// class, which the host returns with the answer fields filled. What the host's numbers and texts mean is the
// host's affair; this side only carries them.
#include "qorcore/link/messages/MessageShapes.h"
#include "qorcore/math/Vector.h"

#include <QString>

// Locks a container of the host's document for the caller, or releases the lock.
class KVIPRequestContainerLock : public CObject
{
    DECLARE_SERIAL(KVIPRequestContainerLock)
public:
    static constexpr BYTE kVersion = 1;

    KVIPRequestContainerLock() = default;
    void Serialize(CArchive& ar) override;

    qint32 m_unlock = 0;     // 0 asks for the lock, 1 releases it
    QString m_text;          // the caller's text
    qint32 m_result = 0;     // in the answer: not 0 when the lock was granted
    QString m_containerName; // [since 1] in a granted answer, the text that replaces the caller's
};

// Asks which instrument the host has this interface as; the answer sets the flag and both values.
class KVIPRequestInstrument : public CObject
{
    DECLARE_SERIAL(KVIPRequestInstrument)
public:
    static constexpr BYTE kVersion = 0;

    KVIPRequestInstrument() = default;
    void Serialize(CArchive& ar) override;

    qint32 m_success = 0;
    quint64 m_instrumentId = 0;
    qint16 m_instrumentIndex = 0;
};

class KVIPRequestObject : public CObject
{
    DECLARE_SERIAL(KVIPRequestObject)
public:
    static constexpr BYTE kVersion = 0;

    KVIPRequestObject() = default;
    void Serialize(CArchive& ar) override;

    qint32 m_value1 = 1;
    QString m_text;
    qint32 m_value2 = 0;
};

class KVIPRequestMultipleObjects : public Int32Message
{
    DECLARE_SERIAL(KVIPRequestMultipleObjects)
public:
    KVIPRequestMultipleObjects() : Int32Message(1) {}
};

class KVIPRequestPoint : public CObject
{
    DECLARE_SERIAL(KVIPRequestPoint)
public:
    static constexpr BYTE kVersion = 1;

    KVIPRequestPoint() = default;
    void Serialize(CArchive& ar) override;

    qint32 m_value1 = 1;
    QString m_text1;
    QString m_text2;
    qint32 m_value2 = 0;
    QString m_text3; // [since 1]
    Vector m_point;
};

// The host's collection names; sent empty as the request.
class KVIPCollectionList : public TextListMessage
{
    DECLARE_SERIAL(KVIPCollectionList)
};

// The host's container names; sent empty as the request.
class KVIPContainerList : public TextListMessage
{
    DECLARE_SERIAL(KVIPContainerList)
};

class KVIPFitQueryBlock : public TextListMessage
{
    DECLARE_SERIAL(KVIPFitQueryBlock)
};

class KVIPInspectObject : public Int32Message
{
    DECLARE_SERIAL(KVIPInspectObject)
};

class KVIPInspectionNavigation : public Int32Message
{
    DECLARE_SERIAL(KVIPInspectionNavigation)
};

class KVIPVectorContainerEntry : public CObject
{
    DECLARE_SERIAL(KVIPVectorContainerEntry)
public:
    static constexpr BYTE kVersion = 0;

    KVIPVectorContainerEntry() = default;
    void Serialize(CArchive& ar) override;

    QString m_text1;
    QString m_text2;
    Vector m_vector1;
    Vector m_vector2;
};

class KVIPScaleBar : public CObject
{
    DECLARE_SERIAL(KVIPScaleBar)
public:
    static constexpr BYTE kVersion = 1;

    KVIPScaleBar() = default;
    void Serialize(CArchive& ar) override;

    QString m_texts[6];
    // Carried bit for bit: the host decides what the eight bytes hold.
    qint64 m_value1 = 0;
    qint64 m_value2 = 0;
    qint32 m_value3 = 0; // [since 1]
    qint32 m_value4 = 0; // [since 1]
};

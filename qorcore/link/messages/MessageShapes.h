#pragma once
// Stored forms that many small messages share: a version byte 0 alone, or followed by one int32 or by one list of
// texts. Each message remains a class of its own, registered under its own name with the class library's object as
// its base, since receivers tell the messages apart by class; only the stored form and its code are shared.
#include "platform/Arrays.h"

class VersionOnlyMessage : public CObject
{
public:
    static constexpr BYTE kVersion = 0;

    void Serialize(CArchive& ar) override;

protected:
    VersionOnlyMessage() = default;
};

class Int32Message : public CObject
{
public:
    static constexpr BYTE kVersion = 0;

    void Serialize(CArchive& ar) override;

    qint32 m_value = 0;

protected:
    Int32Message() = default;
    explicit Int32Message(qint32 value) : m_value(value) {}
};

class TextListMessage : public CObject
{
public:
    static constexpr BYTE kVersion = 0;

    void Serialize(CArchive& ar) override;

    CStringArray m_texts;

protected:
    TextListMessage() = default;
};

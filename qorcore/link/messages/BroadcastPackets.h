#pragma once
// The packets of broadcast discovery. Each datagram carries one of them as a one-element object array: a client
// asks with a CIDRequest, every matching device answers with a CIDResponse. CBTPacketHdr travels only between
// the processes of one computer that share a listening port, naming where the packet behind it came from.
#include "platform/CArchive.h"

#include <QString>

class CBTPacket : public CObject
{
    DECLARE_SERIAL(CBTPacket)
public:
    void Serialize(CArchive& ar) override;
};

class CBTPacketHdr : public CBTPacket
{
    DECLARE_SERIAL(CBTPacketHdr)
public:
    CBTPacketHdr() = default;
    CBTPacketHdr(const QString& address, qint32 port) : m_address(address), m_port(port) {}
    void Serialize(CArchive& ar) override;

    QString m_address;
    qint32 m_port = 0;
};

class CIDRequest : public CBTPacket
{
    DECLARE_SERIAL(CIDRequest)
public:
    CIDRequest() = default;
    CIDRequest(qint16 type, qint16 version) : m_type(type), m_version(version) {}
    void Serialize(CArchive& ar) override;

    // 0 asks for any type or version.
    qint16 m_type = 0;
    qint16 m_version = 0;
};

class CIDResponse : public CBTPacket
{
    DECLARE_SERIAL(CIDResponse)
public:
    CIDResponse() = default;
    CIDResponse(const CIDResponse& other) = default;
    CIDResponse& operator=(const CIDResponse& other) = default;
    void Serialize(CArchive& ar) override;

    qint16 m_type = 0;
    qint16 m_version = 0;
    QString m_name;
    qint32 m_port = 0;
    QString m_computer;
    quint8 m_unavailable = 0;
    QString m_extra;
};

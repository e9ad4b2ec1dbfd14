#pragma once
// The portal messages exchanged between the host and portal clients or instrument interfaces: a client announcing
// itself, machine commands, instruments added, file operations, measurement plans run or ended, a container of
// other packets, blob moves and view control. The meaning of the numbered values is the host's.
#include "platform/CArchive.h"
#include "qorcore/foundation/QorObArray.h"
#include "qorcore/math/Transform.h"

#include <QString>

class KVPPEstablishClient : public CObject
{
    DECLARE_SERIAL(KVPPEstablishClient)
public:
    static constexpr BYTE kVersion = 0;
    void Serialize(CArchive& ar) override;

    QString m_clientName;
};

class KVPPMachineCommand : public CObject
{
    DECLARE_SERIAL(KVPPMachineCommand)
public:
    static constexpr BYTE kVersion = 0;
    void Serialize(CArchive& ar) override;

    int m_driveToFrame = 1;
    int m_reportFrame = 1;
    int m_namedPosition = 0;
    QString m_positionName;
    Transform m_frame;
};

class KVPPAddInstrument : public CObject
{
    DECLARE_SERIAL(KVPPAddInstrument)
public:
    static constexpr BYTE kVersion = 1;
    void Serialize(CArchive& ar) override;

    short m_short1 = 0;
    short m_short2 = 0;
    int m_long1 = 0;
    int m_long2 = 0;
    int m_long3 = 0;
    int m_long4 = 0;
    int m_long5 = 0; // since version 1
    Transform m_frame;
};

class KVPPFileOperations : public CObject
{
    DECLARE_SERIAL(KVPPFileOperations)
public:
    static constexpr BYTE kVersion = 0;
    void Serialize(CArchive& ar) override;

    int m_operation = 1;
    QString m_text;
};

// Asks for the end of a running measurement plan.
class KVPPForceMPTermination : public CObject
{
    DECLARE_SERIAL(KVPPForceMPTermination)
public:
    static constexpr BYTE kVersion = 0;
    void Serialize(CArchive& ar) override;
};

// A container of other packets, which it owns.
class KVPPInstPacket : public CObject
{
    DECLARE_SERIAL(KVPPInstPacket)
public:
    static constexpr BYTE kVersion = 1;

    KVPPInstPacket() = default;
    KVPPInstPacket(const KVPPInstPacket&) = delete;
    KVPPInstPacket& operator=(const KVPPInstPacket&) = delete;
    void Serialize(CArchive& ar) override;

    void ClearInstPackets() { m_packets.DeleteAll(); }

    int m_value1 = 0;
    int m_value2 = 0; // since version 1
    QorObArray<CObject> m_packets;
};

class KVPPMoveBlob : public CObject
{
    DECLARE_SERIAL(KVPPMoveBlob)
public:
    static constexpr BYTE kVersion = 0;
    void Serialize(CArchive& ar) override;

    QString m_name;
    int m_value = 1;
    Transform m_frame;
};

// Runs a measurement plan.
class KVPPRunMP : public CObject
{
    DECLARE_SERIAL(KVPPRunMP)
public:
    static constexpr BYTE kVersion = 1;
    void Serialize(CArchive& ar) override;

    QString m_name;
    int m_value1 = 0;
    int m_value2 = 0;    // since version 1
    QString m_arguments; // since version 1
};

class KVPPViewControl : public CObject
{
    DECLARE_SERIAL(KVPPViewControl)
public:
    static constexpr BYTE kVersion = 1;
    void Serialize(CArchive& ar) override;

    int m_command = 3;
    QString m_text;
    int m_value1 = 0;
    int m_value2 = 0; // since version 1
};

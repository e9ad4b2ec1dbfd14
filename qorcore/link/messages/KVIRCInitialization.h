#pragma once
// The capability exchange when remote control starts: each side says what it can do. The values are the host's
// and the instrument's own; this side only carries them.
#include "qorcore/link/messages/KVIRCPacket.h"

class KVIRCInitialization : public KVIRCPacket
{
    DECLARE_SERIAL(KVIRCInitialization)
public:
    static constexpr quint8 kVersion = 0;

    KVIRCInitialization() = default;
    KVIRCInitialization(const KVIRCInitialization& other) = default;
    // Virtual, so that an interface that keeps the host's capabilities through a base reference copies them whole.
    virtual KVIRCInitialization& operator=(const KVIRCInitialization& other);

    void Serialize(CArchive& ar) override;

    qint32 m_firstCapability = 0;
    qint32 m_secondCapability = 0;
};

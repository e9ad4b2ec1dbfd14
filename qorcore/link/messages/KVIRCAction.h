#pragma once
// A command from the host's toolbar to the instrument. The device classes below carry their own command codes; the
// action value of this level is the host's and only carried.
#include "qorcore/link/messages/KVIRCPacket.h"

class KVIRCAction : public KVIRCPacket
{
    DECLARE_SERIAL(KVIRCAction)
public:
    static constexpr quint8 kVersion = 0;

    void Serialize(CArchive& ar) override;

    qint32 m_actionValue = 0;
};

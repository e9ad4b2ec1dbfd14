#pragma once
// Tells the host whether the instrument is busy, so that its toolbar can grey out the instrument's commands.
#include "qorcore/link/messages/KVIRCPacket.h"

class KVIRCBusy : public KVIRCPacket
{
    DECLARE_SERIAL(KVIRCBusy)
public:
    static constexpr quint8 kVersion = 0;

    void Serialize(CArchive& ar) override;

    bool m_busy = false; // stored as a 32-bit integer
};

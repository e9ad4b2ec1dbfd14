#pragma once
// The host asks the instrument to measure. A sender of the first version sends the command alone.
#include "qorcore/link/messages/KVIRCPacket.h"

#include <QString>

class KVIRCMeasure : public KVIRCPacket
{
    DECLARE_SERIAL(KVIRCMeasure)
public:
    static constexpr quint8 kVersion = 2;

    void Serialize(CArchive& ar) override;

    QString m_text;      // [since 1] carried for the host
    bool m_flag = false; // [since 2] carried for the host
};

#pragma once
// Tells an instrument interface to reconnect to another host.
#include "platform/Arrays.h"

#include <QString>

class KVIPJumpKVInstrument : public CObject
{
    DECLARE_SERIAL(KVIPJumpKVInstrument)
public:
    static constexpr quint8 kVersion = 1;

    KVIPJumpKVInstrument() = default;
    KVIPJumpKVInstrument(const KVIPJumpKVInstrument& other) = default;
    KVIPJumpKVInstrument& operator=(const KVIPJumpKVInstrument& other) = default;

    // Writes the newest version; fields added later keep their defaults when an older one is read.
    void Serialize(CArchive& ar) override;

    QString m_hostAddress;
    qint32 m_port = 0;
    QString m_secondText; // [since 1]
    qint32 m_value = 0;   // [since 1]
    quint8 m_jump = 1;    // [since 1]
};

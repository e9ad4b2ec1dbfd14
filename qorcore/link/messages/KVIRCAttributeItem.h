#pragma once
// One attribute of an instrument as the host's toolbar shows it: a name and the values the instrument gives it.
// Their meaning is the instrument's; this side only carries them, the 8-byte ones bit for bit.
#include "qorcore/link/messages/MessageFieldIO.h"

#include <QString>

class KVIRCAttributeItem : public CObject
{
    DECLARE_SERIAL(KVIRCAttributeItem)
public:
    static constexpr quint8 kVersion = 3;

    KVIRCAttributeItem() = default;
    KVIRCAttributeItem(const KVIRCAttributeItem& other) = default;
    KVIRCAttributeItem& operator=(const KVIRCAttributeItem& other) = default;

    void Serialize(CArchive& ar) override;

    QString m_name;
    qint32 m_value = 0;
    qint32 m_value2 = 0;  // [since 1]
    qint64 m_data1 = 0;   // [since 1]
    qint64 m_data2 = 0;   // [since 1]
    bool m_flag1 = false; // [since 2]
    bool m_flag2 = false; // [since 3]
};

#pragma once
// A theodolite's status. The values are the instrument's own; this side only carries them, the 8-byte ones bit
// for bit.
#include "qorcore/link/messages/KVIRCStatus.h"

class KVIRCStatusTheodolite : public KVIRCStatus
{
    DECLARE_SERIAL(KVIRCStatusTheodolite)
public:
    static constexpr quint8 kVersion = 2;

    KVIRCStatusTheodolite() = default;
    KVIRCStatusTheodolite(const KVIRCStatusTheodolite& other) = default;
    KVIRCStatusTheodolite& operator=(const KVIRCStatusTheodolite& other) = default;
    // The whole object when other is a theodolite status, else the status text alone.
    KVIRCStatus& operator=(const KVIRCStatus& other) override;

    void Serialize(CArchive& ar) override;

    QString m_text;
    qint64 m_value = 0;
    qint32 m_code = -1;  // [since 1]
    QString m_codeText;  // [since 1]
    qint64 m_value2 = 0; // [since 2]
};

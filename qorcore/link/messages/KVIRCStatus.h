#pragma once
// The instrument's status for the host's toolbar. The device classes add their own readings.
#include "qorcore/link/messages/KVIRCPacket.h"

#include <QString>

class KVIRCStatus : public KVIRCPacket
{
    DECLARE_SERIAL(KVIRCStatus)
public:
    static constexpr quint8 kVersion = 0;

    KVIRCStatus() = default;
    KVIRCStatus(const KVIRCStatus& other) = default;
    // Virtual: an interface keeps the latest status through a base reference, and a device class assigned from
    // one of its own kind copies all its readings, not only the text.
    virtual KVIRCStatus& operator=(const KVIRCStatus& other);

    void Serialize(CArchive& ar) override;

    QString m_statusText;
};

#pragma once
// The capabilities of a probing device; unlike an arm, it may stream points.
#include "qorcore/link/messages/KVIRCAttributes.h"
#include "qorcore/link/messages/KVIRCScannerAttributes.h"

class KVIRCAttributesProbing : public KVIRCAttributes, public KVIRCScannerAttributes
{
    DECLARE_SERIAL(KVIRCAttributesProbing)
public:
    static constexpr quint8 kVersion = 0;

    KVIRCAttributesProbing() = default;
    KVIRCAttributesProbing(const KVIRCAttributesProbing& other) = default;
    KVIRCAttributesProbing& operator=(const KVIRCAttributesProbing& other) = default;
    // The whole object when other is a probing device's attributes, else the attribute lists alone.
    KVIRCAttributesProbing& operator=(const KVIRCAttributes& other);

    void Serialize(CArchive& ar) override;

    bool GetCanStreamPts() const { return m_canStreamPts; }
    void SetCanStreamPts(const bool& can) { m_canStreamPts = can; }
    const QString& GetProbeButtonFunctions() const { return m_buttonFunctions; }
    void SetProbeButtonFunctions(const QString& functions) { m_buttonFunctions = functions; }

private:
    bool m_canStreamPts = true;
};

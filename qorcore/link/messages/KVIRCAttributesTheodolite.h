#pragma once
// The capabilities of a theodolite.
#include "qorcore/link/messages/KVIRCAttributes.h"

class KVIRCAttributesTheodolite : public KVIRCAttributes
{
    DECLARE_SERIAL(KVIRCAttributesTheodolite)
public:
    static constexpr quint8 kVersion = 1;

    KVIRCAttributesTheodolite() = default;
    KVIRCAttributesTheodolite(const KVIRCAttributesTheodolite& other) = default;
    KVIRCAttributesTheodolite& operator=(const KVIRCAttributesTheodolite& other) = default;
    // The whole object when other is a theodolite's attributes, else the attribute lists alone.
    KVIRCAttributesTheodolite& operator=(const KVIRCAttributes& other);

    void Serialize(CArchive& ar) override;

    bool GetHasSensorBattery() const { return m_hasSensorBattery; }
    void SetHasSensorBattery(const bool& has) { m_hasSensorBattery = has; }

private:
    bool m_hasSensorBattery = false; // [since 1]
};

#pragma once
// The capabilities of an articulated arm.
#include "qorcore/link/messages/KVIRCAttributes.h"
#include "qorcore/link/messages/KVIRCScannerAttributes.h"

class KVIRCAttributesArm : public KVIRCAttributes, public KVIRCScannerAttributes
{
    DECLARE_SERIAL(KVIRCAttributesArm)
public:
    static constexpr quint8 kVersion = 0;

    KVIRCAttributesArm() = default;
    KVIRCAttributesArm(const KVIRCAttributesArm& other) = default;
    KVIRCAttributesArm& operator=(const KVIRCAttributesArm& other) = default;
    // The whole object when other is an arm's attributes, else the attribute lists alone.
    KVIRCAttributesArm& operator=(const KVIRCAttributes& other);

    void Serialize(CArchive& ar) override;

    const QString& GetArmButtonFunctions() const { return m_buttonFunctions; }
    void SetArmButtonFunctions(const QString& functions) { m_buttonFunctions = functions; }
};

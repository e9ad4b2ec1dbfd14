/*
 * Adds an arm's command code to the inherited action value; the two are separate fields, and
 * setting one leaves the other alone.
 */
#pragma once
// A command for an articulated arm.
#include "qorcore/link/messages/KVIRCAction.h"

class KVIRCActionArm : public KVIRCAction
{
    DECLARE_SERIAL(KVIRCActionArm)
public:
    static constexpr quint8 kVersion = 0;

    void Serialize(CArchive& ar) override;

    qint32 GetArmAction() const { return m_armAction; }
    void SetArmAction(const qint32& action) { m_armAction = action; }

private:
    qint32 m_armAction = 0;
};

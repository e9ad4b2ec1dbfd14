/*
 * Holds a probing device's command code privately beside the inherited public action value, and
 * stores it as the last field of the packet.
 */
#pragma once
// A command for a probing device.
#include "qorcore/link/messages/KVIRCAction.h"

class KVIRCActionProbing : public KVIRCAction
{
    DECLARE_SERIAL(KVIRCActionProbing)
public:
    static constexpr quint8 kVersion = 0;

    void Serialize(CArchive& ar) override;

    qint32 GetProbingAction() const { return m_probingAction; }
    void SetProbingAction(const qint32& action) { m_probingAction = action; }

private:
    qint32 m_probingAction = 0;
};

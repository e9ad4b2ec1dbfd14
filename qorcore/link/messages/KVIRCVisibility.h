#pragma once
// Shows or hides the instrument's functions on the host's toolbar; the apply flag says whether the visible flag
// is to be acted on.
#include "qorcore/link/messages/KVIRCPacket.h"

class KVIRCVisibility : public KVIRCPacket
{
    DECLARE_SERIAL(KVIRCVisibility)
public:
    static constexpr quint8 kVersion = 0;

    void Serialize(CArchive& ar) override;

    qint32 m_toolbarVisible = 1;
    qint32 m_apply = 0;
    qint32 m_visible = 0;
};

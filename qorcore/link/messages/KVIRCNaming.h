#pragma once
// Names the current target: the host asks for it (request flag) or tells it, as collection, group and target.
#include "qorcore/link/messages/KVIRCPacket.h"

#include <QString>

class KVIRCNaming : public KVIRCPacket
{
    DECLARE_SERIAL(KVIRCNaming)
public:
    static constexpr quint8 kVersion = 0;

    void Serialize(CArchive& ar) override;

    qint32 m_requestFlag = 0;
    qint32 m_secondFlag = 0;
    QString m_collection;
    QString m_group;
    QString m_target;
};

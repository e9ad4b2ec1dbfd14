#pragma once
// What an instrument offers the host's toolbar: two lists of attributes, each with a value of the host's. The
// device classes add the capabilities of their kind of instrument.
#include "qorcore/foundation/QorObArray.h"
#include "qorcore/link/messages/KVIRCAttributeItem.h"
#include "qorcore/link/messages/KVIRCPacket.h"

class KVIRCAttributes : public KVIRCPacket
{
    DECLARE_SERIAL(KVIRCAttributes)
public:
    static constexpr quint8 kVersion = 0;

    KVIRCAttributes() = default;
    // Copies clone the items of both lists.
    KVIRCAttributes(const KVIRCAttributes& other) = default;
    KVIRCAttributes& operator=(const KVIRCAttributes& other) = default;

    void Serialize(CArchive& ar) override;

    qint32 m_firstListValue = 0;
    qint32 m_secondListValue = 0;
    QorObArray<KVIRCAttributeItem> m_firstList;
    QorObArray<KVIRCAttributeItem> m_secondList;
};

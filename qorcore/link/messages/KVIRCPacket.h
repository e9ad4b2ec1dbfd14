#pragma once
// The root of the remote-control packets, through which the host drives an instrument interface from its own
// toolbar. Every packet starts with this level's version byte; each level below adds a version byte of its own
// ahead of its fields, so that each level can grow without the others.
#include "qorcore/link/messages/MessageFieldIO.h"

class KVIRCPacket : public CObject
{
    DECLARE_SERIAL(KVIRCPacket)
public:
    static constexpr quint8 kVersion = 0;

    KVIRCPacket() = default;
    KVIRCPacket(const KVIRCPacket& other) = default;
    KVIRCPacket& operator=(const KVIRCPacket& other) = default;
    ~KVIRCPacket() override = default;

    void Serialize(CArchive& ar) override;

protected:
    // The assignment from a level's base class that the device classes offer: the whole object when source is of
    // Own's class, otherwise only the part the two share.
    template <class Own, class Base>
    static void AssignFromBase(Own& self, const Base& source)
    {
        if (&source == &self)
            return;
        if (source.IsKindOf(Own::GetThisClass()))
            self = static_cast<const Own&>(source);
        else
            self.Base::operator=(source);
    }
};

#pragma once
// The instrument frame and the working frame in world coordinates.
#include "platform/Arrays.h"
#include "qorcore/math/Transform.h"

#include <QString>

class KVIPInstBaseAndWorking : public CObject
{
    DECLARE_SERIAL(KVIPInstBaseAndWorking)
public:
    static constexpr quint8 kVersion = 1;

    KVIPInstBaseAndWorking() = default;
    KVIPInstBaseAndWorking(const KVIPInstBaseAndWorking& other) = default;
    KVIPInstBaseAndWorking& operator=(const KVIPInstBaseAndWorking& other) = default;

    // Writes the newest version; fields added later keep their defaults when an older one is read.
    void Serialize(CArchive& ar) override;

    QString m_instrumentName;
    qint32 m_mirror = 0;
    double m_scale = 1.0; // [since 1]
    Transform m_instrumentFrame;
    Transform m_workingFrame;
};

/*
 * Carries an instrument id, two integer flags and a frame as one serializable message; a
 * default-built one has id 0, first flag 0 and second flag 1.
 */
#pragma once
// An interface asks the host to jump to another instrument.
#include "platform/Arrays.h"
#include "qorcore/math/Transform.h"

#include <QString>

class KVIPInitiateJumpFromInstrument : public CObject
{
    DECLARE_SERIAL(KVIPInitiateJumpFromInstrument)
public:
    static constexpr quint8 kVersion = 0;

    KVIPInitiateJumpFromInstrument() = default;
    KVIPInitiateJumpFromInstrument(const KVIPInitiateJumpFromInstrument& other) = default;
    KVIPInitiateJumpFromInstrument& operator=(const KVIPInitiateJumpFromInstrument& other) = default;

    void Serialize(CArchive& ar) override;

    qint32 m_flag = 0;
    quint64 m_instrumentId = 0;
    qint32 m_secondFlag = 1;
    Transform m_frame;
};

/*
 * Carries the mode as one 32-bit integer behind a version byte; the number is stored as it stands,
 * without a range check.
 */
#pragma once
// The host's user-interaction mode, kept by the interface.
#include "platform/Arrays.h"

#include <QString>

class KVIPUserInteractionMode : public CObject
{
    DECLARE_SERIAL(KVIPUserInteractionMode)
public:
    static constexpr quint8 kVersion = 0;

    KVIPUserInteractionMode() = default;
    KVIPUserInteractionMode(const KVIPUserInteractionMode& other) = default;
    KVIPUserInteractionMode& operator=(const KVIPUserInteractionMode& other) = default;

    void Serialize(CArchive& ar) override;

    qint32 m_mode = 0;
};

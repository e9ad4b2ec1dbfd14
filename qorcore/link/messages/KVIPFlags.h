/*
 * Declares a copyable message of two 32-bit integers, both zero until set, that travels through an
 * archive behind a version byte.
 */
#pragma once
// Flags from an interface (2: an automatic measurement failed).
#include "platform/Arrays.h"

#include <QString>

class KVIPFlags : public CObject
{
    DECLARE_SERIAL(KVIPFlags)
public:
    static constexpr quint8 kVersion = 0;

    KVIPFlags() = default;
    KVIPFlags(const KVIPFlags& other) = default;
    KVIPFlags& operator=(const KVIPFlags& other) = default;

    void Serialize(CArchive& ar) override;

    qint32 m_flag = 0;
    qint32 m_value = 0;
};

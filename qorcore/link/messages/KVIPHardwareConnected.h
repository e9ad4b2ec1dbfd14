/*
 * Declares a copyable message made of one name and a list of strings, which travels through an
 * archive behind a version byte that loading reads before them.
 */
#pragma once
// An interface reports that its hardware is connected.
#include "platform/Arrays.h"

#include <QString>

class KVIPHardwareConnected : public CObject
{
    DECLARE_SERIAL(KVIPHardwareConnected)
public:
    static constexpr quint8 kVersion = 0;

    KVIPHardwareConnected() = default;
    KVIPHardwareConnected(const KVIPHardwareConnected& other) = default;
    KVIPHardwareConnected& operator=(const KVIPHardwareConnected& other) = default;

    void Serialize(CArchive& ar) override;

    QString m_name;
    CStringArray m_items;
};

#pragma once
// A show command for the interface's window (12345 docks, 12346 undocks).
#include "platform/Arrays.h"

#include <QString>

class KVIPWindowState : public CObject
{
    DECLARE_SERIAL(KVIPWindowState)
public:
    static constexpr quint8 kVersion = 0;

    KVIPWindowState() = default;
    KVIPWindowState(const KVIPWindowState& other) = default;
    KVIPWindowState& operator=(const KVIPWindowState& other) = default;

    void Serialize(CArchive& ar) override;

    qint32 m_showCommand = 5;
};

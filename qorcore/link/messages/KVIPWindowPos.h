/*
 * Carries a window's position, size, stacking order and flags as plain integers that Serialize
 * moves without checking them.
 */
#pragma once
// Places the interface's main window.
#include "platform/Arrays.h"

#include <QString>

class KVIPWindowPos : public CObject
{
    DECLARE_SERIAL(KVIPWindowPos)
public:
    static constexpr quint8 kVersion = 0;

    KVIPWindowPos() = default;
    KVIPWindowPos(const KVIPWindowPos& other) = default;
    KVIPWindowPos& operator=(const KVIPWindowPos& other) = default;

    void Serialize(CArchive& ar) override;

    qint32 m_zOrder = 0;
    qint32 m_x = 0;
    qint32 m_y = 0;
    qint32 m_width = 0;
    qint32 m_height = 0;
    qint32 m_flags = 0;
    // Unlike the other fields this one starts at 1, so a default-built message carries a nonzero
    // value here.
    qint32 m_rightAlign = 1;
};

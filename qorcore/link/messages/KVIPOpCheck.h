#pragma once
// The host asks the interface to run an operational check.
#include "platform/Arrays.h"

#include <QString>

class KVIPOpCheck : public CObject
{
    DECLARE_SERIAL(KVIPOpCheck)
public:
    static constexpr quint8 kVersion = 0;

    KVIPOpCheck() = default;
    KVIPOpCheck(const KVIPOpCheck& other) = default;
    KVIPOpCheck& operator=(const KVIPOpCheck& other) = default;

    void Serialize(CArchive& ar) override;

    QString m_check;
};

/*
 * Declares a serializable message of two strings, both empty by default, which is copied member by
 * member and stored with kVersion in front.
 */
#pragma once
// The host asks the interface for a configuration action.
#include "platform/Arrays.h"

#include <QString>

class KVIPInstConfigurationControl : public CObject
{
    DECLARE_SERIAL(KVIPInstConfigurationControl)
public:
    static constexpr quint8 kVersion = 0;

    KVIPInstConfigurationControl() = default;
    KVIPInstConfigurationControl(const KVIPInstConfigurationControl& other) = default;
    KVIPInstConfigurationControl& operator=(const KVIPInstConfigurationControl& other) = default;

    void Serialize(CArchive& ar) override;

    QString m_first;
    QString m_second;
};

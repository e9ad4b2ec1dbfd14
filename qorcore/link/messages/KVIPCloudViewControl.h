#pragma once
// The host's control of an instrument interface's cloud view. The fields' meaning is the host's and the
// instrument's; this side carries them.
#include "platform/CArchive.h"

#include <QString>

class KVIPCloudViewControl : public CObject
{
    DECLARE_SERIAL(KVIPCloudViewControl)
public:
    static constexpr quint8 kVersion = 1;

    KVIPCloudViewControl() = default;
    KVIPCloudViewControl(const KVIPCloudViewControl&) = default;
    KVIPCloudViewControl& operator=(const KVIPCloudViewControl&) = default;

    void Serialize(CArchive& ar) override;

    qint32 m_control = 0;
    QString m_text;
    quint64 m_value = 0; // carried bit for bit
    qint32 m_option = 0; // since version 1
};

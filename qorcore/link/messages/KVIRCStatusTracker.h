#pragma once
// A laser tracker's status: a state and its text, the weather station's readings, and the values and flags that
// later versions added. Their meaning is the tracker's; this side only carries them, the 8-byte ones bit for bit.
#include "qorcore/link/messages/KVIRCStatus.h"
#include "qorcore/math/WeatherMan.h"

class KVIRCStatusTracker : public KVIRCStatus
{
    DECLARE_SERIAL(KVIRCStatusTracker)
public:
    static constexpr quint8 kVersion = 9;

    KVIRCStatusTracker() = default;
    KVIRCStatusTracker(const KVIRCStatusTracker& other) = default;
    KVIRCStatusTracker& operator=(const KVIRCStatusTracker& other) = default;
    // The whole object when other is a tracker status, else the status text alone.
    KVIRCStatus& operator=(const KVIRCStatus& other) override;

    void Serialize(CArchive& ar) override;

    // [since 1]
    qint32 m_state = 0;
    QString m_stateText;
    WeatherMan m_weather; // no reading valid until the tracker sends one
    qint64 m_value1 = 0;
    qint64 m_value2 = 0;
    // [since 2] two reserved bytes, written as 0 and skipped
    // [since 3]
    qint32 m_code = 0;
    QString m_codeText;
    // [since 4]
    qint64 m_value3 = 0;
    qint64 m_value4 = 0;
    bool m_flag1 = false; // [since 5]
    bool m_flag2 = false; // [since 6]
    bool m_flag3 = true;  // [since 7]
    // [since 8]
    bool m_flag4 = false;
    QString m_flagText;
    bool m_flag5 = true; // [since 9]
};

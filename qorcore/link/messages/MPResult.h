#pragma once
// The completion report of a host command: a process copies the host's result when the command arrives and sends
// it back with the status set to success or failure when the command completes.
#include "platform/CArchive.h"

#include <QString>

class MPResult : public CObject
{
    DECLARE_SERIAL(MPResult)
public:
    enum Status : qint32 { Undone = 0, Success = 2, Failure = 3, PartialSuccess = 4 };

    MPResult() = default;
    MPResult(const MPResult& other) = default;
    MPResult& operator=(const MPResult& other) = default;

    // "Undone", "Success", "Failure" or "Partial Success"; empty for any other status.
    QString GetStatusText() const;

    void Serialize(CArchive& ar) override;

    qint16 m_value = 0; // carried for the host, not interpreted here
    qint32 m_status = Undone;
    qint32 m_id = -1;
};

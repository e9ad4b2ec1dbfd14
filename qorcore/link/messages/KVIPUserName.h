#pragma once
// The log-on message: the first object after the header in a client's first batch to a server, naming the client
// ("KV" for the host's side of the calibration link, "Machine" for a machine process, or an interface's name).
#include "platform/CArchive.h"

#include <QString>

class KVIPUserName : public CObject
{
    DECLARE_SERIAL(KVIPUserName)
public:
    KVIPUserName() = default;
    explicit KVIPUserName(const QString& name) : m_name(name) {}

    const QString& GetName() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }

    void Serialize(CArchive& ar) override;

    QString m_name;
};

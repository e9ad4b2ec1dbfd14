#pragma once
// A command for a theodolite, with its name and, from the second version on, an integer argument (-1: none).
#include "qorcore/link/messages/KVIRCAction.h"

#include <QString>

class KVIRCActionTheodolite : public KVIRCAction
{
    DECLARE_SERIAL(KVIRCActionTheodolite)
public:
    static constexpr quint8 kVersion = 1;

    void Serialize(CArchive& ar) override;

    qint32 GetAction() const { return m_action; }
    void SetAction(const qint32& action) { m_action = action; }
    const QString& GetActionName() const { return m_actionName; }
    void SetActionName(const QString& name) { m_actionName = name; }
    qint32 GetActionIntValue() const { return m_actionIntValue; }
    void SetActionIntValue(const qint32& value) { m_actionIntValue = value; }

private:
    qint32 m_action = 0;
    QString m_actionName;
    qint32 m_actionIntValue = -1; // [since 1]
};

/*
 * Holds one tracker command and the arguments that go with it. A sender fills the fields through
 * the setters, Serialize moves them through the archive behind the base levels, and a receiver
 * reads them through the getters. The setters store their values unchecked and don't touch any
 * other field.
 */
#pragma once
// A command for a laser tracker: its code and name, and the arguments that later versions added one by one.
#include "qorcore/link/messages/KVIRCAction.h"

#include <QString>

class KVIRCActionTracker : public KVIRCAction
{
    DECLARE_SERIAL(KVIRCActionTracker)
public:
    // Matches the highest [since] number below. A new field needs a higher number here and its own
    // version test in Serialize, or reading an older packet would run past its end.
    static constexpr quint8 kVersion = 5;

    void Serialize(CArchive& ar) override;

    qint32 GetTkrAction() const { return m_tkrAction; }
    void SetTkrAction(const qint32& action) { m_tkrAction = action; }
    const QString& GetTkrActionName() const { return m_tkrActionName; }
    void SetTkrActionName(const QString& name) { m_tkrActionName = name; }
    double GetTkrActionDoubleValue() const { return m_tkrActionDoubleValue; }
    void SetTkrActionDoubleValue(const double& value) { m_tkrActionDoubleValue = value; }
    bool GetTkrActionBoolValue() const { return m_tkrActionBoolValue; }
    void SetTkrActionBoolValue(const bool& value) { m_tkrActionBoolValue = value; }
    qint32 GetTkrActionIntValue() const { return m_tkrActionIntValue; }
    void SetTkrActionIntValue(const qint32& value) { m_tkrActionIntValue = value; }
    const QString& GetTkrActionStringValue() const { return m_tkrActionStringValue; }
    void SetTkrActionStringValue(const QString& value) { m_tkrActionStringValue = value; }
    double GetTkrActionDouble2Value() const { return m_tkrActionDouble2Value; }
    void SetTkrActionDouble2Value(const double& value) { m_tkrActionDouble2Value = value; }
    bool GetTkrActionBool2Value() const { return m_tkrActionBool2Value; }
    void SetTkrActionBool2Value(const bool& value) { m_tkrActionBool2Value = value; }

private:
    // Separate from the inherited m_actionValue, which travels in the same packet.
    qint32 m_tkrAction = 0;
    QString m_tkrActionName;
    // The defaults from here on stand in for arguments an older packet lacks, so a zero, false or
    // empty text can also mean that the sender had no such field.
    double m_tkrActionDoubleValue = 0.0;  // [since 1]
    bool m_tkrActionBoolValue = false;    // [since 1]
    qint32 m_tkrActionIntValue = 0;       // [since 2]
    QString m_tkrActionStringValue;       // [since 3]
    double m_tkrActionDouble2Value = 0.0; // [since 4]
    bool m_tkrActionBool2Value = false;   // [since 5]
};

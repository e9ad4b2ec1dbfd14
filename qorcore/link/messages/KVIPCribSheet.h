#pragma once
// The crib-sheet hand-shake that ties a measurement started on either side to the host's target and measurement
// mode: an interface that starts a measurement sends a crib sheet with the target's names and the mode; a crib
// sheet from the host marks a measurement as pending, and the interface answers with the sheet's two ids in a
// measurement-done message when it has finished.
#include "platform/Arrays.h"

#include <QString>

// The collection, group and target names of a target.
class KVIPGroupTarget : public CObject
{
    DECLARE_SERIAL(KVIPGroupTarget)
public:
    static constexpr BYTE kVersion = 1;

    void Serialize(CArchive& ar) override;

    QString m_groupName;
    QString m_targetName;
    QString m_collectionName; // [since 1]
};

// The measurement mode: the host names it, the interface fills in the result and a message and sends it back.
class KVIPSetMeasMode : public CObject
{
    DECLARE_SERIAL(KVIPSetMeasMode)
public:
    static constexpr BYTE kVersion = 0;

    void Serialize(CArchive& ar) override;

    QString m_modeName;
    qint32 m_result = 0;
    QString m_message;
};

class KVIPCribSheet : public CObject
{
    DECLARE_SERIAL(KVIPCribSheet)
public:
    static constexpr BYTE kVersion = 1;

    // Every version holds every field.
    void Serialize(CArchive& ar) override;

    qint32 m_value = 0;
    qint32 m_firstId = -1;
    qint32 m_secondId = -1;
    KVIPGroupTarget m_target;
    KVIPSetMeasMode m_measMode;
    CStringArray m_strings;
    qint32 m_lastValue = 1;
    double m_double = 15.0;
};

// The interface's report at the end of a crib-sheet measurement, with the sheet's two ids.
class KVIPOnMeasDone : public CObject
{
    DECLARE_SERIAL(KVIPOnMeasDone)
public:
    static constexpr BYTE kVersion = 0;

    void Serialize(CArchive& ar) override;

    qint32 m_firstId = -1;
    qint32 m_status = 0;
    qint32 m_secondId = -1;
};

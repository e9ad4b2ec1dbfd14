/*
 * Groups two strings and a list of further strings, all empty by default, into one serializable
 * message that is copied member by member.
 */
#pragma once
// A report item of an interface.
#include "platform/Arrays.h"

#include <QString>

class KVIPInstReportItem : public CObject
{
    DECLARE_SERIAL(KVIPInstReportItem)
public:
    static constexpr quint8 kVersion = 0;

    KVIPInstReportItem() = default;
    KVIPInstReportItem(const KVIPInstReportItem& other) = default;
    KVIPInstReportItem& operator=(const KVIPInstReportItem& other) = default;

    void Serialize(CArchive& ar) override;

    QString m_first;
    QString m_second;
    CStringArray m_items;
};

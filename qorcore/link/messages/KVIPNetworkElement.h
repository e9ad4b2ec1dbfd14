#pragma once
// A network of instrument positions: each element names a position and holds where it stands and when it was
// placed there.
#include "platform/CTime.h"
#include "qorcore/foundation/QorObArray.h"
#include "qorcore/math/Transform.h"

#include <QString>

class KVIPNetworkElement : public CObject
{
    DECLARE_SERIAL(KVIPNetworkElement)
public:
    static constexpr BYTE kVersion = 0;

    // Stamped with the current time.
    KVIPNetworkElement();
    KVIPNetworkElement(const KVIPNetworkElement& other) = default;
    KVIPNetworkElement& operator=(const KVIPNetworkElement& other) = default;

    void Serialize(CArchive& ar) override;

    // Elements are the same position when their names match as names do in the host (letter case and blanks do
    // not count); where they stand and when play no part.
    bool operator==(const KVIPNetworkElement& other) const;

    QString m_name;
    CTime m_timeStamp;
    Transform m_position;
};

class KVIPNetworkElementList : public CObject
{
    DECLARE_SERIAL(KVIPNetworkElementList)
public:
    static constexpr BYTE kVersion = 0;

    KVIPNetworkElementList() = default;
    // Replaces the elements by copies of the other's.
    KVIPNetworkElementList& operator=(const KVIPNetworkElementList& other) = default;

    void Serialize(CArchive& ar) override;

    // Multiplies the translation of every element's position by the factor.
    void Scale(double factor);

    QorObArray<KVIPNetworkElement> m_elements;
};

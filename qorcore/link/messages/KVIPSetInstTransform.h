/*
 * Carries one Transform through an archive; the transform serializes its own fields, so this class
 * adds only a version byte ahead of them.
 */
#pragma once
// Sets the instrument's transform.
#include "platform/Arrays.h"
#include "qorcore/math/Transform.h"

#include <QString>

class KVIPSetInstTransform : public CObject
{
    DECLARE_SERIAL(KVIPSetInstTransform)
public:
    static constexpr quint8 kVersion = 0;

    KVIPSetInstTransform() = default;
    KVIPSetInstTransform(const KVIPSetInstTransform& other) = default;
    KVIPSetInstTransform& operator=(const KVIPSetInstTransform& other) = default;

    void Serialize(CArchive& ar) override;

    Transform m_transform;
};

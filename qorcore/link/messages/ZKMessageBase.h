#pragma once
// The base of the calibration-link messages; it stores nothing of its own.
#include "platform/CArchive.h"

class ZKMessageBase : public CObject
{
    DECLARE_SERIAL(ZKMessageBase)
public:
    ZKMessageBase() = default;
    ZKMessageBase(const ZKMessageBase&) = default;
    ZKMessageBase& operator=(const ZKMessageBase&) = default;

    // Writes and reads no bytes, not even a version.
    void Serialize(CArchive& ar) override;
};

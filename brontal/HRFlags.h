#pragma once
// Which offset parameters of a Hayati-Roberts link are calibration variables in one calibration mode; F is Fz.
#include "platform/CObject.h"

class HRFlags : public CObject
{
    DECLARE_SERIAL(HRFlags)

public:
    HRFlags() = default;
    HRFlags(const HRFlags& other) : CObject() { *this = other; }
    HRFlags& operator=(const HRFlags& other) = default;

    void Serialize(CArchive& ar) override;

    bool Alpha = false;
    bool Beta = false;
    bool L = false;
    bool M = false;
    bool Theta = false;
    bool F = false;
};

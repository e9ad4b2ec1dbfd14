#pragma once
// Which offset parameters of a Denavit-Hartenberg link are calibration variables in one calibration mode.
#include "platform/CObject.h"

class DHFlags : public CObject
{
    DECLARE_SERIAL(DHFlags)

public:
    DHFlags() = default;
    DHFlags(const DHFlags& other) : CObject() { *this = other; }
    DHFlags& operator=(const DHFlags& other) = default;

    void Serialize(CArchive& ar) override;

    bool Alpha = false;
    bool A = false;
    bool D = false;
    bool Theta = false;
    bool Fz = false;
    bool Fx = false;
    bool Fy = false;
};

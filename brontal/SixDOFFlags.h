#pragma once
// Which of the six offset components of a 6-DOF link are calibration variables in one calibration mode.
#include "platform/CObject.h"

class SixDOFFlags : public CObject
{
    DECLARE_SERIAL(SixDOFFlags)

public:
    SixDOFFlags() = default;
    SixDOFFlags(const SixDOFFlags& other) : CObject() { *this = other; }
    SixDOFFlags& operator=(const SixDOFFlags& other);

    void SetAll(bool on);
    void SetXYZOnly();

    void Serialize(CArchive& ar) override;

    int X = 0;
    int Y = 0;
    int Z = 0;
    int Rx = 0;
    int Ry = 0;
    int Rz = 0;
};

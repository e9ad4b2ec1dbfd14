#pragma once
// What every concrete link type carries besides the link itself: its nominal and offset parameter sets and the
// three rows of calibration flags, with the copying, scaling, flag choice and stored form they share.
#include "platform/CArchive.h"

template <class Values, class Flags>
class SegmentParameters
{
public:
    Values nominalValues;
    Values offsetValues;
    Flags fullCalFlags;
    Flags driftCalFlags;
    Flags customCalFlags;

protected:
    void CopyParameters(const SegmentParameters& other)
    {
        nominalValues = other.nominalValues;
        offsetValues = other.offsetValues;
        fullCalFlags = other.fullCalFlags;
        driftCalFlags = other.driftCalFlags;
        customCalFlags = other.customCalFlags;
    }

    void ScaleParameters(const double& factor)
    {
        nominalValues.Scale(factor);
        offsetValues.Scale(factor);
    }

    // The flag row of a calibration mode: 1 full, 2 drift, 3 custom; null for any other mode.
    const Flags* FlagsForMode(int mode) const
    {
        switch (mode) {
        case 1: return &fullCalFlags;
        case 2: return &driftCalFlags;
        case 3: return &customCalFlags;
        default: return nullptr;
        }
    }

    // A version byte 0 (read and not examined), then the two parameter sets and the three flag rows.
    void SerializeParameters(CArchive& ar)
    {
        if (ar.IsStoring()) {
            ar << BYTE(0);
        } else {
            BYTE version = 0;
            ar >> version;
        }
        nominalValues.Serialize(ar);
        offsetValues.Serialize(ar);
        fullCalFlags.Serialize(ar);
        driftCalFlags.Serialize(ar);
        customCalFlags.Serialize(ar);
    }
};

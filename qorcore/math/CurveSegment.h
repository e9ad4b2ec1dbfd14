#pragma once
// A parametric piece of a path in space, sampled over t from 0 (start) to 1 (end). The base knows only the
// segment's length; the straight and cubic segments derive from it, and a path keeps its segments as a list of
// base pointers that each segment can copy itself into.
#include "platform/CObject.h"

class CArchive;
class CObArray;
class Vector;

class CurveSegment : public CObject
{
    DECLARE_SERIAL(CurveSegment)
public:
    CurveSegment() = default;
    ~CurveSegment() override = default;

    // Version byte 0, then the length. A load reads the version byte without examining it.
    void Serialize(CArchive& ar) override;
    // The point at t; the base has no shape and leaves out alone.
    virtual void GetValue(double t, Vector* out) const;
    // Appends a new copy of this segment to list and returns its index; whoever owns the list's objects owns the
    // copy. -1 (nothing appended) for the shapeless base and for no list.
    virtual int Reproduce(CObArray* list) const;

    double GetLength() const { return length; }

    double length = 0.0;

protected:
    CurveSegment(const CurveSegment&) = default;
    CurveSegment& operator=(const CurveSegment&) = default;
};

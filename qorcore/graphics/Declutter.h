#pragma once
// Moves overlapping labels (or any rectangular annotations) apart: each shape gets an offset so that the total
// overlapping area becomes zero, or as small as a greedy search of unit moves along the shapes' own edges makes
// it. The caller draws each shape displaced by its offset.
#include "platform/CObject.h"
#include "qorcore/foundation/QorObArray.h"
#include "qorcore/math/Vector.h"

class VectorArray;

// A movable shape with its current offset. The base has no area and offers no moves.
class DeclutterShape : public CObject
{
    DECLARE_SERIAL(DeclutterShape)

public:
    DeclutterShape() = default;
    // A copy is movable whatever the original was; assignment keeps the target's fixed flag.
    DeclutterShape(const DeclutterShape& other) : CObject(), m_offset(other.m_offset) {}
    DeclutterShape& operator=(const DeclutterShape& other);
    ~DeclutterShape() override = default;

    virtual double GetIntersectingArea(const DeclutterShape& other) const;
    virtual void GetExtents(Vector& minimum, Vector& maximum) const;
    virtual void GetMovementVectors(VectorArray& moves) const;

    void Serialize(CArchive& ar) override;

    void SetFixed(bool fixed) { m_fixed = fixed; }
    bool IsFixed() const { return m_fixed; }
    const Vector& GetOffset() const { return m_offset; }
    void SetOffset(const Vector& offset) { m_offset = offset; }

private:
    bool m_fixed = false;
    Vector m_offset;
};

// A rectangle from three consecutive corners: B lies between the edges B-A and B-C, so A and C are opposite.
class DeclutterRect : public DeclutterShape
{
    DECLARE_SERIAL(DeclutterRect)

public:
    DeclutterRect() = default;
    DeclutterRect(const Vector& a, const Vector& b, const Vector& c) : m_a(a), m_b(b), m_c(c) {}
    DeclutterRect(const DeclutterRect& other) = default;
    DeclutterRect& operator=(const DeclutterRect& other);

    // The overlap in this rectangle's plane, from its corner B with x along B-C and y toward A. The other
    // rectangle is clipped as a polygon, so its turn and the order of its corners do not matter and the area is
    // the same seen from either side.
    double GetIntersectingArea(const DeclutterShape& other) const override;
    // The corner-wise minimum and maximum of A and C; the offset does not enter.
    void GetExtents(Vector& minimum, Vector& maximum) const override;
    // Unit vectors B to C, its negation, A to B and its negation; none for a fixed rectangle.
    void GetMovementVectors(VectorArray& moves) const override;

    void Serialize(CArchive& ar) override;

    const Vector& A() const { return m_a; }
    const Vector& B() const { return m_b; }
    const Vector& C() const { return m_c; }

private:
    Vector m_a;
    Vector m_b;
    Vector m_c;
};

class DeclutterWrapper : public CObject
{
    DECLARE_SERIAL(DeclutterWrapper)

public:
    DeclutterWrapper() = default;

    // Sets every shape's offset. Clears the cancel flag StopNow when it starts and leaves with the offsets
    // reached so far once the flag is set, which another thread (a progress window) may do at any time.
    void ComputeOffsetsToRemoveOverlap(QorObArray<DeclutterShape>& shapes);

    void Serialize(CArchive& ar) override;

private:
    double Evaluate() const;

    QorObArray<DeclutterShape>* m_shapes = nullptr; // the array of the current run, not owned
};

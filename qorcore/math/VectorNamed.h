#pragma once
// A point with a name: the element of the named-point lists.
#include "qorcore/math/Vector.h"

#include <QString>

class VectorNamed : public Vector
{
    DECLARE_SERIAL(VectorNamed)
public:
    VectorNamed() = default;
    VectorNamed(const QString& name, const Vector& point);
    VectorNamed(const VectorNamed& other);
    ~VectorNamed() override = default;

    // Stored as the vector, a version byte 0, then the name.
    void Serialize(CArchive& ar) override;

    // Takes the coordinates only: the name stays.
    Vector& operator=(const Vector& other) override;
    // Takes the coordinates and the name.
    virtual VectorNamed& operator=(const VectorNamed& other);

    QString Name;
};

/*
 * Does the in-place arithmetic, length, axis projection and storage of a pair of coordinates.
 * Normalize and Distance both rest on Length, and DistanceAlongAxisToPoint on Normalize, so the
 * fallback direction (0, 1) of a zero vector reaches that projection too.
 */
#include "qorcore/math/Vector2D.h"

#include "qorcore/math/MathText.h"
#include "qorcore/math/Vector.h"
#include "platform/CArchive.h"

#include <cmath>

IMPLEMENT_SERIAL(Vector2D, CObject, 0)

Vector2D::Vector2D(const Vector& other) : x(other.x), y(other.y) {}

Vector2D& Vector2D::operator=(const Vector2D& other)
{
    x = other.x;
    y = other.y;
    return *this;
}

void Vector2D::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << x << y;
    else
        ar >> x >> y;
}

void Vector2D::Serialize(FILE* stream, unsigned char) const
{
    if (!stream)
        return;
    const QByteArray line = MathText::Format("   Vector2D::   %f   %f \n", x, y).toUtf8();
    std::fputs(line.constData(), stream);
}

double Vector2D::Length() const
{
    const double sum = x * x + y * y;
    return sum == 0.0 ? 0.0 : std::sqrt(sum);
}

// Divides by the length, so (3, 4) becomes (0.6, 0.8).
void Vector2D::Normalize()
{
    const double length = Length();
    if (length == 0.0) {
        x = 0.0;
        y = 1.0;
        return;
    }
    x /= length;
    y /= length;
}

void Vector2D::Scale(double f)
{
    x *= f;
    y *= f;
}

void Vector2D::Add(const Vector2D& other)
{
    x += other.x;
    y += other.y;
}

void Vector2D::Sub(const Vector2D& other)
{
    x -= other.x;
    y -= other.y;
}

double Vector2D::Distance(const Vector2D& other) const
{
    return Vector2D(x - other.x, y - other.y).Length();
}

void Vector2D::SetMax(const Vector2D& other)
{
    x = std::max(x, other.x);
    y = std::max(y, other.y);
}

void Vector2D::SetMin(const Vector2D& other)
{
    x = std::min(x, other.x);
    y = std::min(y, other.y);
}

// Dot product of the offset from a with the unit axis; negative for a point behind a. When a and b
// coincide the axis becomes (0, 1), and the result is the difference in y.
double Vector2D::DistanceAlongAxisToPoint(const Vector2D& a, const Vector2D& b) const
{
    Vector2D d(b.x - a.x, b.y - a.y);
    d.Normalize();
    return (x - a.x) * d.x + (y - a.y) * d.y;
}

void Vector2D::Perturb(unsigned char which, double d)
{
    // The codes differ from those of Vector::Perturb: here 2 subtracts from x, there it adds to z.
    switch (which) {
    case 0: x += d; break;
    case 1: y += d; break;
    case 2: x -= d; break;
    case 3: y -= d; break;
    default: break;
    }
}

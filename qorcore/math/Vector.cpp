/*
 * Does the arithmetic, normalising, angle measurement, coordinate conversion and storage of a 3-D
 * point or direction. Several operators forward to named methods that change the vector in place:
 * += to Add, ^ to CrossProduct, * between two vectors to Cross. The angle and axis methods build
 * on Normalize, so its answer for a zero vector, (0, 0, 1), carries through to them. Trigonometry
 * runs in radians, and DTR converts on the way in and out. The spherical and cylindrical
 * conversions read their input before they write, so the output may be the vector itself.
 */
#include "qorcore/math/Vector.h"

#include "qorcore/math/Vector2D.h"
#include "qorcore/math/VectorFloat.h"
#include "qorcore/foundation/NumericHelpers.h"
#include "qorcore/math/Length.h"
#include "qorcore/math/MathText.h"
#include "platform/Arrays.h"
#include "platform/CArchive.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

// std::acos is not a constant expression for every compiler; the constant is the same double.
constinit const double DTR = std::numbers::pi / 180.0;

IMPLEMENT_SERIAL(Vector, CObject, 0)

Vector::Vector(const VectorFloat& other) : x(other.x), y(other.y), z(other.z) {}

Vector::Vector(const Vector2D& other) : x(other.x), y(other.y), z(0.0) {}

// The order x, y, z is the stored format, so both branches must keep it the same.
void Vector::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << x << y << z;
    else
        ar >> x >> y >> z;
}

void Vector::Serialize(FILE* stream, unsigned char) const
{
    if (!stream)
        return;
    const QByteArray line = MathText::Format("   Vector::   %f   %f   %f\n", x, y, z).toUtf8();
    std::fputs(line.constData(), stream);
}

Vector& Vector::operator=(const Vector& other)
{
    x = other.x;
    y = other.y;
    z = other.z;
    return *this;
}

double Vector::Length() const
{
    const double sum = x * x + y * y + z * z;
    return sum == 0.0 ? 0.0 : std::sqrt(sum);
}

void Vector::Normalize()
{
    // Squares of components beyond about 1e154 overflow and below about 1e-154 lose their digits: such a vector
    // is first scaled by its largest component. The common case keeps the plain division and its exact results.
    constexpr double kSmallestExactSum = std::numeric_limits<double>::min() / std::numeric_limits<double>::epsilon();
    const double sum = x * x + y * y + z * z;
    const bool finite = std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
    // Holds for a finite vector whose squares overflowed or became too small to keep their digits.
    // The zero vector gets in here too, and the test on largest keeps it from being divided by 0.
    if (finite && !(std::isfinite(sum) && sum >= kSmallestExactSum)) {
        const double largest = std::max({ std::abs(x), std::abs(y), std::abs(z) });
        if (largest != 0.0) {
            // For (3e200, 4e200, 0) the sum is infinite. Dividing by 4e200 leaves (0.75, 1, 0),
            // whose length 1.25 then gives (0.6, 0.8, 0).
            x /= largest;
            y /= largest;
            z /= largest;
        }
    }
    // Measured again because the components may just have been rescaled; sum no longer describes
    // them.
    const double length = Length();
    if (length == 0.0) {
        x = 0.0;
        y = 0.0;
        z = 1.0;
        return;
    }
    x /= length;
    y /= length;
    z /= length;
}

void Vector::Scale(const double& f)
{
    x *= f;
    y *= f;
    z *= f;
}

// Moves the point along its ray from origin: x = 5 with origin 2 and f = 2 becomes (5 - 2) * 2 + 2
// = 8. A factor of exactly 1 returns early, since subtracting and adding the origin back could
// change the last digits.
void Vector::ScaleFromOrigin(const double& f, const Vector& origin)
{
    if (f == 1.0)
        return;
    x = (x - origin.x) * f + origin.x;
    y = (y - origin.y) * f + origin.y;
    z = (z - origin.z) * f + origin.z;
}

void Vector::MultiplyComponents(const Vector& other)
{
    x *= other.x;
    y *= other.y;
    z *= other.z;
}

void Vector::Add(const Vector& other)
{
    x += other.x;
    y += other.y;
    z += other.z;
}

void Vector::Sub(const Vector& other)
{
    x -= other.x;
    y -= other.y;
    z -= other.z;
}

void Vector::CrossProduct(const Vector& a, const Vector& b)
{
    // Through temporaries so that a or b may be this vector.
    const double cx = a.y * b.z - a.z * b.y;
    const double cy = a.z * b.x - a.x * b.z;
    const double cz = a.x * b.y - a.y * b.x;
    x = cx;
    y = cy;
    z = cz;
}

void Vector::Cross(const Vector& a, const Vector& b)
{
    CrossProduct(a, b);
    Normalize();
}

void Vector::Cross(const Vector& a, const Vector& b, double* angle)
{
    // Taken before the cross product, because a or b may be this vector and would then be
    // overwritten.
    const double lengths = a.Length() * b.Length();
    CrossProduct(a, b);
    if (angle) {
        // A zero-length input has no angle; rounding may push the ratio past 1, where asin has no value.
        const double ratio = lengths == 0.0 ? 0.0 : std::min(1.0, Length() / lengths);
        *angle = std::asin(ratio) / DTR;
    }
    // Must follow the angle, which needs the raw length |a||b|sin of the product. The sine cannot
    // tell an angle from its supplement, so inputs 150 degrees apart report 30.
    Normalize();
}

double Vector::Distance(const Vector& other) const
{
    return (*this - other).Length();
}

// Spares the square root; enough for comparing distances, as VectorArray does in its nearest and
// farthest searches.
double Vector::DistanceSquared(const Vector& other) const
{
    const double dx = x - other.x;
    const double dy = y - other.y;
    const double dz = z - other.z;
    return dx * dx + dy * dy + dz * dz;
}

void Vector::SetMid(const Vector& a, const Vector& b)
{
    *this = (a + b) * 0.5;
}

void Vector::SetMax(const Vector& other)
{
    x = std::max(x, other.x);
    y = std::max(y, other.y);
    z = std::max(z, other.z);
}

void Vector::SetMin(const Vector& other)
{
    x = std::min(x, other.x);
    y = std::min(y, other.y);
    z = std::min(z, other.z);
}

void Vector::Abs()
{
    x = std::fabs(x);
    y = std::fabs(y);
    z = std::fabs(z);
}

void Vector::Reverse()
{
    x = -x;
    y = -y;
    z = -z;
}

void Vector::Square()
{
    x *= x;
    y *= y;
    z *= z;
}

void Vector::Sqrt()
{
    x = x < 0.0 ? 0.0 : std::sqrt(x);
    y = y < 0.0 ? 0.0 : std::sqrt(y);
    z = z < 0.0 ? 0.0 : std::sqrt(z);
}

// The comparison is strict, so a tolerance of 0 changes nothing. A component that is already 0
// counts as changed when tol is positive.
bool Vector::ZeroComponentsIfLessThanAbs(const double& tol)
{
    bool changed = false;
    for (double* c : {&x, &y, &z}) {
        if (std::fabs(*c) < tol) {
            *c = 0.0;
            changed = true;
        }
    }
    return changed;
}

void Vector::Perturb(unsigned char which, double d)
{
    switch (which) {
    case 0: x += d; break;
    case 1: y += d; break;
    case 2: z += d; break;
    case 3: x -= d; break;
    case 4: y -= d; break;
    case 5: z -= d; break;
    default: break;
    }
}

Vector2D Vector::Get2D() const
{
    return Vector2D(x, y);
}

void Vector::Set(const VectorFloat& other)
{
    x = other.x;
    y = other.y;
    z = other.z;
}

void Vector::Convert(const QorUnits::Profile& from, const QorUnits::Profile& to)
{
    x = QorUnits::Length::Convert(x, from, to);
    y = QorUnits::Length::Convert(y, from, to);
    z = QorUnits::Length::Convert(z, from, to);
}

// Seventeen significant digits in the precise form are enough to read back the same double; "%f"
// keeps six decimals.
void Vector::GetAsStrings(CStringArray& out, bool precise) const
{
    for (double c : {x, y, z})
        out.Add(precise ? MathText::Format("%.16e", c) : MathText::Format("%f", c));
}

bool Vector::SetFromStrings(const CStringArray& in, int first)
{
    // The sum is widened to 64 bits so that a first near the int limit cannot overflow. With three
    // strings, first = 0 passes and first = 1 fails.
    if (first < 0 || qint64(first) + 2 >= in.GetSize())
        return false;
    // Values are collected here first, so a bad third string cannot leave the vector half
    // replaced.
    double v[3];
    for (int i = 0; i < 3; ++i) {
        if (!MathText::ReadDouble(in.GetAt(first + i), v[i]))
            return false;
    }
    *this = Vector(v[0], v[1], v[2]);
    return true;
}

// Uses atan2 of the sine (length of the cross product) and the cosine (dot product), which stays
// accurate near 0 and 180 degrees, where acos alone loses digits. A zero vector counts as +Z, so
// against (1, 0, 0) it gives 90. Parallel or opposite vectors have no unique turning axis and
// report (0, 0, 1).
double Vector::AngleBetween(const Vector& other, Vector* axis) const
{
    Vector u(*this);
    Vector w(other);
    u.Normalize();
    w.Normalize();
    Vector cross;
    cross.CrossProduct(u, w);
    const double angle = std::atan2(cross.Length(), u.Dot(w)) / DTR;
    if (axis) {
        cross.Normalize();
        *axis = cross;
    }
    return angle;
}

double Vector::AngleBetween(const Vector& other) const
{
    return AngleBetween(other, nullptr);
}

// Reversing a copy brings the dot product to 0 or above: directions 150 degrees apart give 30.
double Vector::AngleBetweenIgnoreSign(const Vector& other) const
{
    Vector w(other);
    if (Dot(w) < 0.0)
        w.Reverse();
    return AngleBetween(w);
}

void Vector::AnglesBetween(const Vector& other, double& inPlane, double& polarDelta) const
{
    Vector rtpThis;
    Vector rtpOther;
    XYZtoRTP(&rtpThis);
    other.XYZtoRTP(&rtpOther);
    polarDelta = rtpThis.z - rtpOther.z;

    // With z removed, the turning axis of two non-zero flat vectors lies along Z, and its sign
    // tells the direction of the turn. From (1, 0, 0) to (0, -1, 0) the axis is (0, 0, -1), so the
    // 90 degrees become -90. Opposite directions get the axis (0, 0, 1) and stay at +180.
    const Vector flatThis(x, y, 0.0);
    const Vector flatOther(other.x, other.y, 0.0);
    Vector axis;
    inPlane = flatThis.AngleBetween(flatOther, &axis);
    if (axis.z < 0.0)
        inPlane = -inPlane;
}

// Projects the offset from a onto the unit axis. When a and b coincide the axis becomes +Z, and
// the result is the difference in z.
double Vector::DistanceAlongAxisToPoint(const Vector& a, const Vector& b) const
{
    Vector d = b - a;
    d.Normalize();
    return (*this - a).Dot(d);
}

double Vector::DistanceFromAxisToPoint(const Vector& a, const Vector& b) const
{
    Vector d = b - a;
    d.Normalize();
    const Vector q = *this - a;
    const double along = q.Dot(d);
    // Pythagoras: an offset (3, 4, 0) from an axis along X has along = 3 and 25 - 9 = 16, a
    // distance of 4. For a point on the line, rounding can push the difference slightly below 0,
    // hence the clamp before the root.
    const double radicand = q.Dot(q) - along * along;
    return radicand < 0.0 ? 0.0 : std::sqrt(radicand);
}

double Vector::DistanceFromAxisToPointOrFromEndToPoint(const Vector& a, const Vector& b) const
{
    // The position along the axis picks the case: before a, beyond b, or between them. Coincident
    // ends still work, because each of the three branches then gives the distance to that single
    // point.
    const double t = DistanceAlongAxisToPoint(a, b);
    if (t < 0.0)
        return Distance(a);
    if (t > a.Distance(b))
        return Distance(b);
    return DistanceFromAxisToPoint(a, b);
}

void Vector::XYZtoRTP(Vector* rtp) const
{
    if (!rtp)
        return;
    const double r = Length();
    if (r < 1e-14) {
        *rtp = Vector(0.0, 0.0, 0.0);
        return;
    }
    // On the Z axis theta is undefined and is set to 0, so (0, 0, -2) becomes (2, 0, 180).
    if (std::fabs(x) < 1e-14 && std::fabs(y) < 1e-14) {
        *rtp = Vector(r, 0.0, z >= 0.0 ? 0.0 : 180.0);
        return;
    }
    *rtp = Vector(r, std::atan2(y, x) / DTR, std::acos(z / r) / DTR);
}

// Reads x as the radius, y as theta about Z and z as phi measured from +Z: (2, 90, 90) gives (0,
// 2, 0) up to rounding.
void Vector::RTPtoXYZ(Vector* xyz) const
{
    if (!xyz)
        return;
    const double r = x;
    const double theta = y * DTR;
    const double phi = z * DTR;
    *xyz = Vector(r * std::sin(phi) * std::cos(theta), r * std::sin(phi) * std::sin(theta), r * std::cos(phi));
}

void Vector::XYZtoRTZ(Vector* rtz) const
{
    if (!rtz)
        return;
    const double r = std::sqrt(x * x + y * y);
    const double theta = (std::fabs(x) < 1e-14 && std::fabs(y) < 1e-14) ? 0.0 : std::atan2(y, x) / DTR;
    *rtz = Vector(r, theta, z);
}

void Vector::RTZtoXYZ(Vector* xyz) const
{
    if (!xyz)
        return;
    const double theta = y * DTR;
    *xyz = Vector(x * std::cos(theta), x * std::sin(theta), z);
}

Vector Vector::GetProjectedAnglesInDeg() const
{
    Vector u(*this);
    u.Normalize();
    // Clears rounding residue after normalising, so the limit is relative to the vector's length.
    // A y of -1e-17 beside x = -1 would otherwise turn the angle about Z from 180 into -180.
    u.ZeroComponentsIfLessThanAbs(1e-14);
    // Each angle sees only two components; where both are 0, atan2 gives 0. For (1, 0, 0) the
    // result is (0, 90, 0).
    return Vector(std::atan2(u.z, u.y) / DTR, std::atan2(u.x, u.z) / DTR, std::atan2(u.y, u.x) / DTR);
}

Vector Vector::GetProjectedAnglesInDeg(bool positive) const
{
    Vector angles = GetProjectedAnglesInDeg();
    angles.UnwrapAnglesByPreference(positive);
    return angles;
}

void Vector::UnwrapAnglesByPreference(bool positive)
{
    UnwrapAngleByPreference(&x, positive);
    UnwrapAngleByPreference(&y, positive);
    UnwrapAngleByPreference(&z, positive);
}

void Vector::GetProjectedAngleDescriptions(bool brief, QString& rx, QString& ry, QString& rz)
{
    if (brief) {
        rx = MathText::Translate(QStringLiteral("Rx from Y"));
        ry = MathText::Translate(QStringLiteral("Ry from Z"));
        rz = MathText::Translate(QStringLiteral("Rz from X"));
    } else {
        rx = MathText::Translate(QStringLiteral("Angle about +X from +Y in YZ plane"));
        ry = MathText::Translate(QStringLiteral("Angle about +Y from +Z in XZ plane"));
        rz = MathText::Translate(QStringLiteral("Angle about +Z from +X in XY plane"));
    }
}

Vector& Vector::operator+=(const Vector& other)
{
    Add(other);
    return *this;
}

Vector& Vector::operator-=(const Vector& other)
{
    Sub(other);
    return *this;
}

Vector& Vector::operator*=(double f)
{
    Scale(f);
    return *this;
}

Vector Vector::operator/(double d) const
{
    if (d == 0.0)
        return *this;
    return Vector(x / d, y / d, z / d);
}

Vector& Vector::operator/=(double d)
{
    const double f = 1.0 / d;
    Scale(f);
    return *this;
}

Vector Vector::operator*(const Vector& other) const
{
    Vector result;
    result.Cross(*this, other);
    return result;
}

Vector Vector::operator^(const Vector& other) const
{
    Vector result;
    result.CrossProduct(*this, other);
    return result;
}

// Later components count only when the earlier ones are equal: (1, 2, 3) comes before (1, 3, 0)
// because of y. Keys must not hold NaN, which compares as neither smaller nor larger and breaks
// the ordering.
bool operator<(const Vector& a, const Vector& b)
{
    if (a.x < b.x)
        return true;
    if (b.x < a.x)
        return false;
    if (a.y < b.y)
        return true;
    if (b.y < a.y)
        return false;
    return a.z < b.z;
}

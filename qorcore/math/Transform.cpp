#include "qorcore/math/Transform.h"

#include "qorcore/foundation/NumericHelpers.h"
#include "qorcore/math/GenVec.h"
#include "qorcore/math/Ray.h"
#include "platform/CArchive.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

IMPLEMENT_SERIAL(Transform, CObject, 0)

namespace {

using Mat3 = double[3][3];

// Below this |cos y| the second Euler angle is read from the combined angle that the lock leaves defined.
constexpr double kNearLock = 1e-6;

void RotX(double degrees, Mat3 r)
{
    const double c = std::cos(degrees * DTR), s = std::sin(degrees * DTR);
    const double v[3][3] = { { 1, 0, 0 }, { 0, c, -s }, { 0, s, c } };
    std::copy(&v[0][0], &v[0][0] + 9, &r[0][0]);
}

void RotY(double degrees, Mat3 r)
{
    const double c = std::cos(degrees * DTR), s = std::sin(degrees * DTR);
    const double v[3][3] = { { c, 0, s }, { 0, 1, 0 }, { -s, 0, c } };
    std::copy(&v[0][0], &v[0][0] + 9, &r[0][0]);
}

void RotZ(double degrees, Mat3 r)
{
    const double c = std::cos(degrees * DTR), s = std::sin(degrees * DTR);
    const double v[3][3] = { { c, -s, 0 }, { s, c, 0 }, { 0, 0, 1 } };
    std::copy(&v[0][0], &v[0][0] + 9, &r[0][0]);
}

// out = a * b; out may be a or b.
void Mul3(const Mat3 a, const Mat3 b, Mat3 out)
{
    double t[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    std::copy(&t[0][0], &t[0][0] + 9, &out[0][0]);
}

// R = first * second * third of the three elementary rotations given.
void Compose(void (*f1)(double, Mat3), double a1, void (*f2)(double, Mat3), double a2, void (*f3)(double, Mat3),
             double a3, Mat3 out)
{
    double r1[3][3], r2[3][3], r3[3][3];
    f1(a1, r1);
    f2(a2, r2);
    f3(a3, r3);
    Mul3(r1, r2, out);
    Mul3(out, r3, out);
}

// R = Rz Ry Rx from the cosines and sines of the three angles. A local function, so that Normalize has it inline:
// a member of a shared library is called through its symbol.
inline void RotationFromSinesCosines(double (*m)[4], double cx, double sx, double cy, double sy, double cz, double sz)
{
    m[0][0] = cz * cy;
    m[0][1] = cz * sy * sx - sz * cx;
    m[0][2] = cz * sy * cx + sz * sx;
    m[1][0] = sz * cy;
    m[1][1] = sz * sy * sx + cz * cx;
    m[1][2] = sz * sy * cx - cz * sx;
    // 0 - sy rather than -sy: a zero sine must give +0.0, as in the identity, not -0.0, which would make a
    // transform built from zero angles store different bytes than a default one.
    m[2][0] = 0.0 - sy;
    m[2][1] = cy * sx;
    m[2][2] = cy * cx;
}

// The re-orthonormalised R = Rz Ry Rx that reading the angles of a rotation and setting them again gives, from the
// only elements that reading looks at: the first column and the last row. Their sines and cosines follow from the
// arguments of the same atan2 calls: sin(atan2(y, x)) = y / h and cos(atan2(y, x)) = x / h, h = |(x, y)|. That is
// the same rotation to rounding without a single trigonometric call. False, with m untouched, near the gimbal
// lock and for a matrix that is no rotation at all: there the angles have to be read the careful way.
// Divisions rather than products with reciprocals: correctly rounded quotients match the library's sines and
// cosines to the last bit far more often, and near the lock the split between the first and last angle magnifies
// any last-bit difference of the frames multiplied before.
inline bool RotationThroughAtan2Arguments(double (*m)[4], double r00, double r10, double r20, double r21, double r22)
{
    const double c0 = r00 * r00 + r10 * r10;
    const double cosY = std::sqrt(c0);
    const double hy = std::sqrt(r20 * r20 + c0);
    const double cy = cosY / hy;
    const double hx2 = r21 * r21 + r22 * r22;
    // Written so that a NaN or an infinity anywhere fails the test.
    if (!(cy >= kNearLock && hx2 > 0.0 && hx2 <= std::numeric_limits<double>::max()))
        return false;
    const double hx = std::sqrt(hx2);
    RotationFromSinesCosines(m, r22 / hx, r21 / hx, cy, -r20 / hy, r00 / cosY, r10 / cosY);
    return true;
}

} // namespace

Transform::Transform()
{
    SetIdentity();
}

Transform::Transform(const Transform& other) : CObject()
{
    CopyRows012(other);
    SetRow3();
}

Transform::Transform(const double (*matrix)[4])
{
    Set(matrix);
    SetRow3();
}

Transform::Transform(double rx, double ry, double rz)
{
    SetIdentity();
    SetRotation(Vector(rx, ry, rz));
}

Transform::Transform(double rx, double ry, double rz, double tx, double ty, double tz)
{
    SetIdentity();
    SetRotation(Vector(rx, ry, rz));
    SetTranslation(Vector(tx, ty, tz));
}

void Transform::SetRow3()
{
    m[3][0] = m[3][1] = m[3][2] = 0.0;
    m[3][3] = 1.0;
}

void Transform::CopyRows012(const Transform& other)
{
    std::copy(&other.m[0][0], &other.m[0][0] + 12, &m[0][0]);
}

void Transform::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kMarker << BYTE(1);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j)
                ar << m[i][j];
        return;
    }
    // Everything is read before the matrix changes, so a stream that ends early leaves this transform as it was.
    double first = 0.0;
    ar >> first;
    if (first == kMarker) {
        BYTE version = 0;
        ar >> version; // every version so far has this layout
        double rows[3][4];
        for (auto& row : rows)
            for (double& v : row)
                ar >> v;
        std::copy(&rows[0][0], &rows[0][0] + 12, &m[0][0]);
        SetRow3();
        return;
    }
    // The older form: rotation angles in radians about X, Y and Z, then the translation as a Vector.
    double ry = 0.0, rz = 0.0;
    ar >> ry >> rz;
    Vector t;
    t.Serialize(ar);
    SetRotation(Vector(first / DTR, ry / DTR, rz / DTR));
    SetTranslation(t);
}

void Transform::SetIdentity()
{
    // One block copy: every default-constructed frame (frame lists sized up, temporaries) passes through here, and
    // a loop with a test per element cost several times the copy.
    static constexpr double identity[4][4] = {
        { 1.0, 0.0, 0.0, 0.0 }, { 0.0, 1.0, 0.0, 0.0 }, { 0.0, 0.0, 1.0, 0.0 }, { 0.0, 0.0, 0.0, 1.0 }
    };
    std::memcpy(m, identity, sizeof(m));
}

int Transform::IsIdentity() const
{
    return m[0][0] > 0.999999 && m[1][1] > 0.999999 && m[2][2] > 0.999999 && std::fabs(m[0][3]) < 1e-8
           && std::fabs(m[1][3]) < 1e-8 && std::fabs(m[2][3]) < 1e-8;
}

void Transform::Set(const Transform& other)
{
    CopyRows012(other);
}

void Transform::Set(const double (*matrix)[4])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = matrix[i][j];
}

void Transform::Get(double (*matrix)[4]) const
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            matrix[i][j] = m[i][j];
}

void Transform::SetTranslation(const Vector& t)
{
    m[0][3] = t.x;
    m[1][3] = t.y;
    m[2][3] = t.z;
}

void Transform::GetTranslation(Vector* t) const
{
    if (t)
        *t = GetTranslation();
}

Vector Transform::GetTranslation() const
{
    return Vector(m[0][3], m[1][3], m[2][3]);
}

void Transform::SetRotation(const Transform& other)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = other.m[i][j];
}

void Transform::SetTranslationRotation(const Vector& t, const Vector& r)
{
    SetTranslation(t);
    SetRotation(r);
}

void Transform::GetTranslationRotation(Vector& t, Vector& r) const
{
    GetTranslation(&t);
    GetRotation(&r);
}

void Transform::GetAxes(Vector* x, Vector* y, Vector* z) const
{
    if (x)
        *x = GetXAxis();
    if (y)
        *y = GetYAxis();
    if (z)
        *z = GetZAxis();
}

void Transform::SetAxes(const Vector& x, const Vector& y, const Vector& z)
{
    for (int i = 0; i < 3; ++i) {
        const Vector& axis = i == 0 ? x : (i == 1 ? y : z);
        m[0][i] = axis.x;
        m[1][i] = axis.y;
        m[2][i] = axis.z;
    }
    Normalize();
}

void Transform::GetRTZTranslation(Vector* rtz) const
{
    if (!rtz)
        return;
    const double r = std::sqrt(m[0][3] * m[0][3] + m[1][3] * m[1][3]);
    *rtz = Vector(r, r == 0.0 ? 0.0 : std::atan2(m[1][3], m[0][3]) / DTR, m[2][3]);
}

void Transform::SetRTZTranslation(const Vector& rtz)
{
    m[0][3] = rtz.x * std::cos(rtz.y * DTR);
    m[1][3] = rtz.x * std::sin(rtz.y * DTR);
    m[2][3] = rtz.z;
}

void Transform::GetRTPTranslation(Vector* rtp) const
{
    if (!rtp)
        return;
    const double r = GetTranslation().Length();
    if (r > 0.0)
        *rtp = Vector(r, std::atan2(m[1][3], m[0][3]) / DTR, std::acos(std::clamp(m[2][3] / r, -1.0, 1.0)) / DTR);
    else
        *rtp = Vector(0.0, 0.0, 0.0);
}

void Transform::SetRTPTranslation(const Vector& rtp)
{
    Vector xyz;
    rtp.RTPtoXYZ(&xyz);
    SetTranslation(xyz);
}

void Transform::Scale(double f)
{
    m[0][3] *= f;
    m[1][3] *= f;
    m[2][3] *= f;
}

void Transform::ScaleAllElements(const double& f)
{
    for (auto& row : m)
        for (double& v : row)
            v *= f;
}

Transform& Transform::operator+=(const Transform& other)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] += other.m[i][j];
    return *this;
}

void Transform::TransposeRot()
{
    std::swap(m[0][1], m[1][0]);
    std::swap(m[0][2], m[2][0]);
    std::swap(m[1][2], m[2][1]);
}

void Transform::MakeMatrixLeftHanded()
{
    m[0][1] = -m[0][1];
    m[1][1] = -m[1][1];
    m[2][1] = -m[2][1];
}

void Transform::MirrorAboutXYPlaneButKeepRightHanded()
{
    m[2][0] = -m[2][0];
    m[2][2] = -m[2][2];
    m[0][1] = -m[0][1];
    m[1][1] = -m[1][1];
    m[2][3] = -m[2][3];
}

void Transform::FlipZAxisWhilePreservingXAxis()
{
    SetAxes(GetXAxis(), GetYAxis() * -1.0, GetZAxis() * -1.0);
}

double Transform::MeasureOrthoNormal() const
{
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const double q = m[0][i] * m[0][j] + m[1][i] * m[1][j] + m[2][i] * m[2][j];
            sum += std::fabs(i == j ? q - 1.0 : q);
        }
    }
    return sum;
}

void Transform::SetRotation(const Vector& r)
{
    SetRotationFromSinesCosines(std::cos(r.x * DTR), std::sin(r.x * DTR), std::cos(r.y * DTR), std::sin(r.y * DTR),
                                std::cos(r.z * DTR), std::sin(r.z * DTR));
}

void Transform::SetRotationFromSinesCosines(double cx, double sx, double cy, double sy, double cz, double sz)
{
    RotationFromSinesCosines(m, cx, sx, cy, sy, cz, sz);
}

void Transform::GetRotation(Vector* r) const
{
    if (!r)
        return;
    const double radicand = m[0][0] * m[0][0] + m[1][0] * m[1][0];
    // 0 - m[2][0] for the same reason: an unrotated transform reads back +0.0 degrees, not -0.0.
    const double y = std::atan2(0.0 - m[2][0], radicand > 0.0 ? std::sqrt(radicand) : 0.0);
    double x, z;
    if (std::fabs(std::cos(y)) <= 1e-14) {
        // Gimbal lock: only x - z (or x + z) is defined; z is taken as 0.
        z = 0.0;
        x = std::atan2(m[0][1], m[1][1]);
        if (!(y > 0.0))
            x = -x;
    } else {
        z = std::atan2(m[1][0], m[0][0]);
        if (std::fabs(std::cos(y)) < kNearLock) {
            // Near the lock the elements that give z and x separately are tiny and, in a product of rotations,
            // mostly rounding: only the split between z and x is poorly defined there, while x - z (x + z below
            // the horizon) comes accurately from two large elements. Taking x from that keeps the angles
            // rebuilding the same rotation.
            const double combined = y > 0.0 ? std::atan2(m[0][1], m[1][1]) : std::atan2(-m[0][1], m[1][1]);
            x = y > 0.0 ? z + combined : combined - z;
            x = std::atan2(std::sin(x), std::cos(x));
        } else {
            x = std::atan2(m[2][1], m[2][2]);
        }
    }
    *r = Vector(x / DTR, y / DTR, z / DTR);
}

Vector Transform::GetRotation() const
{
    Vector r;
    GetRotation(&r);
    return r;
}

void Transform::SetZYXRotation(const Vector& r)
{
    double rot[3][3];
    Compose(RotX, r.x, RotY, r.y, RotZ, r.z, rot);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = rot[i][j];
}

void Transform::GetZYXRotation(Vector* r) const
{
    if (!r)
        return;
    const double y = std::atan2(m[0][2], std::sqrt(m[1][2] * m[1][2] + m[2][2] * m[2][2]));
    double x, z;
    if (std::fabs(std::cos(y)) <= 1e-14) {
        z = 0.0;
        x = std::atan2(m[1][0], m[1][1]);
        if (!(y > 0.0))
            x = -x;
    } else {
        z = std::atan2(-m[0][1], m[0][0]);
        if (std::fabs(std::cos(y)) < kNearLock) {
            // As in GetRotation: near the lock x + z (x - z below the horizon) is the well-defined part.
            const double combined = y > 0.0 ? std::atan2(m[1][0], m[1][1]) : std::atan2(-m[1][0], m[1][1]);
            x = y > 0.0 ? combined - z : z + combined;
            x = std::atan2(std::sin(x), std::cos(x));
        } else {
            x = std::atan2(-m[1][2], m[2][2]);
        }
    }
    *r = Vector(x / DTR, y / DTR, z / DTR);
}

void Transform::SetZYXEulerRotation(const Vector& r)
{
    SetRotation(Vector(r.z, r.y, r.x));
}

void Transform::GetZYXEulerRotation(Vector* r) const
{
    if (!r)
        return;
    GetRotation(r);
    std::swap(r->x, r->z);
}

void Transform::SetXYZEulerRotation(const Vector& r)
{
    SetZYXRotation(Vector(r.z, r.y, r.x));
}

void Transform::GetXYZEulerRotation(Vector* r) const
{
    if (!r)
        return;
    GetZYXRotation(r);
    std::swap(r->x, r->z);
}

void Transform::SetZYZEulerRotation(const Vector& r)
{
    double rot[3][3];
    Compose(RotZ, r.x, RotY, r.y, RotZ, r.z, rot);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = rot[i][j];
}

void Transform::GetZYZEulerRotation(Vector* r) const
{
    if (!r)
        return;
    const double b = std::atan2(std::sqrt(m[2][0] * m[2][0] + m[2][1] * m[2][1]), m[2][2]);
    double a, c;
    if (std::fabs(std::sin(b)) <= 1e-14) {
        a = 0.0;
        c = b < 90.0 * DTR ? std::atan2(-m[0][1], m[0][0]) : std::atan2(m[0][1], -m[0][0]);
    } else {
        a = std::atan2(m[1][2], m[0][2]);
        c = std::atan2(m[2][1], -m[2][0]);
    }
    *r = Vector(a / DTR, b / DTR, c / DTR);
}

void Transform::SetZXZEulerRotation(const Vector& r)
{
    double rot[3][3];
    Compose(RotZ, r.x, RotX, r.y, RotZ, r.z, rot);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = rot[i][j];
}

void Transform::SetZXYEulerRotation(const Vector& r)
{
    double rot[3][3];
    Compose(RotZ, r.x, RotX, r.y, RotY, r.z, rot);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = rot[i][j];
}

void Transform::SetRotation(const Vector& axis, double angle)
{
    const double c = std::cos(angle * DTR), s = std::sin(angle * DTR), v = 1.0 - c;
    const double x = axis.x, y = axis.y, z = axis.z;
    m[0][0] = c + x * x * v;
    m[0][1] = x * y * v - z * s;
    m[0][2] = x * z * v + y * s;
    m[1][0] = x * y * v + z * s;
    m[1][1] = c + y * y * v;
    m[1][2] = y * z * v - x * s;
    m[2][0] = x * z * v - y * s;
    m[2][1] = y * z * v + x * s;
    m[2][2] = c + z * z * v;
}

void Transform::GetRotation(Vector* axis, double* angle) const
{
    const double cosine = std::clamp((m[0][0] + m[1][1] + m[2][2] - 1.0) * 0.5, -1.0, 1.0);
    const double degrees = SafeACos(cosine) / DTR;
    if (angle)
        *angle = degrees;
    if (!axis)
        return;
    if (std::fabs(degrees) < 1e-14) {
        *axis = Vector(0.0, 0.0, 1.0);
        return;
    }
    Vector u(m[2][1] - m[1][2], m[0][2] - m[2][0], m[1][0] - m[0][1]);
    // The skew part is 2 sin(angle) u, which vanishes near a half turn and leaves only rounding. There the axis
    // comes from the symmetric part, u u^T = (R + R^T - 2 cos I) / (2 (1 - cos)), through its largest diagonal
    // term; the skew part, while it still has one, only chooses the sign.
    if (u.Length() < 1e-6) {
        const double k = 1.0 - cosine;
        const double d[3] = { (m[0][0] - cosine) / k, (m[1][1] - cosine) / k, (m[2][2] - cosine) / k };
        const int i = int(std::max_element(d, d + 3) - d);
        const double ui = std::sqrt(std::max(d[i], 0.0));
        Vector w;
        double* c[3] = { &w.x, &w.y, &w.z };
        for (int j = 0; j < 3; ++j)
            *c[j] = j == i ? ui : (m[i][j] + m[j][i]) / (2.0 * k * ui);
        if (w.Dot(u) < 0.0)
            w.Reverse();
        u = w;
    }
    u.Normalize();
    *axis = u;
}

void Transform::SetRotation(const GenVec& q)
{
    if (q.GetSize() < 4)
        return;
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    m[0][0] = 1 - 2 * y * y - 2 * z * z;
    m[0][1] = 2 * (x * y - w * z);
    m[0][2] = 2 * (x * z + w * y);
    m[1][0] = 2 * (x * y + w * z);
    m[1][1] = 1 - 2 * x * x - 2 * z * z;
    m[1][2] = 2 * (y * z - w * x);
    m[2][0] = 2 * (x * z - w * y);
    m[2][1] = 2 * (y * z + w * x);
    m[2][2] = 1 - 2 * x * x - 2 * y * y;
}

void Transform::GetRotation(GenVec* q) const
{
    if (!q)
        return;
    Vector axis;
    double angle = 0.0;
    GetRotation(&axis, &angle);
    const double h = angle * DTR * 0.5;
    q->Create(4, 1);
    (*q)[0] = axis.x * std::sin(h);
    (*q)[1] = axis.y * std::sin(h);
    (*q)[2] = axis.z * std::sin(h);
    (*q)[3] = std::cos(h);
}

void Transform::SetDenavitHartenberg(const double& alpha, const double& a, const double& d, const double& theta)
{
    SetDenavitHartenbergFromSinesCosines(std::cos(alpha * DTR), std::sin(alpha * DTR), a, d, std::cos(theta * DTR),
                                         std::sin(theta * DTR));
}

void Transform::SetHayatiRoberts(const double& p1, const double& p2, const double& p3, const double& p4,
                                 const double& p5)
{
    const double a = p1 * DTR, b = p2 * DTR;
    const double s = SafeSqrt(1.0 - a * a - b * b);
    const double h[4][4] = { { 1.0 - a * a / (1.0 + s), -a * b / (1.0 + s), a, p3 },
                             { -a * b / (1.0 + s), 1.0 - b * b / (1.0 + s), b, p4 },
                             { -a, -b, s, 0.0 },
                             { 0.0, 0.0, 0.0, 1.0 } };
    Transform turn;
    turn.SetRotation(Vector(0.0, 0.0, p5));
    Multiply(Transform(h), turn);
    SetRow3();
}

void Transform::Set(const Vector& origin, const Vector& z)
{
    Vector h(1.0, 2.0, 3.0);
    h.Normalize();
    Vector unitZ(z);
    unitZ.Normalize();
    if (std::fabs(unitZ.Dot(h)) > 0.95)
        h = Vector(1.0, -1.0, -1.0);
    Vector x, y;
    x.Cross(z, h);
    y.Cross(z, x);
    SetAxes(x, y, z);
    SetTranslation(origin);
}

void Transform::SetOrigPtXAxisPtXYPlanePt(const Vector& origin, const Vector& xPt, const Vector& planePt)
{
    Vector x = xPt - origin;
    x.Normalize();
    Vector z, y;
    z.Cross(x, planePt - origin);
    y.Cross(z, x);
    SetAxes(x, y, z); // writes the columns and normalises
    SetTranslation(origin);
}

void Transform::Set(const Vector* points)
{
    if (points)
        SetOrigPtXAxisPtXYPlanePt(points[0], points[1], points[2]);
}

void Transform::SetRotationZThenClockX(const Vector& z, const Vector& xHint)
{
    Vector unitZ(z), hint(xHint);
    unitZ.Normalize();
    hint.Normalize();
    const Vector y = unitZ * hint;
    const Vector x = y * unitZ;
    SetAxes(x, y, unitZ);
}

void Transform::SetRotationZThenClockY(const Vector& z, const Vector& yHint)
{
    Vector unitZ(z), hint(yHint);
    unitZ.Normalize();
    hint.Normalize();
    const Vector x = hint * unitZ;
    const Vector y = unitZ * x;
    SetAxes(x, y, unitZ);
}

void Transform::Rotate(double rx, double ry, double rz)
{
    Transform turn;
    turn.SetRotation(Vector(rx, ry, rz));
    MultiplyRot(turn, *this);
}

void Transform::Rotate(const Vector& axis, double angle)
{
    Transform turn;
    turn.SetRotation(axis, angle);
    MultiplyRot(turn, *this);
}

void Transform::Multiply(const Transform& a, const Transform& b)
{
    // Through a temporary, so that a or b may be this object.
    double r[3][4];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            r[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
        }
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = r[i][j];
}

void Transform::MultiplyRot(const Transform& a, const Transform& b)
{
    double r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = r[i][j];
}

Transform Transform::operator*(const Transform& other) const
{
    Transform result;
    result.Multiply(*this, other);
    return result;
}

void Transform::Multiply(const Vector& p, Vector* out) const
{
    if (out)
        *out = *this * p;
}

void Transform::MultiplyRot(const Vector& p, Vector* out) const
{
    if (!out)
        return;
    *out = Vector(m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z, m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z,
                  m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z);
}

double Transform::MultiplyPartial(const Vector& p, Axis i) const
{
    const int r = std::clamp(int(i), 0, 2);
    return m[r][0] * p.x + m[r][1] * p.y + m[r][2] * p.z + m[r][3];
}

void Transform::Multiply2D(const Vector& p, Vector* out) const
{
    if (!out)
        return;
    out->x = m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3];
    out->y = m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3];
}

void Transform::Multiply2DRot(const Vector& p, Vector* out) const
{
    if (!out)
        return;
    out->x = m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z;
    out->y = m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z;
}

void Transform::Invert(Transform* out) const
{
    if (!out)
        return;
    double r[4][4];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            r[i][j] = m[j][i];
        r[i][3] = -(m[0][i] * m[0][3] + m[1][i] * m[1][3] + m[2][i] * m[2][3]);
    }
    r[3][0] = r[3][1] = r[3][2] = 0.0;
    r[3][3] = 1.0;
    out->Transform::Set(r);
}

Ray Transform::operator*(const Ray& ray) const
{
    Ray mapped(ray);
    mapped.Multiply(*this);
    return mapped;
}

Transform Transform::operator!() const
{
    Transform inverse;
    Invert(&inverse);
    return inverse;
}

void Transform::Normalize()
{
    if (!RotationThroughAtan2Arguments(m, m[0][0], m[1][0], m[2][0], m[2][1], m[2][2]))
        NormalizeThroughAngleValues();
}

void Transform::MultiplyNormalized(const Transform& a, const Transform& b)
{
    // Row 3 of both frames is 0 0 0 1: its terms would add zeros to R and the translation of a as it is.
    const auto product = [&a, &b](int i, int j) {
        return a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    };
    const double t0 = product(0, 3) + a.m[0][3];
    const double t1 = product(1, 3) + a.m[1][3];
    const double t2 = product(2, 3) + a.m[2][3];
    const double r00 = product(0, 0), r10 = product(1, 0), r20 = product(2, 0);
    const double r21 = product(2, 1), r22 = product(2, 2);
    // Normalize writes all of R from five of its elements; the other four are needed only where it reads the
    // angles the careful way. Everything is read before this object is written: a or b may be this object.
    if (RotationThroughAtan2Arguments(m, r00, r10, r20, r21, r22)) {
        m[0][3] = t0;
        m[1][3] = t1;
        m[2][3] = t2;
        return;
    }
    const double r01 = product(0, 1), r02 = product(0, 2), r11 = product(1, 1), r12 = product(1, 2);
    const double r[3][4] = { { r00, r01, r02, t0 }, { r10, r11, r12, t1 }, { r20, r21, r22, t2 } };
    std::copy(&r[0][0], &r[0][0] + 12, &m[0][0]);
    NormalizeThroughAngleValues();
}

namespace {

// Two MultiplyNormalized products that cannot go side by side, one after the other. The first result is held back
// until the second product has read its arguments: out0 may be a1 or b1.
void MultiplyNormalizedOneByOne(Transform& out0, const Transform& a0, const Transform& b0, Transform& out1,
                                const Transform& a1, const Transform& b1)
{
    Transform first;
    first.MultiplyNormalized(a0, b0);
    out1.MultiplyNormalized(a1, b1);
    out0 = first;
}

#if defined(__SSE2__)
// Rows 0 to 2 of two frames, lane 0 of each element from the first, lane 1 from the second. Every operation on
// them below is the one MultiplyNormalized and RotationThroughAtan2Arguments perform, in the same order: IEEE
// arithmetic rounds each lane exactly as it rounds a single double.
using Lanes = __m128d;
struct FrameLanes
{
    Lanes m[3][4];
};

inline FrameLanes LoadLanes(const Transform& f0, const Transform& f1)
{
    FrameLanes lanes;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            lanes.m[i][j] = Lanes{ f0.m[i][j], f1.m[i][j] };
    return lanes;
}

inline void StoreLanes(const FrameLanes& lanes, Transform& f0, Transform& f1)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) {
            f0.m[i][j] = lanes.m[i][j][0];
            f1.m[i][j] = lanes.m[i][j][1];
        }
}

// Element (i, j) of the right factor in both lanes: from a pair of frames, or one frame taken by both lanes.
inline Lanes Element(const FrameLanes& b, int i, int j)
{
    return b.m[i][j];
}

inline Lanes Element(const Transform& b, int i, int j)
{
    return _mm_set1_pd(b.m[i][j]);
}

// out = the normalised products a * b of both lanes; false, with out untouched, when either lane has to go the
// careful way. Always inlined: as a call it took its frames through memory, and the chains' loop built the link's
// lanes in memory for it.
template <typename Right>
[[gnu::always_inline]] inline bool MultiplyNormalizedLanes(const FrameLanes& a, const Right& b, FrameLanes& out)
{
    const auto product = [&](int i, int j) {
        return a.m[i][0] * Element(b, 0, j) + a.m[i][1] * Element(b, 1, j) + a.m[i][2] * Element(b, 2, j);
    };
    const Lanes t0 = product(0, 3) + a.m[0][3];
    const Lanes t1 = product(1, 3) + a.m[1][3];
    const Lanes t2 = product(2, 3) + a.m[2][3];
    const Lanes r00 = product(0, 0), r10 = product(1, 0), r20 = product(2, 0);
    const Lanes r21 = product(2, 1), r22 = product(2, 2);

    const Lanes c0 = r00 * r00 + r10 * r10;
    const Lanes cosY = _mm_sqrt_pd(c0);
    const Lanes hy = _mm_sqrt_pd(r20 * r20 + c0);
    const Lanes cy = cosY / hy;
    const Lanes hx2 = r21 * r21 + r22 * r22;
    // The scalar test in both lanes at once; an ordered comparison is false for a NaN, as the scalar one is.
    const Lanes usable = _mm_and_pd(_mm_cmpge_pd(cy, _mm_set1_pd(kNearLock)),
                                    _mm_and_pd(_mm_cmpgt_pd(hx2, _mm_setzero_pd()),
                                               _mm_cmple_pd(hx2, _mm_set1_pd(std::numeric_limits<double>::max()))));
    if (_mm_movemask_pd(usable) != 3)
        return false;
    const Lanes hx = _mm_sqrt_pd(hx2);
    const Lanes cx = r22 / hx, sx = r21 / hx, sy = -r20 / hy, cz = r00 / cosY, sz = r10 / cosY;
    out.m[0][0] = cz * cy;
    out.m[0][1] = cz * sy * sx - sz * cx;
    out.m[0][2] = cz * sy * cx + sz * sx;
    out.m[0][3] = t0;
    out.m[1][0] = sz * cy;
    out.m[1][1] = sz * sy * sx + cz * cx;
    out.m[1][2] = sz * sy * cx - cz * sx;
    out.m[1][3] = t1;
    out.m[2][0] = Lanes{ 0.0, 0.0 } - sy;
    out.m[2][1] = cy * sx;
    out.m[2][2] = cy * cx;
    out.m[2][3] = t2;
    return true;
}
#endif

} // namespace

void Transform::MultiplyNormalizedPair(Transform& out0, const Transform& a0, const Transform& b0, Transform& out1,
                                       const Transform& a1, const Transform& b1)
{
#if defined(__SSE2__)
    FrameLanes product;
    if (MultiplyNormalizedLanes(LoadLanes(a0, a1), LoadLanes(b0, b1), product)) {
        StoreLanes(product, out0, out1);
        return;
    }
#endif
    MultiplyNormalizedOneByOne(out0, a0, b0, out1, a1, b1);
}

void Transform::MultiplyNormalizedChains(const Transform& start0, const Transform& start1,
                                         const Transform* const* links, Transform* const* out0, Transform* const* out1,
                                         int count)
{
#if defined(__SSE2__)
    // Each step's frames are read from where the step before left them, never back from the results; the two
    // buffers take turns instead of being copied.
    FrameLanes buffers[2];
    buffers[0] = LoadLanes(start0, start1);
    for (int k = 0; k < count; ++k) {
        const FrameLanes& previous = buffers[k & 1];
        FrameLanes& next = buffers[(k + 1) & 1];
        if (MultiplyNormalizedLanes(previous, *links[k], next)) {
            StoreLanes(next, *out0[k], *out1[k]);
            continue;
        }
        MultiplyNormalizedOneByOne(*out0[k], k > 0 ? *out0[k - 1] : start0, *links[k], *out1[k],
                                   k > 0 ? *out1[k - 1] : start1, *links[k]);
        next = LoadLanes(*out0[k], *out1[k]);
    }
#else
    for (int k = 0; k < count; ++k)
        MultiplyNormalizedOneByOne(*out0[k], k > 0 ? *out0[k - 1] : start0, *links[k], *out1[k],
                                   k > 0 ? *out1[k - 1] : start1, *links[k]);
#endif
}

void Transform::NormalizeThroughAngleValues()
{
    Vector angles;
    GetRotation(&angles);
    SetRotation(angles);
}

bool Transform::operator==(const Transform& other) const
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m[i][j] != other.m[i][j])
                return false;
    return true;
}

bool Transform::IsSameOrientation(const Transform& other, double tol) const
{
    if (*this == other)
        return true;
    const Transform delta = other * !(*this);
    Vector axis;
    double angle = 0.0;
    delta.GetRotation(&axis, &angle);
    return std::fabs(angle) < tol;
}

bool Transform::IsSameAxesIgnoringSign(const Transform& other, double tol) const
{
    if (GetXAxis().AngleBetweenIgnoreSign(other.GetXAxis()) > tol)
        return false;
    if (GetYAxis().AngleBetweenIgnoreSign(other.GetYAxis()) > tol)
        return false;
    if (GetZAxis().AngleBetweenIgnoreSign(other.GetZAxis()) > tol)
        return false;
    return true;
}

Transform Transform::GetMotionInAltFrame(const Transform& f) const
{
    Transform motion = !f * *this * f;
    motion.Transform::Normalize();
    return motion;
}

void Transform::GetRotationDeltasAsAngleAxisDeg(Vector& out) const
{
    Vector axis;
    double angle = 0.0;
    GetRotation(&axis, &angle);
    out = axis * angle;
}

void Transform::Perturb(unsigned char which, double d, double a)
{
    if (which < 6) {
        m[which % 3][3] += which < 3 ? d : -d;
        return;
    }
    if (which < 12) {
        const double angle = which < 9 ? a : -a;
        const int axis = (which - 6) % 3;
        const Transform turn(axis == 0 ? angle : 0.0, axis == 1 ? angle : 0.0, axis == 2 ? angle : 0.0);
        Multiply(turn, *this);
    }
    Normalize();
}

void Transform::ReportMotionComponentsInThisFrame(const Transform& from, const Transform& to, Vector& dT, Vector& dR,
                                                  double& angle) const
{
    const Vector d = to.GetTranslation() - from.GetTranslation();
    Transform change = !from * to;
    change.Normalize();
    Vector u;
    change.GetRotation(&u, &angle);
    Vector uParent;
    from.MultiplyRot(u, &uParent);

    Transform rotT;
    rotT.SetRotation(*this);
    rotT.TransposeRot();
    rotT.MultiplyRot(d, &dT);
    Vector uHere;
    rotT.MultiplyRot(uParent, &uHere);

    Transform turn;
    turn.SetRotation(uHere, angle);
    turn.GetRotation(&dR);
}

void Transform::ConvertBeginNormalToThetaPhiXY(const Vector& begin, const Vector& normal, double* theta, double* phi,
                                               double* x, double* y)
{
    Vector rtp;
    normal.XYZtoRTP(&rtp);
    Transform t;
    t.SetRotation(Vector(0.0, rtp.z, rtp.y));
    const Vector q = !t * begin;
    if (theta)
        *theta = rtp.y;
    if (phi)
        *phi = rtp.z;
    if (x)
        *x = q.x;
    if (y)
        *y = q.y;
}

void Transform::ConvertThetaPhiXYToBeginNormal(double theta, double phi, double x, double y, Vector* begin,
                                               Vector* normal)
{
    Transform t;
    t.SetRotation(Vector(0.0, phi, theta));
    if (begin)
        *begin = t * Vector(x, y, 0.0);
    if (normal)
        *normal = t.GetZAxis();
}

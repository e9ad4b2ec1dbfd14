#pragma once
// The rigid 4 x 4 homogeneous transform of the system: row-major, rotation R in the top-left 3 x 3 block (its
// columns are the frame's axes in the parent frame), translation in the last column; a point p maps to R p + t and
// A * B applies B first. Angles are degrees; the rotation angles (Rx, Ry, Rz) mean R = Rz Ry Rx.
//
// Row 3 is (0, 0, 0, 1) after every constructor, a load and a copy construction. Assignment and Set(Transform)
// copy rows 0 to 2 only; Set(double[4][4]), operator+= and ScaleAllElements are the only writers of row 3.
#include "platform/CObject.h"
#include "qorcore/math/Vector.h"

#include <QString>

class CArchive;
class GenVec;
class Ray;

class Transform : public CObject
{
    DECLARE_SERIAL(Transform)
public:
    enum Axis { XAxis = 0, YAxis = 1, ZAxis = 2 };

    // The first double of the current stored form; an older stream starts with an angle instead.
    static constexpr double kMarker = 3.1415927e292;

    Transform();
    Transform(const Transform& other);
    explicit Transform(const double (*matrix)[4]);
    Transform(double rx, double ry, double rz);
    Transform(double rx, double ry, double rz, double tx, double ty, double tz);
    ~Transform() override = default;

    // The marker double, a version byte 1 and rows 0 to 2; the older 48-byte form (three radians and a Vector)
    // is read too.
    void Serialize(CArchive& ar) override;

    // Re-orthonormalises R by reading its angles and setting them again.
    virtual void Normalize();
    // The same through the angle values themselves, their sines and cosines from the trigonometric functions.
    // The two agree to rounding; this one rounds the cosines of tiny angles to exactly 1, which matters where a
    // near-identity rotation is read back through its trace.
    void NormalizeThroughAngleValues();
    // The rigid inverse [R^T, -R^T t; 0 0 0 1]; out may be this object.
    virtual void Invert(Transform* out) const;

    // Rows 0 to 2; row 3 is 0 0 0 1 in both. Inline: forward kinematics copies a frame per link.
    Transform& operator=(const Transform& other)
    {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j)
                m[i][j] = other.m[i][j];
        return *this;
    }

    // Parts of the matrix.
    void SetIdentity();
    int IsIdentity() const;
    void Set(const Transform& other);
    void Set(const double (*matrix)[4]);
    void Get(double (*matrix)[4]) const;
    void SetTranslation(const Vector& t);
    void GetTranslation(Vector* t) const;
    Vector GetTranslation() const;
    void SetRotation(const Transform& other);
    void SetTranslationRotation(const Vector& t, const Vector& r);
    void GetTranslationRotation(Vector& t, Vector& r) const;
    Vector GetXAxis() const { return Vector(m[0][0], m[1][0], m[2][0]); }
    Vector GetYAxis() const { return Vector(m[0][1], m[1][1], m[2][1]); }
    Vector GetZAxis() const { return Vector(m[0][2], m[1][2], m[2][2]); }
    void GetAxes(Vector* x, Vector* y, Vector* z) const;
    // Writes the axes as columns of R, then normalises.
    void SetAxes(const Vector& x, const Vector& y, const Vector& z);
    void SetRotation(const Vector& x, const Vector& y, const Vector& z) { SetAxes(x, y, z); }
    void GetRTZTranslation(Vector* rtz) const;
    void SetRTZTranslation(const Vector& rtz);
    void GetRTPTranslation(Vector* rtp) const;
    void SetRTPTranslation(const Vector& rtp);
    // Multiplies the translation only.
    void Scale(double f);
    void ScaleAllElements(const double& f);
    Transform& operator+=(const Transform& other);
    void TransposeRot();
    void MakeMatrixLeftHanded();
    void MirrorAboutXYPlaneButKeepRightHanded();
    void FlipZAxisWhilePreservingXAxis();
    // 0 for an exact rotation; grows with the departure of R^T R from the identity.
    double MeasureOrthoNormal() const;

    // Rotations from and to angles (translation kept).
    void SetRotation(const Vector& r);                 // Rz(r.z) Ry(r.y) Rx(r.x)
    void SetXYZRotation(const Vector& r) { SetRotation(r); }
    void GetRotation(Vector* r) const;
    Vector GetRotation() const;
    void GetXYZRotation(Vector* r) const { GetRotation(r); }
    void SetZYXRotation(const Vector& r);              // Rx(r.x) Ry(r.y) Rz(r.z)
    void GetZYXRotation(Vector* r) const;
    void SetZYXEulerRotation(const Vector& r);         // Rz(r.x) Ry(r.y) Rx(r.z)
    void GetZYXEulerRotation(Vector* r) const;
    void SetXYZEulerRotation(const Vector& r);         // Rx(r.z) Ry(r.y) Rz(r.x)
    void GetXYZEulerRotation(Vector* r) const;
    void SetZYZEulerRotation(const Vector& r);         // Rz(r.x) Ry(r.y) Rz(r.z)
    void GetZYZEulerRotation(Vector* r) const;
    void SetZXZEulerRotation(const Vector& r);         // Rz(r.x) Rx(r.y) Rz(r.z)
    void SetZXYEulerRotation(const Vector& r);         // Rz(r.x) Rx(r.y) Ry(r.z)
    // Rotation by angle about a unit axis.
    void SetRotation(const Vector& axis, double angle);
    void GetRotation(Vector* axis, double* angle) const;
    void GetRotation(Vector& axis, double& angle) const { GetRotation(&axis, &angle); }
    // Unit quaternion (x, y, z, w), scalar last.
    void SetRotation(const GenVec& q);
    void GetRotation(GenVec* q) const;
    // this = RotX(alpha) TransX(a) RotZ(theta) TransZ(d); row 3 is not written.
    void SetDenavitHartenberg(const double& alpha, const double& a, const double& d, const double& theta);
    // The same from the cosines and sines of alpha and theta (callers that keep them between frames). Inline:
    // forward kinematics builds one per link and run.
    void SetDenavitHartenbergFromSinesCosines(double ca, double sa, double a, double d, double ct, double st)
    {
        // 0 - x rather than -x, as for the rotations: zero angles must give the identity's +0.0.
        m[0][0] = ct;
        m[0][1] = 0.0 - st;
        m[0][2] = 0.0;
        m[0][3] = a;
        m[1][0] = ca * st;
        m[1][1] = ca * ct;
        m[1][2] = 0.0 - sa;
        m[1][3] = 0.0 - sa * d;
        m[2][0] = sa * st;
        m[2][1] = sa * ct;
        m[2][2] = ca;
        m[2][3] = ca * d;
    }
    // Z direction from the first two parameters (degrees whose radian values are the X and Y components),
    // translation (p3, p4, 0), then a turn of p5 degrees about the new Z.
    void SetHayatiRoberts(const double& p1, const double& p2, const double& p3, const double& p4, const double& p5);

    // Frames from points and directions.
    void Set(const Vector& origin, const Vector& z);
    void SetOrigPtXAxisPtXYPlanePt(const Vector& origin, const Vector& xPt, const Vector& planePt);
    void Set(const Vector& origin, const Vector& xPt, const Vector& planePt)
    {
        SetOrigPtXAxisPtXYPlanePt(origin, xPt, planePt);
    }
    void Set(const Vector* points);
    void SetRotationZThenClockX(const Vector& z, const Vector& xHint);
    void SetRotationZThenClockY(const Vector& z, const Vector& yHint);
    // R becomes Rz(rz) Ry(ry) Rx(rx) * R; the translation stays.
    void Rotate(double rx, double ry, double rz);
    void Rotate(const Vector& axis, double angle);

    // Products.
    // Rows 0 to 2 of this = a * b; row 3 is not written. a or b may be this object.
    void Multiply(const Transform& a, const Transform& b);
    // Multiply(a, b) then Normalize(), for frames whose row 3 is 0 0 0 1, with only the products Normalize reads;
    // the same frame to rounding (a zero may differ in sign). a or b may be this object.
    void MultiplyNormalized(const Transform& a, const Transform& b);
    // out0.MultiplyNormalized(a0, b0) and out1.MultiplyNormalized(a1, b1), equal to them to the bit. The square
    // roots and divisions of the two run side by side in one vector register, where they cost about what those of
    // one frame alone cost: forward kinematics builds every link frame in the base and in the part this way. Any
    // argument may be any other.
    static void MultiplyNormalizedPair(Transform& out0, const Transform& a0, const Transform& b0, Transform& out1,
                                       const Transform& a1, const Transform& b1);
    // Two chains over the same link frames, each a MultiplyNormalized after the other and equal to it to the bit:
    // out0[k] = out0[k - 1] * links[k] from out0[-1] = start0, and out1 likewise from start1. No output may be a
    // start or a link frame.
    static void MultiplyNormalizedChains(const Transform& start0, const Transform& start1,
                                         const Transform* const* links, Transform* const* out0, Transform* const* out1,
                                         int count);
    // R of this = R(a) R(b); translation kept.
    void MultiplyRot(const Transform& a, const Transform& b);
    Transform operator*(const Transform& other) const;
    void Multiply(const Vector& p, Vector* out) const;
    // In the header: point products fill the innermost loops of the forward kinematics and the calibration's
    // columns, where a call costs as much as the product.
    Vector operator*(const Vector& p) const
    {
        return Vector(m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
                      m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
                      m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]);
    }
    void MultiplyRot(const Vector& p, Vector* out) const;
    double MultiplyPartial(const Vector& p, Axis i) const;
    // x and y of R p + t (of R p); out->z is not written.
    void Multiply2D(const Vector& p, Vector* out) const;
    void Multiply2DRot(const Vector& p, Vector* out) const;
    // A copy of the ray mapped by this transform.
    Ray operator*(const Ray& ray) const;
    Transform operator!() const;

    bool operator==(const Transform& other) const;
    bool operator!=(const Transform& other) const { return !(*this == other); }
    bool IsSameOrientation(const Transform& other, double tol) const;
    bool IsSameAxesIgnoringSign(const Transform& other, double tol) const;
    // inverse(f) * this * f, normalised.
    Transform GetMotionInAltFrame(const Transform& f) const;
    // Unit axis times angle in degrees.
    void GetRotationDeltasAsAngleAxisDeg(Vector& out) const;
    // which 0..2 adds d to tx, ty, tz, 3..5 subtracts it; 6..8 turns by a about X, Y, Z (from the left), 9..11
    // by -a; every value above 5 normalises.
    void Perturb(unsigned char which, double d, double a);
    // The motion from one frame to another in this frame's axes: translation change, rotation angles of the
    // turn, and its angle.
    void ReportMotionComponentsInThisFrame(const Transform& from, const Transform& to, Vector& dT, Vector& dR,
                                           double& angle) const;
    static void ConvertBeginNormalToThetaPhiXY(const Vector& begin, const Vector& normal, double* theta,
                                               double* phi, double* x, double* y);
    static void ConvertThetaPhiXYToBeginNormal(double theta, double phi, double x, double y, Vector* begin,
                                               Vector* normal);

    // Text files: one row tx, ty, tz, rx, ry, rz, or the four matrix rows, each value "%.16e".
    bool SaveToCSVFile(const QString& path) const;
    bool LoadFromCSVFile(const QString& path);
    bool SaveMatrixToCSVFile(const QString& path) const;
    bool LoadMatrixFromCSVFile(const QString& path);

    double m[4][4];

protected:
    // R = Rz Ry Rx from the cosines and sines of the three angles.
    void SetRotationFromSinesCosines(double cx, double sx, double cy, double sy, double cz, double sz);
    void SetRow3();
    void CopyRows012(const Transform& other);
};

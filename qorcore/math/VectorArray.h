#pragma once
// The owning list of points: measured and nominal point sets, fit inputs, polylines and clouds, with the
// statistics and searches that fits and calibrations need. Elements are copied in and deleted on removal.
//
// Extremum searches start from the values 1000000 and -1000000 (1e9 and 1e16 for squared distances), not from the
// first element, so points beyond those bounds are not found by them.
#include "platform/Arrays.h"
#include "qorcore/foundation/QorObArray.h"
#include "qorcore/math/Vector.h"

class CArchive;
class ScalingTransform;
class Transform;

class VectorArray : public CObject
{
    DECLARE_SERIAL(VectorArray)
public:
    VectorArray() = default;
    VectorArray(const VectorArray& other);
    ~VectorArray() override = default;

    // Version byte 0, then the object array (count, then each point with its class tag).
    void Serialize(CArchive& ar) override;

    // Copies the other's points into this list.
    virtual VectorArray& operator=(const VectorArray& other);

    qint64 GetSize() const { return qint64(m_points.GetSize()); }
    qint64 GetUpperBound() const { return GetSize() - 1; }
    bool IsIndexValid(qint64 i) const { return i >= 0 && i < GetSize(); }
    // An index outside the list raises the invalid-argument exception.
    Vector& operator[](qint64 i) const { return Get(i); }
    Vector& Get(qint64 i) const;
    Vector& GetLastElement() const;

    qint64 Add(const Vector& p);
    void Append(const VectorArray& other);
    // Clears out, then fills it with copies of this list's points.
    void Copy(VectorArray* out) const;
    void DeleteAndRemoveAt(qint64 i);
    void Clear() { m_points.DeleteAll(); }
    void RemoveAll() { Clear(); }
    void Scale(double f);
    // Every point p becomes t * p through the point's own assignment, so names survive.
    void TransformAll(const ScalingTransform& t);
    bool Compare(const VectorArray& other, const double& tol) const;
    int CheckForProximity(const Vector& p, double tol) const;

    // Statistics; functions returning int give 1 on success and 0 (output untouched) for too few points.
    void Average(Vector* out) const;
    Vector Average() const;
    int StandardDeviation(Vector* out) const;
    int StandardDeviationMeanZero(Vector* out) const;
    int RMS(Vector* out) const;
    int RMSLength(double* out) const;
    double MaxLength() const;
    bool GetMinAndMax(Vector& min, Vector& max) const;
    bool FindCubeOfLargestExtents(double& minX, double& maxX, double& minY, double& maxY, double& minZ,
                                  double& maxZ) const;
    bool FindPointWithMinX(Vector& p) const;
    bool FindPointWithMaxX(Vector& p) const;
    bool FindPointWithMinY(Vector& p) const;
    bool FindPointWithMaxY(Vector& p) const;
    bool FindPointWithMinZ(Vector& p) const;
    bool FindPointWithMaxZ(Vector& p) const;

    // Searches.
    bool FindClosestPoint(const Vector& p, qint64& index) const;
    bool FindFarthestPoint(const Vector& p, int* index) const;
    // Among the points not chosen, the one farthest from every chosen point.
    bool FindFarthestPoint(const CDWordArray& chosen, quint64& index) const;
    bool Find2FarthestPoints(int* i, int* j) const;
    bool Find2FarthestPointsInXY(Vector& a, Vector& b) const;
    int Find3FarthestPoints(int* i, int* j, int* k) const;
    int Find4FarthestPoints(int* i, int* j, int* k, int* l) const;
    // A spread-out subset of n points.
    bool GetFarthestPoints(quint32 n, CDWordArray& indices) const;
    bool GetFarthestPoints(quint32 n, VectorArray& out) const;
    // Appends copies of the points at the indices (out is not cleared).
    void GetSubsetFromIndices(const CDWordArray& indices, VectorArray& out) const;
    bool Find2ClosestPoints(int* i, int* j) const;
    int RHRClockingNormal(Vector& normal) const;
    // The points lowest and highest along the Z axis of t, and their feet on that axis.
    bool GetExtremaAlongZAxis(const Transform& t, Vector& low, Vector& high, Vector& lowOnAxis,
                              Vector& highOnAxis) const;

    // Deletes every point closer than tol to the point kept before it; returns how many were deleted.
    int FilterCoincidentConsecutivePoints(const double& tol);
    // The polyline length.
    double ComputeOrderedLength() const;
    // Ascending by x (key 0), y (1), z (2) or length (3); other keys leave the order alone.
    void Sort(unsigned char key);

protected:
    // Takes over a new point of any class derived from Vector.
    qint64 AddOwned(std::unique_ptr<Vector> p);
    void AppendCopies(const VectorArray& other);

    QorObArray<Vector> m_points;

private:
    bool FindPointWithExtreme(Vector& p, int component, bool smallest) const;
};

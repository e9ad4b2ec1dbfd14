#pragma once
// An owning, storable list of transforms with the statistics that repeated frame measurements need: the average
// frame and the spreads of translation and rotation.
#include "platform/CObject.h"
#include "qorcore/foundation/QorObArray.h"
#include "qorcore/math/Transform.h"

class CArchive;

class TransformArray : public CObject
{
    DECLARE_SERIAL(TransformArray)
public:
    TransformArray() = default;
    TransformArray(const TransformArray& other);
    ~TransformArray() override = default;

    // Version byte 0, then the object array of tagged transforms.
    void Serialize(CArchive& ar) override;

    qint64 GetSize() const { return qint64(m_items.GetSize()); }
    // An index outside the list raises the invalid-argument exception.
    Transform& operator[](qint64 i) const;
    qint64 Add(const Transform& t);
    // Clears out, then fills it with copies of this list's transforms.
    void Copy(TransformArray* out) const;
    TransformArray& operator=(const TransformArray& other);
    void Clear() { m_items.DeleteAll(); }

    // Multiplies every translation by f.
    void Scale(const double& f);
    // Every element E becomes t * E.
    void Multiply(const Transform& t);
    // Every element, read as a motion (turn about an axis and a translation), is expressed in the parent frame of
    // t; the translation of t plays no part.
    void MapDeltas(const Transform& t);

    // The centroid of the translations with the normalised mean of the rotation quaternions; the identity for an
    // empty list.
    Transform Average() const;
    // Spreads about zero of translations, translation lengths, rotation angles and axis-angle angles. With fewer
    // than two elements the vectors are left unwritten and the numbers are 0.
    void StdDev(Vector* dT, double* dLength, Vector* dR, double* dAngle) const;
    // Spreads about the mean of translations and rotation angles.
    void StdDevMeanZero(Vector* dT, Vector* dR) const;

private:
    QorObArray<Transform> m_items;
};

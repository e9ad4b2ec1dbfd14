/*
 * Keeps copies of transforms in an owning list and works on them in place or reduces them to
 * statistics. Element access goes through the bounds-checked index operator, whose reference lets
 * the in-place operations write straight into the stored objects. Copy construction and assignment
 * both run through Copy, which appends by Add. The statistics gather translations and rotation
 * values into temporary arrays and leave the list unchanged.
 */
#include "qorcore/math/TransformArray.h"

#include "qorcore/math/DoubleArray.h"
#include "qorcore/math/GenVec.h"
#include "qorcore/math/VectorArray.h"
#include "platform/CArchive.h"

IMPLEMENT_SERIAL(TransformArray, CObject, 0)

TransformArray::TransformArray(const TransformArray& other) : CObject()
{
    other.Copy(this);
}

void TransformArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << BYTE(0);
    } else {
        BYTE version = 0;
        ar >> version;  // not examined: every version has this layout
    }
    m_items.SerializeObArray(ar);
}

Transform& TransformArray::operator[](qint64 i) const
{
    // Tested while still signed: after the cast a negative index would be a huge positive one.
    if (i < 0 || i >= GetSize())
        AfxThrowInvalidArgException();
    return m_items.Get(quint64(i));
}

qint64 TransformArray::Add(const Transform& t)
{
    // Held as a plain Transform whatever the argument's class: that is what the list stores.
    return qint64(m_items.Add(std::make_unique<Transform>(t)));
}

void TransformArray::Copy(TransformArray* out) const
{
    // Copying onto itself must stop here, since Clear would empty the source before the loop reads
    // it; self-assignment relies on this.
    if (!out || out == this)
        return;
    out->Clear();
    for (qint64 i = 0; i < GetSize(); ++i)
        out->Add((*this)[i]);
}

TransformArray& TransformArray::operator=(const TransformArray& other)
{
    other.Copy(this);
    return *this;
}

void TransformArray::Scale(const double& f)
{
    for (qint64 i = 0; i < GetSize(); ++i)
        (*this)[i].Scale(f);
}

void TransformArray::Multiply(const Transform& t)
{
    for (qint64 i = 0; i < GetSize(); ++i) {
        Transform& e = (*this)[i];
        // The product goes from the left, with e as both operand and result, which
        // Transform::Multiply permits.
        e.Multiply(t, e);
    }
}

void TransformArray::MapDeltas(const Transform& t)
{
    for (qint64 i = 0; i < GetSize(); ++i) {
        Transform& e = (*this)[i];
        Vector axis;
        double angle = 0.0;
        e.GetRotation(&axis, &angle);
        Vector mappedAxis, mappedTranslation;
        // Turning the axis by R of t and keeping the angle gives R E R^T without a matrix product.
        // With t a 90 degree turn about Z, a 10 degree turn about X with translation (5, 0, 0)
        // becomes 10 degrees about Y with (0, 5, 0).
        t.MultiplyRot(axis, &mappedAxis);
        t.MultiplyRot(e.GetTranslation(), &mappedTranslation);
        e.SetRotation(mappedAxis, angle);
        e.SetTranslation(mappedTranslation);
    }
}

Transform TransformArray::Average() const
{
    Transform average;
    if (GetSize() == 0)
        return average;
    VectorArray translations;
    DoubleArray components[4];
    GenVec first;
    for (qint64 i = 0; i < GetSize(); ++i) {
        const Transform& e = (*this)[i];
        translations.Add(e.GetTranslation());
        GenVec q;
        e.GetRotation(&q);
        if (i == 0) {
            first = q;
        } else {
            // q and -q are the same rotation: each is taken on the side of the first, so that turns near a half
            // turn about opposite-looking axes do not cancel out.
            double dot = 0.0;
            for (int c = 0; c < 4; ++c)
                dot += q[c] * first[c];
            if (dot < 0.0)
                q.Scale(-1.0);
        }
        for (int c = 0; c < 4; ++c)
            components[c].Add(q[c]);
    }
    GenVec mean(4, 1);
    for (int c = 0; c < 4; ++c)
        mean[c] = components[c].Average();
    // Averaging shortens the quaternion, and SetRotation takes a unit one. Turns of 0 and 90
    // degrees about Z average to (0, 0, 0.354, 0.854), which normalises to (0, 0, 0.383, 0.924), a
    // turn of 45 degrees.
    mean.Normalize();
    average.SetRotation(mean);
    average.SetTranslation(translations.Average());
    return average;
}

void TransformArray::StdDev(Vector* dT, double* dLength, Vector* dR, double* dAngle) const
{
    VectorArray translations, rotations;
    DoubleArray lengths, angles;
    for (qint64 i = 0; i < GetSize(); ++i) {
        const Transform& e = (*this)[i];
        translations.Add(e.GetTranslation());
        rotations.Add(e.GetRotation());
        lengths.Add(e.GetTranslation().Length());
        Vector axis;
        double angle = 0.0;
        e.GetRotation(&axis, &angle);
        angles.Add(angle);
    }
    translations.StandardDeviation(dT);
    rotations.StandardDeviation(dR);
    // Either number may be skipped by passing null.
    if (dLength)
        *dLength = lengths.StandardDeviation();
    if (dAngle)
        *dAngle = angles.StandardDeviation();
}

void TransformArray::StdDevMeanZero(Vector* dT, Vector* dR) const
{
    VectorArray translations, rotations;
    for (qint64 i = 0; i < GetSize(); ++i) {
        translations.Add((*this)[i].GetTranslation());
        rotations.Add((*this)[i].GetRotation());
    }
    translations.StandardDeviationMeanZero(dT);
    rotations.StandardDeviationMeanZero(dR);
}

#pragma once
// Geometry exchanged between the host and an instrument interface: a base with two texts and a list of texts, and
// one class per kind of geometry. What the texts and the kinds' single values mean is the host's affair.
//
// Assignment through a KVIPGeom reference is virtual: every kind copies its whole object when the source is of its
// own kind, and only the base fields otherwise. Lists of geometry clone their elements through that assignment, so
// a copied list keeps each kind's own values.
#include "platform/Arrays.h"
#include "qorcore/foundation/QorObArray.h"
#include "qorcore/math/Transform.h"
#include "qorcore/math/Vector.h"
#include "qorcore/math/VectorArray.h"

#include <QString>
#include <memory>

class KVIPGeom : public CObject
{
    DECLARE_SERIAL(KVIPGeom)
public:
    static constexpr BYTE kVersion = 1;

    KVIPGeom() = default;
    KVIPGeom(const KVIPGeom& other) = default;
    // Copies the base fields.
    virtual KVIPGeom& operator=(const KVIPGeom& other);

    void Serialize(CArchive& ar) override;

    QString m_text1;
    QString m_text2; // [since 1]
    CStringArray m_texts;
};

// What every kind shares: the virtual assignment copies the whole object when the source is of the same kind.
template <class Kind>
class KVIPGeomKind : public KVIPGeom
{
public:
    KVIPGeom& operator=(const KVIPGeom& other) override
    {
        if (const auto* same = dynamic_cast<const Kind*>(&other))
            static_cast<Kind&>(*this) = *same;
        else
            KVIPGeom::operator=(other);
        return *this;
    }

protected:
    KVIPGeomKind() = default;
};

class KVIPGeomCircle : public KVIPGeomKind<KVIPGeomCircle>
{
    DECLARE_SERIAL(KVIPGeomCircle)
public:
    static constexpr BYTE kVersion = 0;

    KVIPGeomCircle() = default;
    KVIPGeomCircle(const KVIPGeomCircle& other) = default;
    KVIPGeomCircle& operator=(const KVIPGeomCircle& other) = default;
    using KVIPGeomKind::operator=;

    void Serialize(CArchive& ar) override;

    qint64 m_value = 0; // carried bit for bit
    Transform m_frame;
};

class KVIPGeomCone : public KVIPGeomKind<KVIPGeomCone>
{
    DECLARE_SERIAL(KVIPGeomCone)
public:
    static constexpr BYTE kVersion = 0;

    KVIPGeomCone() = default;
    KVIPGeomCone(const KVIPGeomCone& other) = default;
    KVIPGeomCone& operator=(const KVIPGeomCone& other) = default;
    using KVIPGeomKind::operator=;

    void Serialize(CArchive& ar) override;

    double m_value1 = 20.0;
    double m_value2 = 5.0;
    Transform m_frame;
};

class KVIPGeomCylinder : public KVIPGeomKind<KVIPGeomCylinder>
{
    DECLARE_SERIAL(KVIPGeomCylinder)
public:
    static constexpr BYTE kVersion = 1;

    KVIPGeomCylinder() = default;
    KVIPGeomCylinder(const KVIPGeomCylinder& other) = default;
    KVIPGeomCylinder& operator=(const KVIPGeomCylinder& other) = default;
    using KVIPGeomKind::operator=;

    void Serialize(CArchive& ar) override;

    qint64 m_value = 0; // carried bit for bit
    Vector m_vector1;
    Vector m_vector2;
    Transform m_frame; // [since 1]
};

class KVIPGeomFrame : public KVIPGeomKind<KVIPGeomFrame>
{
    DECLARE_SERIAL(KVIPGeomFrame)
public:
    static constexpr BYTE kVersion = 4;

    KVIPGeomFrame() = default;
    KVIPGeomFrame(const KVIPGeomFrame& other) = default;
    KVIPGeomFrame& operator=(const KVIPGeomFrame& other) = default;
    using KVIPGeomKind::operator=;

    void Serialize(CArchive& ar) override;

    qint32 m_value1 = 0;
    qint32 m_value2 = 0; // [since 1]
    qint32 m_value3 = 0; // [since 2]
    qint64 m_eight1 = 0; // [since 3] carried bit for bit
    qint64 m_eight2 = 0; // [since 3] carried bit for bit
    qint32 m_value4 = 0; // [since 4]
    Transform m_frame;
};

class KVIPGeomLine : public KVIPGeomKind<KVIPGeomLine>
{
    DECLARE_SERIAL(KVIPGeomLine)
public:
    static constexpr BYTE kVersion = 0;

    KVIPGeomLine() = default;
    KVIPGeomLine(const KVIPGeomLine& other) = default;
    KVIPGeomLine& operator=(const KVIPGeomLine& other) = default;
    using KVIPGeomKind::operator=;

    void Serialize(CArchive& ar) override;

    qint32 m_value = 0;
    Vector m_vector1;
    Vector m_vector2;
};

class KVIPGeomPlane : public KVIPGeomKind<KVIPGeomPlane>
{
    DECLARE_SERIAL(KVIPGeomPlane)
public:
    static constexpr BYTE kVersion = 0;

    KVIPGeomPlane() = default;
    KVIPGeomPlane(const KVIPGeomPlane& other) = default;
    KVIPGeomPlane& operator=(const KVIPGeomPlane& other) = default;
    using KVIPGeomKind::operator=;

    void Serialize(CArchive& ar) override;

    Transform m_frame;
    VectorArray m_points;
};

class KVIPGeomSphere : public KVIPGeomKind<KVIPGeomSphere>
{
    DECLARE_SERIAL(KVIPGeomSphere)
public:
    static constexpr BYTE kVersion = 0;

    KVIPGeomSphere() = default;
    KVIPGeomSphere(const KVIPGeomSphere& other) = default;
    KVIPGeomSphere& operator=(const KVIPGeomSphere& other) = default;
    using KVIPGeomKind::operator=;

    void Serialize(CArchive& ar) override;

    qint64 m_value = 0; // carried bit for bit
    Vector m_center;
};

// A list of geometry of any kind; the list owns its elements.
class KVIPGeomArray : public CObject
{
    DECLARE_SERIAL(KVIPGeomArray)
public:
    static constexpr BYTE kVersion = 0;

    KVIPGeomArray() = default;
    void Serialize(CArchive& ar) override;

    // Each appends the object itself.
    void AddCylinder(std::unique_ptr<KVIPGeomCylinder> cylinder) { m_geometry.Add(std::move(cylinder)); }
    void AddPlane(std::unique_ptr<KVIPGeomPlane> plane) { m_geometry.Add(std::move(plane)); }
    void AddSphere(std::unique_ptr<KVIPGeomSphere> sphere) { m_geometry.Add(std::move(sphere)); }

    QorObArray<KVIPGeom> m_geometry;
};

// Asks the host to construct a mirror about a plane.
class KVIPConstructMirrorFromPlane : public CObject
{
    DECLARE_SERIAL(KVIPConstructMirrorFromPlane)
public:
    static constexpr BYTE kVersion = 0;

    KVIPConstructMirrorFromPlane();
    KVIPConstructMirrorFromPlane(const KVIPConstructMirrorFromPlane& other);
    KVIPConstructMirrorFromPlane& operator=(const KVIPConstructMirrorFromPlane& other);

    // The plane is stored as a member: its own stored form with no class tag.
    void Serialize(CArchive& ar) override;

    KVIPGeomPlane& GetPlane() { return *m_plane; }
    const KVIPGeomPlane& GetPlane() const { return *m_plane; }

    QString m_text;

private:
    std::unique_ptr<KVIPGeomPlane> m_plane;
};

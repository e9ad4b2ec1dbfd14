// Geometry messages: stored forms against bytes worked out by hand, the older versions, the virtual assignment
// that lets a list of geometry copy each kind whole, and lists that hold something other than geometry.
#include "LinkTestBytes.h"
#include "StoredFormTable.h"

#include "qorcore/link/messages/KVIPGeom.h"

#include <gtest/gtest.h>

using namespace linktest;
using TestBytes::ExpectStoredForms;
using TestBytes::StoreObject;

namespace {

// The base part as the fixtures fill it: texts "a" and "b" and the list ("x").
template <class Kind>
std::unique_ptr<Kind> filled()
{
    // Only the base fields are set. What the kind adds keeps its defaults until the caller changes
    // it, so each fixture shows just the fields it names.
    auto g = std::make_unique<Kind>();
    g->m_text1 = QStringLiteral("a");
    g->m_text2 = QStringLiteral("b");
    g->m_texts.Add(QStringLiteral("x"));
    return g;
}

// The leading byte is the base part's version, 1 here; 0100 is the two-byte count of the text
// list, low byte first.
QByteArray geomBaseBytes()
{
    return hex("01") + ustr("a") + ustr("b") + hex("0100") + ustr("x");
}

std::unique_ptr<KVIPGeomPlane> plane()
{
    auto p = filled<KVIPGeomPlane>();
    // Differs from the identity, so a frame that was skipped or reset changes the stored bytes.
    p->m_frame = Transform(0, 0, 0, 1, 2, 3);
    p->m_points.Add(Vector(1, 2, 3));
    return p;
}

QByteArray planeBytes()
{
    Transform moved(0, 0, 0, 1, 2, 3);
    // The frame comes before the points. Its bytes are taken from StoreObject, so this checks
    // where the transform stands and not its own layout. The point is an object in a list and
    // therefore carries its class name, unlike the vectors that are plain fields.
    return geomBaseBytes() + hex("00") + StoreObject(moved) + hex("00 0100") + newClass("Vector") + vector123();
}

std::unique_ptr<KVIPGeomFrame> frame()
{
    auto f = filled<KVIPGeomFrame>();
    f->m_value1 = 1;
    f->m_value2 = 2;
    f->m_value3 = 3;
    // Each byte is different, so a wrong order or a value cut to 32 bits would show: it is stored
    // as 08 07 06 05 04 03 02 01. The -2 of the next field checks the sign in the same way, as fe
    // followed by seven ff.
    f->m_eight1 = 0x0102030405060708ll;
    f->m_eight2 = -2;
    f->m_value4 = 4;
    return f;
}

} // namespace

TEST(GeometryMessages, StoredFormsAndRoundTrips)
{
    // Each row has a label, a function that builds the object and the bytes it must be stored as.
    // After the base part comes the kind's own version byte, 04 for the frame and 01 for the
    // cylinder, then its fields.
    ExpectStoredForms({
        { "base", [] { return filled<KVIPGeom>(); }, geomBaseBytes() },
        { "circle",
          [] {
              // Stored in eight bytes, 09 first. The untouched frame follows as the identity.
              auto g = filled<KVIPGeomCircle>();
              g->m_value = 9;
              return g;
          },
          geomBaseBytes() + hex("00 0900000000000000") + identity() },
        { "cone at its default values", [] { return filled<KVIPGeomCone>(); },
          geomBaseBytes() + hex("00 0000000000003440 0000000000001440") + identity() },
        { "cylinder",
          [] {
              auto g = filled<KVIPGeomCylinder>();
              // Only the second vector is set; the first stays zero, so a swap of the two would be
              // seen.
              g->m_value = 1;
              g->m_vector2 = Vector(1, 2, 3);
              return g;
          },
          geomBaseBytes() + hex("01 0100000000000000") + zeroVector() + vector123() + identity() },
        { "frame", [] { return frame(); },
          geomBaseBytes() + hex("04 01000000 02000000 03000000 0807060504030201 feffffffffffffff 04000000")
              + identity() },
        { "line",
          [] {
              // Here the value takes four bytes, so -1 is ffffffff, and no transform follows the
              // vectors.
              auto g = filled<KVIPGeomLine>();
              g->m_value = -1;
              g->m_vector1 = Vector(1, 2, 3);
              return g;
          },
          geomBaseBytes() + hex("00 ffffffff") + vector123() + zeroVector() },
        { "plane", [] { return plane(); }, planeBytes() },
        { "sphere",
          [] {
              auto g = filled<KVIPGeomSphere>();
              g->m_center = Vector(1, 2, 3);
              return g;
          },
          geomBaseBytes() + hex("00 0000000000000000") + vector123() },
        { "a cone and a plane in a list",
          [] {
              auto list = std::make_unique<KVIPGeomArray>();
              // In a list each element is preceded by its class name, in the order of adding.
              // AddPlane appends to the same list as Add.
              list->m_geometry.Add(filled<KVIPGeomCone>());
              list->AddPlane(plane());
              return list;
          },
          hex("00 0200") + newClass("KVIPGeomCone") + geomBaseBytes() + hex("00 0000000000003440 0000000000001440")
              + identity() + newClass("KVIPGeomPlane") + planeBytes() },
        { "mirror about a plane, the plane without a tag",
          [] {
              auto m = std::make_unique<KVIPConstructMirrorFromPlane>();
              m->m_text = QStringLiteral("m");
              // GetPlane gives access to the plane held inside the message, so the fixture is
              // assigned into it and its temporary object may go at the end of the line.
              m->GetPlane() = *plane();
              return m;
          },
          hex("00") + ustr("m") + planeBytes() },
    });
}

TEST(GeometryMessages, OlderVersionsKeepTheLaterFieldsAtTheirDefaults)
{
    KVIPGeomCylinder cylinder;
    // Version 0 of the base part stores the first text and the list but no second text. The value
    // set beforehand shows that loading leaves the field alone instead of clearing it.
    cylinder.m_text2 = QStringLiteral("kept");
    EXPECT_TRUE(TestBytes::LoadObject(
        hex("00") + ustr("a") + hex("0000 00 0100000000000000") + vector123() + vector123(), cylinder));
    EXPECT_EQ(cylinder.m_text1, QStringLiteral("a"));
    EXPECT_EQ(cylinder.m_text2, QStringLiteral("kept"));
    EXPECT_EQ(cylinder.m_vector2, Vector(1, 2, 3));
    EXPECT_TRUE(cylinder.m_frame.IsIdentity());

    // Version 2 has no eight-byte values and no last integer, yet the transform still follows.
    Transform moved(0, 0, 0, 4, 5, 6);
    KVIPGeomFrame older;
    EXPECT_TRUE(
        TestBytes::LoadObject(geomBaseBytes() + hex("02 01000000 02000000 03000000") + StoreObject(moved), older));
    EXPECT_EQ(older.m_value3, 3);
    EXPECT_EQ(older.m_eight1, 0);
    EXPECT_EQ(older.m_eight2, 0);
    EXPECT_EQ(older.m_value4, 0);
    // Equal only if reading stopped after the third integer. Taking the transform's first bytes
    // for the absent fields would have shifted everything behind them.
    EXPECT_EQ(older.m_frame, moved);
}

TEST(GeometryMessages, CopiesKeepEveryFieldOfTheirKind)
{
    const auto source = frame();
    KVIPGeomFrame constructed(*source);
    KVIPGeomFrame assigned;
    // Kept apart from the declaration, which would call the copy constructor again instead of the
    // assignment.
    assigned = *source;
    KVIPGeomFrame throughBase;
    // The static type is the base class, so a plain assignment would copy the base fields only.
    // The frame's own fields arrive because the call is dispatched to the actual kind.
    static_cast<KVIPGeom&>(throughBase) = *source;
    for (KVIPGeomFrame* copy : { &constructed, &assigned, &throughBase })
        EXPECT_EQ(StoreObject(*copy).toHex(' '), StoreObject(*source).toHex(' '));

    // From another kind only the base fields come over.
    KVIPGeomCone cone;
    // Set to a value of its own, so the check below can tell a field that was left alone from one
    // that was overwritten.
    cone.m_value1 = 1;
    static_cast<KVIPGeom&>(cone) = *filled<KVIPGeomSphere>();
    EXPECT_EQ(cone.m_text2, QStringLiteral("b"));
    EXPECT_EQ(cone.m_value1, 1);

    // A list clones each element through the virtual assignment: every kind keeps its own values.
    KVIPGeomArray list;
    // One value per kind is moved off its default, the cone excepted, so a clone that lost its
    // kind's own fields gives different bytes.
    auto circle = filled<KVIPGeomCircle>();
    circle->m_value = 5;
    auto cylinder = filled<KVIPGeomCylinder>();
    cylinder->m_frame = Transform(0, 0, 0, 1, 0, 0);
    auto line = filled<KVIPGeomLine>();
    line->m_vector2 = Vector(1, 2, 3);
    auto sphere = filled<KVIPGeomSphere>();
    sphere->m_value = 7;
    list.m_geometry.Add(std::move(circle));
    list.m_geometry.Add(filled<KVIPGeomCone>());
    list.AddCylinder(std::move(cylinder));
    list.m_geometry.Add(frame());
    list.m_geometry.Add(std::move(line));
    list.AddPlane(plane());
    list.AddSphere(std::move(sphere));
    const QByteArray before = StoreObject(list);
    KVIPGeomArray copy;
    copy.m_geometry = list.m_geometry;
    // The originals are destroyed before the copy is stored. A copy that only shared the pointers
    // could not give the same bytes any more.
    list.m_geometry.DeleteAll();
    EXPECT_EQ(StoreObject(copy).toHex(' '), before.toHex(' '));

    auto mirror = std::make_unique<KVIPConstructMirrorFromPlane>();
    mirror->GetPlane() = *plane();
    KVIPConstructMirrorFromPlane mirrored;
    mirrored = *mirror;
    // As with the list, the source is gone before the copy is read, so the plane must have been
    // copied along with the message.
    mirror.reset();
    EXPECT_EQ(StoreObject(mirrored).toHex(' '), (hex("00") + emptyText() + planeBytes()).toHex(' '));
}

TEST(GeometryMessages, AListHoldingSomethingOtherThanGeometryIsRefused)
{
    // A class that exists but is no geometry is refused with the same cause as an unknown one. A
    // count of 9 with nothing behind it ends as endOfFile, as does a plane that lacks the last
    // four bytes of its point.
    ExpectRefused(
        {
            { "an unknown kind", hex("00 0100") + newClass("KVIPGeomTorus") + geomBaseBytes() + hex("00"),
              CArchiveException::badClass },
            { "a class that is not geometry", hex("00 0100") + newClass("Vector") + vector123(),
              CArchiveException::badClass },
            { "more elements than bytes", hex("00 0900"), CArchiveException::endOfFile },
            { "a plane cut short", hex("00 0100") + newClass("KVIPGeomPlane") + planeBytes().chopped(4),
              CArchiveException::endOfFile },
        },
        [] {
            auto list = std::make_unique<KVIPGeomArray>();
            // The target already holds a sphere, so these loads start from a list that is not
            // empty.
            list->AddSphere(std::make_unique<KVIPGeomSphere>());
            return list;
        });
}

// The laser projector's data tree: stored forms against bytes written out by hand, the ply and tool-calibration
// texts (in the C locale whatever the process's locale), and the tree's insert, remove, copy and move operations.
#include "LinkTestUtil.h"

#include "qorcore/link/messages/ProjectorPly.h"
#include "qorcore/link/messages/ProjectorToolCal.h"

#include "GermanNumbers.h"
#include "StoredFormTable.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace linktest;
using TestBytes::Double;
using TestBytes::ExpectStoredForms;

namespace {

// Three doubles in a row, 24 bytes with no version or tag of their own; a ply vector or point puts
// its head in front.
QByteArray vec(double x, double y, double z)
{
    return Double(x) + Double(y) + Double(z);
}

// The component part and one more version byte per level below it.
QByteArray head(const char* name, int levels)
{
    // Each class in the inheritance chain writes its own version byte, the base class first and
    // with the name. A ProjectorPoints is two levels below the component, so head("L", 2) gives
    // 00, the string L, then 00 00.
    return hex("00") + ustr(QString::fromLatin1(name)) + QByteArray(levels, '\0');
}

// Without a normal the flag stays 0, which changes both the stored form, where the normal's 24
// bytes are left out, and the result of comparing two points.
std::unique_ptr<ProjectorPointAndNormal> point(const char* name, const Vector& at, const Vector* normal = nullptr)
{
    auto p = std::make_unique<ProjectorPointAndNormal>();
    p->m_name = QString::fromLatin1(name);
    p->m_point = at;
    if (normal)
        p->SetNormal(*normal);
    return p;
}

// The flags and the triple stay at 0, so a target made here writes 24 zero bytes for its six
// numbers unless the test sets them.
std::unique_ptr<ProjectorToolCalPoint> target(const char* name, const Vector& at)
{
    auto t = std::make_unique<ProjectorToolCalPoint>();
    t->m_name = QString::fromLatin1(name);
    t->m_point = at;
    return t;
}

// InsertNewItem with the ownership it implies: the receiver keeps the item only when it says so.
template <class T>
bool insert(ProjectorPlyFileComponent& receiver, std::unique_ptr<T>& item, ProjectorPlyFileComponent* after = nullptr)
{
    // InsertNewItem takes a plain reference, so its result alone says who owns the item
    // afterwards. After true, keeping the pointer would delete the item twice; after false,
    // letting go would leak it. A refused item therefore stays in the caller's pointer and can be
    // offered again.
    const bool taken = receiver.InsertNewItem(*item, after);
    if (taken)
        static_cast<void>(item.release());
    return taken;
}

// As standard strings, so that a failure shows the texts.
using Lines = std::vector<std::string>;
Lines linesOf(const CStringArray& lines)
{
    Lines out;
    for (const QString& line : lines.values())
        out.push_back(line.toStdString());
    return out;
}

} // namespace

TEST(ProjectorData, StoredFormsAndRoundTrips)
{
    // The lambdas that use this capture it by reference, so it has to outlive the
    // ExpectStoredForms call.
    const Vector up(0, 0, 1);
    ExpectStoredForms({
        { "component",
          [] {
              auto c = std::make_unique<ProjectorPlyFileComponent>();
              c->m_name = "c";
              return c;
          },
          head("c", 0) },
        { "command item",
          [] {
              auto c = std::make_unique<ProjectorCommandItem>();
              c->m_name = "i";
              return c;
          },
          head("i", 1) },
        { "ply vector",
          [] {
              auto v = std::make_unique<ProjectorPlyVector>();
              v->m_name = "v";
              v->m_point = Vector(1, 2, 3);
              return v;
          },
          head("v", 1) + vec(1, 2, 3) },
        { "point with a normal: the flag, the normal, then the point", [&] { return point("p", Vector(1, 2, 3), &up); },
          head("p", 1) + hex("01000000") + vec(0, 0, 1) + vec(1, 2, 3) },
        { "points list, the second point by class reference",
          [&] {
              // One point with a normal and one without, to show that the length of an element
              // varies: the first has flag 1 and 48 bytes of coordinates, the second flag 0 and
              // 24. The reader has to go by the flag to find the next element.
              auto list = std::make_unique<ProjectorPoints>();
              list->m_name = "L";
              list->m_points.Add(point("a", Vector(1, 2, 3), &up));
              list->m_points.Add(point("b", Vector(4, 5, 6)));
              return list;
          },
          head("L", 2) + hex("0200") + newClass("ProjectorPointAndNormal") + head("a", 1) + hex("01000000")
              + vec(0, 0, 1) + vec(1, 2, 3) + hex("0180") + head("b", 1) + hex("00000000") + vec(4, 5, 6) },
        { "text identifier: three full ply vectors",
          [] {
              // The three corners are whole ply vectors, each with its version bytes and an empty
              // name, but without class tags, because they are members and not array elements.
              auto text = std::make_unique<ProjectorTextIdentifier>();
              text->m_name = "AB";
              text->SetPoints(Vector(1, 0, 0), Vector(0, 0, 0), Vector(1, 1, 0));
              return text;
          },
          head("AB", 2) + head("", 1) + vec(1, 0, 0) + head("", 1) + vec(0, 0, 0) + head("", 1) + vec(1, 1, 0) },
        { "ply of a points list and a label, each with its class",
          [] {
              // Tags nest: the points list is written with its own points inside it before the
              // label's tag appears. The label is the first of its class, so its name is spelled
              // out although it is the second item.
              auto ply = std::make_unique<ProjectorPly>();
              ply->m_name = "ply";
              auto list = std::make_unique<ProjectorPoints>();
              list->m_name = "L";
              list->m_points.Add(point("a", Vector(1, 2, 3)));
              ply->m_items.Add(std::move(list));
              auto text = std::make_unique<ProjectorTextIdentifier>();
              text->m_name = "T";
              ply->m_items.Add(std::move(text));
              return ply;
          },
          head("ply", 1) + hex("0200") + newClass("ProjectorPoints") + head("L", 2) + hex("0100")
              + newClass("ProjectorPointAndNormal") + head("a", 1) + hex("00000000") + vec(1, 2, 3)
              + newClass("ProjectorTextIdentifier") + head("T", 2) + head("", 1) + vec(0, 0, 0) + head("", 1)
              + vec(0, 0, 0) + head("", 1) + vec(0, 0, 0) },
        { "target (1, 2, 3) is stored third, first, second",
          [] {
              // The stored triple reads 3, 1, 2 for the values 1, 2, 3, so a loader has to undo
              // the same rotation. The 0 between the two ones is a flag this case leaves unset.
              auto t = target("T1", Vector(1.5, 2, 3));
              t->m_writeName = 1;
              t->m_hasTriple = 1;
              t->m_triple1 = 1;
              t->m_triple2 = 2;
              t->m_triple3 = 3;
              return t;
          },
          head("T1", 1) + hex("01000000 00000000 01000000 03000000 01000000 02000000") + vec(1.5, 2, 3) },
        { "tool calibration: planar points, then targets",
          [] {
              // Each of the two arrays has its own count, the planar points first. A Vector2D is
              // stored as an object with a class tag, unlike the plain coordinates of a target.
              auto toolCal = std::make_unique<ProjectorToolCal>();
              toolCal->m_name = "tc";
              toolCal->m_planarPoints.Add(std::make_unique<Vector2D>(1, 2));
              toolCal->m_targets.Add(target("", Vector()));
              return toolCal;
          },
          head("tc", 1) + hex("0100") + newClass("Vector2D") + Double(1) + Double(2) + hex("0100")
              + newClass("ProjectorToolCalPoint") + head("", 1) + QByteArray(24, '\0') + vec(0, 0, 0) },
        { "tool calibration file",
          [] {
              auto file = std::make_unique<ProjectorToolCalFile>();
              file->m_name = "f";
              auto toolCal = std::make_unique<ProjectorToolCal>();
              // No planar points here, so the first count is 0000 and the target's count 0100
              // follows at once.
              toolCal->m_targets.Add(target("", Vector()));
              file->m_toolCals.Add(std::move(toolCal));
              return file;
          },
          head("f", 1) + hex("0100") + newClass("ProjectorToolCal") + head("", 1) + hex("0000 0100")
              + newClass("ProjectorToolCalPoint") + head("", 1) + QByteArray(24, '\0') + vec(0, 0, 0) },
    });
}

TEST(ProjectorData, LoadingReplacesTheChildrenAndAdoptsThem)
{
    // Starts with a child of its own, so that a load which appended would end with two points
    // instead of one.
    ProjectorPoints list;
    list.m_points.Add(point("old", Vector()));
    ASSERT_TRUE(TestBytes::LoadObject(head("L", 2) + hex("0100") + newClass("ProjectorPointAndNormal") + head("a", 1)
                                          + hex("05000000") + vec(0, 0, 1) + vec(1, 2, 3),
                                      list));
    ASSERT_EQ(list.m_points.GetSize(), 1u);
    EXPECT_EQ(list.m_points.Get(0).m_name, "a");
    EXPECT_TRUE(list.m_points.Get(0).HasNormal()) << "any flag but 0 means a normal follows";
    // The parent link is not in the stream; the list has to set it while loading, because later
    // inserts and removals go by it.
    EXPECT_EQ(list.m_points.Get(0).GetParent(), &list);

    // A stored array element of a class outside the array's ends the load; what was read is not leaked.
    ProjectorPly ply;
    // The point is complete and its class is known, but it is no command item. Accepting it would
    // leave the ply calling item methods on an object that has none.
    EXPECT_THROW(TestBytes::LoadDamaged(head("p", 1) + hex("0100") + newClass("ProjectorPointAndNormal") + head("a", 1)
                                            + hex("00000000") + vec(1, 2, 3),
                                        ply),
                 CArchiveException);
    // In the archive's count encoding ffff announces that a wider count follows. Nothing does, so
    // the read runs off the end.
    EXPECT_THROW(TestBytes::LoadDamaged(head("p", 1) + hex("ffff"), ply), CArchiveException);
}

TEST(ProjectorData, TextsUseTheCLocaleWhateverTheProcessLocale)
{
    // German writes a decimal comma, so text made with the process's locale would read 1,500000
    // where the expected lines have 1.500000.
    GermanNumbers german;
    // With a locale that uses the point the test would pass whatever the code did, so it is
    // skipped instead.
    if (!german.active())
        GTEST_SKIP() << "no German locale could be set up";

    // A ply with an empty points list writes nothing for it and reports it; the label still follows.
    ProjectorPly ply;
    ply.m_name = "ply";
    // The empty list affects the result but not the lines: false comes back although START, the
    // label and END are all written.
    ply.m_items.Add(std::make_unique<ProjectorPoints>());
    auto label = std::make_unique<ProjectorTextIdentifier>();
    label->m_name = "Label 1";
    ply.m_items.Add(std::move(label));
    CStringArray lines;
    EXPECT_FALSE(ply.GenerateTextRepresentation(lines));
    EXPECT_EQ(linesOf(lines), Lines({ "START ply", "Label 1", "END ply" }));

    const Vector up(0, 0.5, -1);
    // The text starts with the number of points. A normal goes on the same line after five spaces;
    // a point without one ends after its third coordinate.
    ProjectorPoints list;
    list.m_points.Add(point("", Vector(1.5, -2, 3), &up));
    list.m_points.Add(point("", Vector(4, 5, 6)));
    lines.RemoveAll();
    EXPECT_TRUE(list.GenerateTextRepresentation(lines));
    EXPECT_EQ(linesOf(lines), Lines({ "P 2", "1.500000 -2.000000 3.000000     0.000000 0.500000 -1.000000",
                                      "4.000000 5.000000 6.000000" }));

    ProjectorPlyVector vector;
    // A million shows that numbers are written in fixed notation with six decimals, without an
    // exponent or digit grouping.
    vector.m_point = Vector(0.25, -1, 1e6);
    QString text;
    EXPECT_TRUE(vector.GenerateTextRepresentation(text));
    EXPECT_EQ(text.toStdString(), "0.250000 -1.000000 1000000.000000");

    ProjectorToolCalFile file;
    auto toolCal = std::make_unique<ProjectorToolCal>();
    toolCal->m_planarPoints.Add(std::make_unique<Vector2D>(1, 2));
    toolCal->m_planarPoints.Add(std::make_unique<Vector2D>(3.5, -4));
    // Every optional part is switched on: the name A, the D and the triple appear around the
    // coordinates. The text gives the triple as 1 2 3, not in the rotated order of the stored
    // form.
    auto named = target("A", Vector(1.5, 0, -2));
    named->m_writeName = 1;
    named->m_dMark = 1;
    named->m_hasTriple = 1;
    named->m_triple1 = 1;
    named->m_triple2 = 2;
    named->m_triple3 = 3;
    toolCal->m_targets.Add(std::move(named));
    // Its name flag is off, so the name does not reach the text; the line holds the coordinates
    // and a trailing space.
    toolCal->m_targets.Add(target("unused", Vector(1, 2, 3)));
    file.m_toolCals.Add(std::move(toolCal));
    // An empty tool calibration writes only its target count 0, with no line for the planar points
    // it lacks.
    file.m_toolCals.Add(std::make_unique<ProjectorToolCal>());
    lines.RemoveAll();
    EXPECT_TRUE(file.GenerateTextRepresentation(lines));
    EXPECT_EQ(linesOf(lines), Lines({ "1.000000 2.000000   3.500000 -4.000000   ", "2",
                                      "T A D 1.500000 0.000000 -2.000000 1 2 3", "1.000000 2.000000 3.000000 ", "0" }));
}

TEST(ProjectorData, InsertingTakesOnlyTheClassesEachContainerHolds)
{
    ProjectorPly ply;
    auto first = std::make_unique<ProjectorPoints>();
    // insert() empties the unique_ptr once the ply has taken the item, so the later checks need a
    // plain pointer kept from before.
    ProjectorPoints* firstList = first.get();
    auto last = std::make_unique<ProjectorTextIdentifier>();
    ProjectorTextIdentifier* label = last.get();
    ASSERT_TRUE(insert(ply, first));
    ASSERT_TRUE(insert(ply, last));
    auto middle = std::make_unique<ProjectorPoints>();
    ProjectorPoints* middleList = middle.get();
    // With an item to go after, the new one lands directly behind it: between the list and the
    // label, at index 1, not at the end.
    EXPECT_TRUE(insert(ply, middle, firstList));
    ASSERT_EQ(ply.m_items.GetSize(), 3u);
    EXPECT_EQ(&ply.m_items.Get(1), middleList);
    EXPECT_EQ(middleList->GetParent(), &ply);

    auto stray = point("p", Vector());
    EXPECT_FALSE(insert(ply, stray)) << "a ply holds command items only";
    // The item is of a class the ply takes, so the refusal comes from the after alone. It must be
    // left without a parent, since the test still owns it.
    auto elsewhere = std::make_unique<ProjectorPoints>();
    ProjectorPoints notInPly;
    EXPECT_FALSE(insert(ply, elsewhere, &notInPly)) << "an after outside the ply places nothing";
    EXPECT_FALSE(elsewhere->HasParent());

    // A command item hands the insert to its ply; without a ply it has nowhere to put it.
    auto viaLabel = std::make_unique<ProjectorTextIdentifier>();
    // The receiver is the label, yet the new item ends up beside it: the ply goes from three items
    // to four.
    EXPECT_TRUE(insert(*label, viaLabel));
    EXPECT_EQ(ply.m_items.GetSize(), 4u);
    ProjectorTextIdentifier orphan;
    auto refused = std::make_unique<ProjectorTextIdentifier>();
    EXPECT_FALSE(insert(orphan, refused));

    auto p1 = point("1", Vector());
    auto p2 = point("2", Vector());
    // Taken before the insert moves p1 away; it serves as the place for p2 and later as the
    // grandchild the ply must not remove.
    ProjectorPointAndNormal* anchor = p1.get();
    EXPECT_TRUE(insert(*firstList, p1));
    EXPECT_TRUE(insert(*firstList, p2, anchor));
    // A points list takes points only, so a label is refused although the ply above would take it.
    auto notAPoint = std::make_unique<ProjectorTextIdentifier>();
    EXPECT_FALSE(insert(*firstList, notAPoint));
    EXPECT_EQ(firstList->m_points.Get(1).m_name, "2");

    // Removing hands the child back without deleting it.
    EXPECT_TRUE(ply.RemoveChildFromArrays(*middleList));
    // Between the removal and this line nothing owns the item, so it goes into a unique_ptr at
    // once. The second removal below then fails because the ply no longer knows it.
    std::unique_ptr<ProjectorPoints> removed(middleList);
    EXPECT_FALSE(removed->HasParent());
    EXPECT_FALSE(ply.RemoveChildFromArrays(*removed));
    EXPECT_FALSE(ply.RemoveChildFromArrays(*anchor)) << "a grandchild is not the ply's to remove";
    // Four items less the one removed; the two refused removals changed nothing.
    EXPECT_EQ(ply.m_items.GetSize(), 3u);
}

TEST(ProjectorData, TargetsFindTheirToolCalibration)
{
    // A target can be offered at three places: the file, a tool calibration or another target. In
    // each case it has to end up in a tool calibration's array, with that calibration as its
    // parent.
    ProjectorToolCalFile file;
    auto loose = target("t1", Vector());
    ProjectorToolCalPoint* t1 = loose.get();
    ASSERT_TRUE(insert(file, loose)) << "a target alone gets a tool calibration of its own";
    ASSERT_EQ(file.m_toolCals.GetSize(), 1u);
    // The array holds its elements by pointer, so this reference stays good when the file gets a
    // second tool calibration further down.
    ProjectorToolCal& toolCal = file.m_toolCals.Get(0);
    EXPECT_EQ(toolCal.GetParent(), &file);
    EXPECT_EQ(t1->GetParent(), &toolCal);

    // t1 has no array for targets, so it passes the insert up to its parent. The order is now t1,
    // t3.
    auto t3 = target("t3", Vector());
    EXPECT_TRUE(insert(*t1, t3)) << "no after: the target's tool calibration appends it";
    auto t2 = target("t2", Vector());
    // The receiver is t3, but the place comes from the after, t1: the result is t1, t2, t3.
    EXPECT_TRUE(insert(toolCal.m_targets.Get(1), t2, t1)) << "after a target of a tool calibration";
    ASSERT_EQ(toolCal.m_targets.GetSize(), 3u);
    EXPECT_EQ(toolCal.m_targets.Get(1).m_name, "t2");
    EXPECT_EQ(toolCal.m_targets.Get(2).m_name, "t3");

    auto t4 = target("t4", Vector());
    // The after is t1, which would mean index 1, yet t4 goes to index 3: here the argument has no
    // effect.
    EXPECT_TRUE(insert(toolCal, t4, t1)) << "a tool calibration always appends";
    EXPECT_EQ(toolCal.m_targets.Get(3).m_name, "t4");

    ProjectorToolCalPoint alone;
    // The same target is offered three times, which works because each refusal leaves it with the
    // test. The afters are a file, which is no target, and a target outside this tool calibration.
    auto nowhere = target("x", Vector());
    EXPECT_FALSE(insert(alone, nowhere)) << "a target without a tool calibration places nothing";
    EXPECT_FALSE(insert(*t1, nowhere, &file));
    EXPECT_FALSE(insert(*t1, nowhere, &alone));
    // Neither receiver takes a ply. Had the first one kept it, the second call would dereference
    // an empty pointer.
    auto notATarget = std::make_unique<ProjectorPly>();
    EXPECT_FALSE(insert(file, notATarget));
    EXPECT_FALSE(insert(toolCal, notATarget));

    // A complete tool calibration goes into the file as it is, beside the one made for t1.
    auto second = std::make_unique<ProjectorToolCal>();
    EXPECT_TRUE(insert(file, second));
    EXPECT_EQ(file.m_toolCals.GetSize(), 2u);

    ProjectorPly owner;
    // Giving the file a new parent changes the file's own link only; the links further down still
    // name the tool calibration.
    file.SetParenthood(owner);
    EXPECT_EQ(file.GetParent(), &owner);
    EXPECT_EQ(t1->GetParent(), &toolCal);
}

TEST(ProjectorData, CopiesAreDeepAndWhole)
{
    const Vector up(0, 0, 1);
    // On the heap so that it can be destroyed before the copies are checked.
    auto source = std::make_unique<ProjectorPly>();
    source->m_name = "ply";
    auto list = std::make_unique<ProjectorPoints>();
    list->m_name = "L";
    list->m_points.Add(point("a", Vector(1, 2, 3), &up));
    source->m_items.Add(std::move(list));
    auto label = std::make_unique<ProjectorTextIdentifier>();
    label->m_name = "T";
    label->SetPoints(Vector(1, 0, 0), Vector(0, 0, 0), Vector(1, 1, 0));
    source->m_items.Add(std::move(label));
    ProjectorPly owner;
    // The source gets a parent so that the check below can tell whether a copy takes over that
    // link. It must not: nobody has put the copy into the owner.
    source->SetParenthood(owner);
    // Taken before the copies are made, as the measure for both of them once the source is gone.
    const QByteArray stored = TestBytes::StoreObject(*source);

    ProjectorPly copy(*source);
    ProjectorPly assigned;
    // An item of its own for the assignment to replace; if it stayed, the stored bytes would show
    // three items.
    assigned.m_items.Add(std::make_unique<ProjectorPoints>());
    assigned = *source;
    // From here on a child shared with the source, or a parent link still naming it, would point
    // to deleted memory.
    source.reset();
    for (ProjectorPly* ply : { &copy, &assigned }) {
        EXPECT_EQ(TestBytes::StoreObject(*ply).toHex(' '), stored.toHex(' ')) << "every item copied whole";
        EXPECT_FALSE(ply->HasParent());
        EXPECT_EQ(ply->m_items.Get(0).GetParent(), ply);
        // The links have to be rebuilt on both levels, item to ply and point to list. The cast is
        // allowed because item 0 was added as a ProjectorPoints.
        EXPECT_EQ(static_cast<ProjectorPoints&>(ply->m_items.Get(0)).m_points.Get(0).GetParent(), &ply->m_items.Get(0));
    }

    // Assignment through the base class still copies the whole item.
    ProjectorPoints points;
    // Assigning through a base reference would ordinarily copy the base part alone, so L would
    // arrive but the point would not. The item's real class has to do the copying.
    ProjectorCommandItem& asItem = points;
    asItem = copy.m_items.Get(0);
    EXPECT_EQ(points.m_points.GetSize(), 1u);
    EXPECT_EQ(points.m_name, "L");
}

TEST(ProjectorData, PointsCompareOnlyWithNormals)
{
    const Vector up(0, 0, 1), down(0, 0, -1);
    struct Case
    {
        const char* what;
        Vector a, b;
        // Null stands for a point without a normal, as in point().
        const Vector* na;
        const Vector* nb;
        bool equal;
    } cases[] = {
        { "same point and normal", Vector(1, 2, 3), Vector(1, 2, 3), &up, &up, true },
        { "neither has a normal", Vector(1, 2, 3), Vector(1, 2, 3), nullptr, nullptr, false },
        { "one normal missing", Vector(1, 2, 3), Vector(1, 2, 3), &up, nullptr, false },
        { "normals differ", Vector(1, 2, 3), Vector(1, 2, 3), &up, &down, false },
        { "points differ", Vector(1, 2, 3), Vector(1, 2, 3.0000001), &up, &up, false },
    };
    // Two points are equal only if both have a normal and these match too. Coordinates compare
    // without a tolerance that would hide a difference of 0.0000001.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(*point("", c.a, c.na) == *point("", c.b, c.nb), c.equal);
    }

    // From here on this variable hides the helper function of the same name.
    ProjectorPointAndNormal target;
    target.SetNormal(up);
    // Assignment merges the normal rather than copying its absence: the point becomes (4, 5, 6)
    // and the normal stays up. Only a source with a normal replaces it, as the next assignment
    // shows.
    target = *point("", Vector(4, 5, 6));
    Vector normal;
    EXPECT_TRUE(target.GetNormal(normal)) << "a source without a normal leaves the target's";
    EXPECT_EQ(normal, up);
    target = *point("", Vector(4, 5, 6), &down);
    EXPECT_TRUE(target.GetNormal(normal));
    EXPECT_EQ(normal, down);
    // The explicit way to lose a normal, since assigning a point without one does not do it.
    target.RemoveNormal();
    EXPECT_FALSE(target.GetNormal(normal));
}

TEST(ProjectorData, ScalingAndMovingKeepDirectionsAndLabelHeight)
{
    const Vector up(0, 0, 1);
    ProjectorPly ply;
    auto list = std::make_unique<ProjectorPoints>();
    // Scaled by 2 this becomes (2, 4, 6), while its normal keeps length 1.
    list->m_points.Add(point("", Vector(1, 2, 3), &up));
    ProjectorPoints* points = list.get();
    ply.m_items.Add(std::move(list));
    auto label = std::make_unique<ProjectorTextIdentifier>();
    label->SetPoints(Vector(1, 0, 0), Vector(0, 0, 0), Vector(1, 1, 0));
    ProjectorTextIdentifier* text = label.get();
    ply.m_items.Add(std::move(label));
    ply.Scale(2);
    Vector normal, p1, p2, p3;
    EXPECT_EQ(points->m_points.Get(0).m_point, Vector(2, 4, 6));
    ASSERT_TRUE(points->m_points.Get(0).GetNormal(normal));
    EXPECT_EQ(normal, up) << "a normal is a direction, not scaled";
    // The label's corner (1, 1, 0) becomes (2, 2, 0), so scaling a ply reaches both kinds of item.
    text->GetPoints(p1, p2, p3);
    EXPECT_EQ(p3, Vector(2, 2, 0));

    const Transform turn(90, 0, 0, 10, 0, 0); // a quarter turn about X, then 10 along X
    // The point is now (2, 4, 6). A quarter turn about X takes (y, z) to (-z, y), giving (2, -6,
    // 4), and the shift makes that (12, -6, 4). The normal takes the turn alone: (0, 0, 1) becomes
    // (0, -1, 0). The comparisons allow 1e-12 for rounding in the rotation.
    points->SetTransform(turn);
    EXPECT_NEAR(points->m_points.Get(0).m_point.Distance(Vector(12, -6, 4)), 0, 1e-12);
    ASSERT_TRUE(points->m_points.Get(0).GetNormal(normal));
    EXPECT_NEAR(normal.Distance(Vector(0, -1, 0)), 0, 1e-12) << "turned, not moved";

    ProjectorToolCal toolCal;
    toolCal.m_planarPoints.Add(std::make_unique<Vector2D>(1, 1));
    toolCal.m_targets.Add(target("", Vector(1, 2, 3)));
    // Targets are lengths in space and grow tenfold; the planar points are left as they were.
    toolCal.Scale(10);
    EXPECT_EQ(toolCal.m_targets.Get(0).m_point, Vector(10, 20, 30));
    EXPECT_EQ(toolCal.m_planarPoints.Get(0), Vector2D(1, 1));

    // A label placed in a frame reads the same frame and height back, and moving it keeps its height.
    const Transform frame(10, 20, 30, 1, 2, 3);
    ProjectorTextIdentifier placed;
    // The frame and height are kept as three points, so reading them back means deriving both
    // again; the loop compares the rotation columns and the translation.
    placed.SetTextInWorldTransform(frame, 2.5);
    Transform read;
    EXPECT_NEAR(placed.GetTextInWorldTransform(read), 2.5, 1e-12);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(read.m[i][j], frame.m[i][j], 1e-12) << i << "," << j;
    const Transform moved(-45, 5, 170, -7, 8, 9);
    // For a label SetTransform places it in the given frame, whatever frame it had, while a points
    // list has its coordinates moved by it. Its second point lands on the frame's origin, and the
    // first stays 2.5 away, which is the height.
    placed.SetTransform(moved);
    placed.GetPoints(p1, p2, p3);
    EXPECT_NEAR(p2.Distance(moved.GetTranslation()), 0, 1e-12);
    EXPECT_NEAR(p1.Distance(p2), 2.5, 1e-12);
    EXPECT_NEAR(placed.GetTextInWorldTransform(read), 2.5, 1e-12);
    // TransformPoints moves the label from where it is, so the second point becomes turn * p2 and
    // not the origin of turn.
    placed.TransformPoints(turn);
    Vector q1, q2, q3;
    placed.GetPoints(q1, q2, q3);
    EXPECT_NEAR(q2.Distance(turn * p2), 0, 1e-12);
}

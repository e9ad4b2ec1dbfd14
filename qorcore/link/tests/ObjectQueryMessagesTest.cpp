// Object queries, containers, point groups and networks: stored forms against bytes worked out by hand, the older
// versions, the network's name matching, copies and scaling, and damaged input.
#include "LinkTestBytes.h"
#include "StoredFormTable.h"

#include "qorcore/link/messages/KVIPNetworkElement.h"
#include "qorcore/link/messages/KVIPObjectQuery.h"
#include "qorcore/link/messages/KVIPPointGroup.h"

#include <gtest/gtest.h>

using namespace linktest;
using TestBytes::ExpectStoredForms;

namespace {

// Compares the stored bytes of query, container, point group and network messages with hand-built
// bytes, then loads shorter old versions and damaged input. The first test runs a table of a
// label, a factory and the expected bytes, where a leading byte holds the version and numbers are
// little-endian. The later tests load or build objects directly and check names, copies, scaling
// and the kind of archive exception. This helper supplies network elements with a fixed time and a
// position along x, so that tests vary just the name and that one coordinate.
std::unique_ptr<KVIPNetworkElement> element(const QString& name, double x)
{
    auto e = std::make_unique<KVIPNetworkElement>();
    e->m_name = name;
    e->m_timeStamp = CTime(std::int64_t(0x5f000000));
    e->m_position.SetTranslation(Vector(x, 0, 0));
    return e;
}

} // namespace

TEST(ObjectQueryMessages, StoredFormsAndRoundTrips)
{
    // The point's class is written out in full where it first occurs; later points refer back to
    // it by index.
    const QByteArray named = newClass("KVIPPointGroupPoint");
    ExpectStoredForms({
        { "container lock",
          [] {
              // The container name comes last and belongs to version 1, hence the leading 01. A
              // version 0 body ends after the result, as the older-version test below shows.
              auto m = std::make_unique<KVIPRequestContainerLock>();
              m->m_unlock = 1;
              m->m_text = QStringLiteral("a");
              m->m_result = 7;
              m->m_containerName = QStringLiteral("C");
              return m;
          },
          hex("01 01000000") + ustr(QStringLiteral("a")) + hex("07000000") + ustr(QStringLiteral("C")) },
        { "instrument request",
          [] {
              auto m = std::make_unique<KVIPRequestInstrument>();
              m->m_success = 1;
              // Eight different bytes expose a wrong byte order or a narrowed field: the low byte
              // 08 is stored first and 01 last.
              m->m_instrumentId = 0x0102030405060708ull;
              // The index takes two bytes, so -2 is stored as fe ff.
              m->m_instrumentIndex = -2;
              return m;
          },
          hex("00 01000000 0807060504030201 feff") },
        { "object request at its defaults", [] { return std::make_unique<KVIPRequestObject>(); },
          hex("00 01000000") + emptyText() + hex("00000000") },
        { "object request",
          [] {
              auto m = std::make_unique<KVIPRequestObject>();
              m->m_value1 = 2;
              m->m_text = QStringLiteral("o");
              m->m_value2 = 3;
              return m;
          },
          hex("00 02000000") + ustr(QStringLiteral("o")) + hex("03000000") },
        { "several objects at its default", [] { return std::make_unique<KVIPRequestMultipleObjects>(); },
          hex("00 01000000") },
        { "point request",
          [] {
              // The first number is left at its default of 1, which is the 01000000 after the
              // version. The third text sits between the second number and the point, so a reader
              // that misplaces it would take text bytes for coordinates.
              auto m = std::make_unique<KVIPRequestPoint>();
              m->m_text1 = QStringLiteral("a");
              m->m_text2 = QStringLiteral("b");
              m->m_value2 = 4;
              m->m_text3 = QStringLiteral("c");
              m->m_point = Vector(1, 2, 3);
              return m;
          },
          hex("01 01000000") + ustr(QStringLiteral("a")) + ustr(QStringLiteral("b")) + hex("04000000")
              + ustr(QStringLiteral("c")) + vector123() },
        { "collection names",
          [] {
              // Text lists begin with a two-byte count, here 02 00, followed by the texts in the
              // order they were added.
              auto m = std::make_unique<KVIPCollectionList>();
              m->m_texts.Add(QStringLiteral("x"));
              m->m_texts.Add(QStringLiteral("y"));
              return m;
          },
          hex("00 0200") + ustr(QStringLiteral("x")) + ustr(QStringLiteral("y")) },
        { "container names, the request", [] { return std::make_unique<KVIPContainerList>(); }, hex("00 0000") },
        { "fit query",
          [] {
              auto m = std::make_unique<KVIPFitQueryBlock>();
              m->m_texts.Add(QStringLiteral("f"));
              return m;
          },
          hex("00 0100") + ustr(QStringLiteral("f")) },
        { "inspect object as made", [] { return std::make_unique<KVIPInspectObject>(); }, hex("00 00000000") },
        { "inspection navigation",
          [] {
              auto m = std::make_unique<KVIPInspectionNavigation>();
              m->m_value = 5;
              return m;
          },
          hex("00 05000000") },
        { "vector container entry",
          [] {
              // The second text and the second vector are not set, yet they are still stored, as
              // an empty text and a zero vector. The two texts come before the two vectors.
              auto m = std::make_unique<KVIPVectorContainerEntry>();
              m->m_text1 = QStringLiteral("v");
              m->m_vector1 = Vector(1, 2, 3);
              return m;
          },
          hex("00") + ustr(QStringLiteral("v")) + emptyText() + vector123() + zeroVector() },
        { "point group, the second point's class by reference",
          [] {
              // The group itself is stored without a tag, so the point class takes index 1 and the
              // first point index 2. The second point's tag is therefore 0x8001, the class bit
              // plus index 1, written as 01 80. Its own version byte 00 follows before its name.
              auto m = std::make_unique<KVIPPointGroup>();
              m->m_text1 = QStringLiteral("g");
              m->m_points.Add(std::make_unique<KVIPPointGroupPoint>(QStringLiteral("p"), Vector(1, 2, 3)));
              m->m_points.Add(std::make_unique<KVIPPointGroupPoint>(QStringLiteral("q"), Vector()));
              return m;
          },
          hex("00") + ustr(QStringLiteral("g")) + emptyText() + hex("01000000 0200") + named + hex("00")
              + ustr(QStringLiteral("p")) + vector123() + hex("0180 00") + ustr(QStringLiteral("q")) + zeroVector() },
        { "tracked point set",
          [] {
              // The nested entry stores its vector before its name, the reverse of a point group's
              // point.
              auto m = std::make_unique<KVIPPointSetTracking>();
              m->m_points.Add(QStringLiteral("n"), Vector(1, 2, 3));
              return m;
          },
          hex("00 00 0100") + newClass("VectorNamed") + vector123() + hex("00") + ustr(QStringLiteral("n")) },
        { "scale bar",
          [] {
              auto m = std::make_unique<KVIPScaleBar>();
              // Six different letters, a to f, show any two texts that change places in the stored
              // form.
              for (int i = 0; i < 6; ++i)
                  m->m_texts[i] = QString(QChar('a' + i));
              m->m_value1 = 0x1122334455667788ll;
              // A negative value in the second 64-bit field gives eight ff bytes, which shows the
              // full width is written. The two numbers after it take four bytes each.
              m->m_value2 = -1;
              m->m_value3 = 2;
              m->m_value4 = 3;
              return m;
          },
          hex("01") + ustr("a") + ustr("b") + ustr("c") + ustr("d") + ustr("e") + ustr("f")
              + hex("8877665544332211 ffffffffffffffff 02000000 03000000") },
        { "network element", [] { return element(QStringLiteral("N"), 0); },
          hex("00") + ustr(QStringLiteral("N")) + hex("0000005f00000000") + identity() },
        { "network of one element",
          [] {
              auto m = std::make_unique<KVIPNetworkElementList>();
              // The list adds a version byte, a two-byte count and a class tag; after them the
              // element has the same bytes as when it is stored alone in the row above.
              m->m_elements.Add(element(QStringLiteral("N"), 0));
              return m;
          },
          hex("00 0100") + newClass("KVIPNetworkElement") + hex("00") + ustr(QStringLiteral("N"))
              + hex("0000005f00000000") + identity() },
    });
}

TEST(ObjectQueryMessages, OlderVersionsKeepTheLaterFieldsAtTheirDefaults)
{
    KVIPRequestContainerLock lock;
    // Version 0 supplies the flag, the text and the result, then ends. Reading on for a container
    // name would run past the data and fail the load.
    EXPECT_TRUE(TestBytes::LoadObject(hex("00 00000000") + ustr(QStringLiteral("t")) + hex("01000000"), lock));
    EXPECT_EQ(lock.m_text, QStringLiteral("t"));
    EXPECT_EQ(lock.m_result, 1);
    EXPECT_TRUE(lock.m_containerName.isEmpty());

    KVIPScaleBar bar;
    // This version 0 body has six empty texts and two 64-bit values, 1 and 2. The two four-byte
    // numbers of version 1 are absent and must stay 0.
    EXPECT_TRUE(TestBytes::LoadObject(hex("00") + emptyText() + emptyText() + emptyText() + emptyText() + emptyText()
                                          + emptyText() + hex("0100000000000000 0200000000000000"),
                                      bar));
    EXPECT_EQ(bar.m_value2, 2);
    EXPECT_EQ(bar.m_value3, 0);
    EXPECT_EQ(bar.m_value4, 0);

    // The point still follows the texts when the third text is missing.
    KVIPRequestPoint point;
    // The bytes hold the first number, two texts, the second number and then the vector directly.
    // A reader that expected the third text here would use up part of the vector.
    EXPECT_TRUE(
        TestBytes::LoadObject(hex("00 01000000") + emptyText() + emptyText() + hex("00000000") + vector123(), point));
    EXPECT_TRUE(point.m_text3.isEmpty());
    EXPECT_EQ(point.m_point, Vector(1, 2, 3));
}

TEST(ObjectQueryMessages, NetworkElementsMatchByNameAlone)
{
    const auto a = element(QStringLiteral("Station 1"), 0);
    // Letter case, the space, the position and the time all differ from the first element, so
    // equality can rest on the normalized name alone.
    const auto b = element(QStringLiteral("station1"), 5);
    b->m_timeStamp = CTime(std::int64_t(1));
    EXPECT_TRUE(*a == *b);
    EXPECT_FALSE(*a == *element(QStringLiteral("Station 2"), 0));

    KVIPNetworkElementList list;
    list.m_elements.Add(element(QStringLiteral("A"), 1));
    EXPECT_TRUE(list.m_elements.Find(*b) == false);
    // The spaces around the letter and its lower case do not prevent the match with A, nor does
    // the position 9 against 1.
    EXPECT_TRUE(list.m_elements.Find(*element(QStringLiteral(" a "), 9)));
}

TEST(ObjectQueryMessages, NetworkCopiesOutliveTheSourceAndScaleInOrder)
{
    KVIPNetworkElementList copy;
    // The old element checks that assignment replaces the contents: with an append the copy would
    // hold three elements instead of two.
    copy.m_elements.Add(element(QStringLiteral("old"), 0));
    {
        KVIPNetworkElementList source;
        source.m_elements.Add(element(QStringLiteral("A"), 1));
        source.m_elements.Add(element(QStringLiteral("B"), 2));
        copy = source;
        // Scaling the source after the assignment exposes shared elements. If the copy shared
        // them, its later scaling by 0.5 would give 50 and 100 instead of 0.5 and 1.
        source.Scale(100);
    }
    ASSERT_EQ(copy.m_elements.GetSize(), 2u);
    copy.Scale(0.5);
    EXPECT_EQ(copy.m_elements[0].m_name, QStringLiteral("A"));
    EXPECT_EQ(copy.m_elements[0].m_position.GetTranslation(), Vector(0.5, 0, 0));
    EXPECT_EQ(copy.m_elements[1].m_position.GetTranslation(), Vector(1, 0, 0));
    // Scaling changes the translation and leaves the time stamp as it was.
    EXPECT_EQ(copy.m_elements[1].m_timeStamp, CTime(std::int64_t(0x5f000000)));
}

TEST(ObjectQueryMessages, DamagedListsEndInTheArchiveException)
{
    // Everything before the point count: the version, two empty texts and a four-byte 1. The cases
    // below differ in what follows. The first promises five points and ends, the second brings a
    // wrong class, and the third breaks off two bytes into the second point's vector.
    const QByteArray head = hex("00") + emptyText() + emptyText() + hex("01000000");
    ExpectRefused(
        {
            { "more points than bytes", head + hex("0500"), CArchiveException::endOfFile },
            { "a point of another class", head + hex("0100") + newClass("Vector") + vector123(),
              CArchiveException::badClass },
            { "a point cut short",
              head + hex("0200") + newClass("KVIPPointGroupPoint") + hex("00") + ustr("p") + vector123()
                  + hex("0180 00") + ustr("q") + hex("0000"),
              CArchiveException::endOfFile },
        },
        [] {
            auto group = std::make_unique<KVIPPointGroup>();
            // The target already holds a point, so a failed load is also tried on an object with
            // contents to replace.
            group->m_points.Add(std::make_unique<KVIPPointGroupPoint>());
            return group;
        });

    KVIPNetworkElementList network;
    // The element ends after four of the eight time stamp bytes, so the end of data is met inside
    // a nested object.
    EXPECT_TRUE(refused(hex("00 0100") + newClass("KVIPNetworkElement") + hex("00") + ustr("N") + hex("00000000"),
                        network, CArchiveException::endOfFile));
}

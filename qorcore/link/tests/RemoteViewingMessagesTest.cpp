// Remote window viewing messages: stored forms against bytes written out by hand, the older connection notice,
// and lists that hold something other than window identifiers.
#include "LinkTestUtil.h"

#include "qorcore/link/transport/QuickHeader.h"
#include "qorcore/link/messages/RemoteWndMessages.h"

#include "StoredFormTable.h"

#include <gtest/gtest.h>

using namespace linktest;
using TestBytes::ExpectStoredForms;

TEST(RemoteViewingMessages, StoredForms)
{
    // Each row pairs a freshly made message with its bytes, which start with the version byte.
    // That byte is 00 except for the connection notice, whose version 01 adds the closing flag.
    // Its port 4000 is 0x0fa0 and is stored as a00f0000.
    ExpectStoredForms({
        { "identifier", [] { return std::make_unique<RemoteWndIdentifier>(QStringLiteral("ab"), 7); },
          hex("00") + ustr(QStringLiteral("ab")) + hex("07000000") },
        { "list request", [] { return std::make_unique<RemoteWndListRequest>(); }, hex("00") },
        { "empty list", [] { return std::make_unique<RemoteWndListResponse>(); },
          hex("00") + ustr(QString()) + hex("0000") },
        { "list of two windows",
          [] {
              auto m = std::make_unique<RemoteWndListResponse>();
              m->m_jobName = QStringLiteral("j");
              // The list takes ownership of each identifier. The second id is negative to cover
              // the sign: -2 is stored as feffffff.
              m->m_identifiers.Add(std::make_unique<RemoteWndIdentifier>(QStringLiteral("a"), 1));
              m->m_identifiers.Add(std::make_unique<RemoteWndIdentifier>(QStringLiteral("b"), -2));
              return m;
          },
          // The second identifier refers back to the class record (index 1) instead of naming the class again.
          hex("00") + ustr(QStringLiteral("j")) + hex("0200") + newClass("RemoteWndIdentifier") + hex("00")
              + ustr(QStringLiteral("a")) + hex("01000000") + hex("0180 00") + ustr(QStringLiteral("b"))
              + hex("feffffff") },
        { "connection closed",
          [] { return std::make_unique<RemoteWndConnection>(QStringLiteral("10.0.0.2"), 4000, 1); },
          hex("01") + ustr(QStringLiteral("10.0.0.2")) + hex("a00f0000 01000000") },
    });
}

TEST(RemoteViewingMessages, AnIdentifierCopiesBothFields)
{
    const RemoteWndIdentifier original(QStringLiteral("w"), 3);
    RemoteWndIdentifier assigned;
    // Declared first and assigned afterwards, so that this runs the assignment operator; the line
    // below covers the copy constructor.
    assigned = original;
    const RemoteWndIdentifier copied(original);
    EXPECT_EQ(assigned.m_name, QStringLiteral("w"));
    EXPECT_EQ(assigned.m_id, 3);
    EXPECT_EQ(copied.m_name, QStringLiteral("w"));
    EXPECT_EQ(copied.m_id, 3);
}

TEST(RemoteViewingMessages, AVersionZeroConnectionHasNoClosingFlag)
{
    RemoteWndConnection connection;
    // Version 0 stops after the port, so the closing flag has to keep its initial 0 and the reader
    // must not look for further bytes.
    ASSERT_TRUE(TestBytes::LoadObject(hex("00") + ustr(QStringLiteral("h")) + hex("05000000"), connection));
    EXPECT_EQ(connection.m_address, QStringLiteral("h"));
    EXPECT_EQ(connection.m_port, 5);
    EXPECT_EQ(connection.m_closing, 0);
}

// The list is typed, but the stored form names the class of each element itself, so the reader has
// to check what it was given before adding it.
TEST(RemoteViewingMessages, AListHoldingAnythingButIdentifiersIsRefused)
{
    // A header where an identifier belongs, and a null element.
    const QByteArray foreign = hex("00") + ustr(QString()) + hex("0100") + newClass("QuickHeader") + hex("00 00")
                               + ustr(QString()) + hex("00000000");
    // After the version and the empty job name comes a count of one, 0100, and then the null
    // object tag 0000 in place of a class.
    const QByteArray null = hex("00") + ustr(QString()) + hex("0100 0000");
    for (const QByteArray& bytes : { foreign, null }) {
        // A new response for each input, so the size check below concerns this load alone.
        RemoteWndListResponse response;
        // The result is discarded on purpose, because the call is expected to throw before it can
        // return one.
        EXPECT_THROW(static_cast<void>(TestBytes::LoadObject(bytes, response)), CArchiveException);
        // The refused element must not remain in the list, so the check has to come before the
        // element is added.
        EXPECT_EQ(response.m_identifiers.GetSize(), 0u);
    }
}

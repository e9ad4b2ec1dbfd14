// Stored forms of the small sign-on and status messages, against bytes written out by hand.
#include "LinkTestUtil.h"

#include "qorcore/link/messages/KVIPFlags.h"
#include "qorcore/link/messages/KVIPHardwareConnected.h"
#include "qorcore/link/messages/KVIPInitiateJumpFromInstrument.h"
#include "qorcore/link/messages/KVIPInstBaseAndWorking.h"
#include "qorcore/link/messages/KVIPInstConfigurationControl.h"
#include "qorcore/link/messages/KVIPInstReportItem.h"
#include "qorcore/link/messages/KVIPJumpKVInstrument.h"
#include "qorcore/link/messages/KVIPOpCheck.h"
#include "qorcore/link/messages/KVIPSetInstTransform.h"
#include "qorcore/link/messages/KVIPUserInteractionMode.h"
#include "qorcore/link/messages/KVIPWindowCommand.h"
#include "qorcore/link/messages/KVIPWindowPos.h"
#include "qorcore/link/messages/KVIPWindowState.h"

#include <QBuffer>
#include <functional>
#include "StoredFormTable.h"

#include <gtest/gtest.h>

using namespace linktest;
using TestBytes::ExpectStoredForms;

TEST(SignOnMessages, StoredFormsAndRoundTrips)
{
    // Each expected form opens with the version byte, which is 01 for the jump and for the base
    // and working frames and 00 for the rest. Integers follow low byte first: the dock command
    // 40008 is 0x9c48 and so reads 489c0000. An empty string is stored as fffeff00.
    ExpectStoredForms({
        { "window position at its defaults", [] { return std::make_unique<KVIPWindowPos>(); },
          hex("00 00000000 00000000 00000000 00000000 00000000 00000000 01000000") },
        { "window state at its default", [] { return std::make_unique<KVIPWindowState>(); }, hex("00 05000000") },
        { "window command: dock, naming window 0x00400007",
          [] { return std::make_unique<KVIPWindowCommand>(40008, 0x00400007); }, hex("00 489c0000 07004000") },
        { "interaction mode",
          [] {
              auto m = std::make_unique<KVIPUserInteractionMode>();
              m->m_mode = 3;
              return m;
          },
          hex("00 03000000") },
        { "flags",
          [] {
              // The -1 comes out as four ff bytes, which fixes the field's width at four bytes.
              auto m = std::make_unique<KVIPFlags>();
              m->m_flag = 2;
              m->m_value = -1;
              return m;
          },
          hex("00 02000000 ffffffff") },
        { "jump at its defaults", [] { return std::make_unique<KVIPJumpKVInstrument>(); },
          hex("01 fffeff00 00000000 fffeff00 00000000 01") },
        { "jump from the instrument at its defaults", [] { return std::make_unique<KVIPInitiateJumpFromInstrument>(); },
          hex("00 00000000 0000000000000000 01000000") + identity() },
        { "instrument transform", [] { return std::make_unique<KVIPSetInstTransform>(); }, hex("00") + identity() },
        { "base and working frames",
          [] {
              // Only the name is set. The rest shows the defaults: a mirror flag of 0, a scale of
              // 1.0, which is 000000000000f03f as a double, and two identity transforms.
              auto m = std::make_unique<KVIPInstBaseAndWorking>();
              m->m_instrumentName = QStringLiteral("T");
              return m;
          },
          hex("01") + ustr(QStringLiteral("T")) + hex("00000000 000000000000f03f") + identity() + identity() },
        { "hardware connected",
          [] {
              // The list is stored as a two-byte count, 0200 for two items, followed by the
              // strings in the order they were added.
              auto m = std::make_unique<KVIPHardwareConnected>();
              m->m_name = QStringLiteral("H");
              m->m_items.Add(QStringLiteral("a"));
              m->m_items.Add(QStringLiteral("b"));
              return m;
          },
          hex("00") + ustr(QStringLiteral("H")) + hex("0200") + ustr(QStringLiteral("a")) + ustr(QStringLiteral("b")) },
        { "operational check",
          [] {
              auto m = std::make_unique<KVIPOpCheck>();
              m->m_check = QStringLiteral("go");
              return m;
          },
          hex("00") + ustr(QStringLiteral("go")) },
        { "configuration control", [] { return std::make_unique<KVIPInstConfigurationControl>(); },
          hex("00 fffeff00 fffeff00") },
        { "report item", [] { return std::make_unique<KVIPInstReportItem>(); }, hex("00 fffeff00 fffeff00 0000") },
    });
}

// Loads bytes written in the version 0 layout into objects that now store version 1. A load must
// read only what the old layout holds and leave the later fields alone.
TEST(SignOnMessages, OlderVersionsKeepTheLaterFieldsAtTheirDefaults)
{
    KVIPJumpKVInstrument jump;
    // Both fields are set before the load, so finding 0 and 9 afterwards shows that the load did
    // not touch them or reset them.
    jump.m_jump = 0;
    jump.m_value = 9;
    // Version 0 ends after the host and the port. The port bytes d2 04 are 0x04d2, which is 1234.
    EXPECT_TRUE(TestBytes::LoadObject(hex("00") + ustr(QStringLiteral("h")) + hex("d2040000"), jump));
    EXPECT_EQ(jump.m_hostAddress, QStringLiteral("h"));
    EXPECT_EQ(jump.m_port, 1234);
    EXPECT_EQ(jump.m_value, 9); // not in version 0: left as it was
    EXPECT_EQ(jump.m_jump, 0);

    KVIPInstBaseAndWorking frames;
    // In version 1 the eight-byte scale lies between the mirror flag and the transforms. The old
    // form lacks it, so the loader must go straight from the flag to the first transform. Reading
    // a scale there would shift both transforms and run out of bytes at the end.
    EXPECT_TRUE(TestBytes::LoadObject(hex("00 fffeff00 01000000") + identity() + identity(), frames));
    EXPECT_EQ(frames.m_mirror, 1);
    // The scale keeps the value that the constructor gave it.
    EXPECT_EQ(frames.m_scale, 1.0);
}

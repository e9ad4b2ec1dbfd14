// Laser-radar hardware and self-test messages: the commands without fields on the wire, the stored forms of the
// others against bytes worked out by hand, and copies of the results.
#include "LinkTestBytes.h"
#include "StoredFormTable.h"

#include "qorcore/link/messages/KVIPLRSelfTest.h"
#include "qorcore/link/transport/PacketBatchCodec.h"

#include <gtest/gtest.h>

using namespace linktest;
using TestBytes::ExpectStoredForms;
using TestBytes::StoreObject;

namespace {

// Results with every one of the fourteen values set apart from the others.
KVIPLRSelfTestResults results()
{
    // The numbers run from 1 to 13 in the order in which the fields are stored, not by member
    // name, so a swapped or skipped field shows at once in the bytes.
    KVIPLRSelfTestResults r;
    r.m_value1 = 1;
    r.m_eight1 = 2;
    r.m_eight2 = 3;
    r.m_value2 = 4;
    r.m_eights = { 5, 6, 7, 8 };
    r.m_values = { 9, 10, 11, 12, 13 };
    return r;
}

} // namespace

TEST(SelfTestMessages, CommandsWithoutFieldsAreOneByteAfterTheirClassTag)
{
    // The objects are made through their runtime classes, so each class must also support dynamic
    // creation. The class name doubles as the expected tag text and as the trace that tells which
    // one failed.
    for (const CRuntimeClass* cls :
         { RUNTIME_CLASS(KVIPLRHardwareDisconnect), RUNTIME_CLASS(KVIPLRVerifyHardwareConnectionRequest),
           RUNTIME_CLASS(KVIPLRSelfTest), RUNTIME_CLASS(KVIPLRSelfTestFlipTest),
           RUNTIME_CLASS(KVIPLRSelfTestLinearization) }) {
        SCOPED_TRACE(cls->m_lpszClassName);
        std::unique_ptr<CObject> command(cls->CreateObject());
        // Both sides are compared as spaced hex, so that a mismatch prints readable bytes. The
        // final 00 is the object's whole content: its version byte.
        EXPECT_EQ(PacketBatchCodec::Encode({ command.get() }).toHex(' '),
                  (hex("0100") + newClass(cls->m_lpszClassName) + hex("00")).toHex(' '));
        // Loading takes only the object's own part, without the batch head and the class tag.
        EXPECT_TRUE(TestBytes::LoadObject(hex("00"), *command));
    }
}

TEST(SelfTestMessages, StoredFormsAndRoundTrips)
{
    // A row holds a name, a function that makes the object and the bytes expected for it. Numbers
    // are stored low byte first, so 2 in a four-byte field is 02000000.
    ExpectStoredForms({
        { "hardware connect",
          [] {
              auto m = std::make_unique<KVIPLRHardwareConnect>();
              m->m_text = QStringLiteral("lr");
              m->m_value = 2;
              return m;
          },
          hex("00") + ustr("lr") + hex("02000000") },
        { "connection verified",
          [] {
              auto m = std::make_unique<KVIPLRVerifyHardwareConnectionResponse>();
              m->m_value = 1;
              return m;
          },
          hex("00 01000000") },
        { "red laser intensity as made", [] { return std::make_unique<KVIPLRSetRedLaserIntensity>(); },
          hex("00 00000000") },
        { "self-test results", [] { return std::make_unique<KVIPLRSelfTestResults>(results()); },
          hex("00 01000000 0200000000000000 0300000000000000 04000000"
              " 0500000000000000 0600000000000000 0700000000000000 0800000000000000"
              " 09000000 0a000000 0b000000 0c000000 0d000000") },
        { "flip-test results",
          [] {
              // The -1 comes out as eight ff bytes, which fixes both the width and the sign
              // handling of that field. Two vectors left unset are stored as zeros ahead of
              // m_vector3, so only the last one carries 1, 2, 3.
              auto m = std::make_unique<KVIPLRSelfTestFlipTestResults>();
              m->m_value = 1;
              m->m_eight1 = -1;
              m->m_eight2 = 2;
              m->m_vector3 = Vector(1, 2, 3);
              return m;
          },
          hex("00 01000000 ffffffffffffffff 0200000000000000") + zeroVector() + zeroVector() + vector123() },
        { "linearization results",
          [] {
              auto m = std::make_unique<KVIPLRSelfTestLinearizationResults>();
              m->m_value = 1;
              m->m_eight = 2;
              return m;
          },
          hex("00 01000000 0200000000000000") },
        { "LO separation",
          [] {
              // The two fields have the same width, so only their different values can show an
              // exchange.
              auto m = std::make_unique<KVIPLRSelfTestLOSep>();
              m->m_value1 = 1;
              m->m_value2 = 2;
              return m;
          },
          hex("00 01000000 02000000") },
        { "LO separation results",
          [] {
              // The single m_value lies between the two groups of eight-byte values, not beside
              // the four-byte ones: 09000000 follows the 8 and precedes the 10, written 0a.
              auto m = std::make_unique<KVIPLRSelfTestLOSepResults>();
              m->m_values = { 1, 2, 3, 4 };
              m->m_eights1 = { 5, 6, 7, 8 };
              m->m_value = 9;
              m->m_eights2 = { 10, 11, 12, 13 };
              return m;
          },
          hex("00 01000000 02000000 03000000 04000000"
              " 0500000000000000 0600000000000000 0700000000000000 0800000000000000 09000000"
              " 0a00000000000000 0b00000000000000 0c00000000000000 0d00000000000000") },
    });
}

TEST(SelfTestMessages, CopiesCarryEveryValue)
{
    KVIPLRSelfTestResults source = results();
    // Built first and assigned afterwards, because an initialiser would call the copy constructor
    // and leave the assignment operator untested.
    KVIPLRSelfTestResults assigned;
    assigned = source;
    KVIPLRSelfTestResults constructed(source);
    // Comparing stored forms covers each stored field in one step. It works because no field of
    // the source is zero, so one that was left out would differ. A member that is not stored would
    // go unnoticed.
    EXPECT_EQ(StoreObject(assigned), StoreObject(source));
    EXPECT_EQ(StoreObject(constructed), StoreObject(source));
}

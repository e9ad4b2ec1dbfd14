/*
 * Checks byte for byte how QorArchiveHelper stores values whose width depends on a data type, and
 * how CMemFileSer saves and restores its content. The store and load templates put a buffer, an
 * archive and a helper of the wanted type around a byte array, then pass the helper to a lambda
 * that does the streaming. A separate memory data type stands for the build and is shared by the
 * whole process, so the test that changes it does so through MemoryDataType. The type kept for an
 * active archive lasts as long as its tracker.
 */
#include "qorcore/foundation/CMemFileSer.h"
#include "qorcore/foundation/QorArchiveHelper.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

QByteArray hexBytes(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

template <class F>
QByteArray store(QorArchiveHelper::DataType type, F write)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    QorArchiveHelper helper(ar);
    helper.SetArchiveDataType(type);
    write(helper);
    return bytes;
}

// Takes the bytes by value, because QBuffer needs a modifiable array and callers pass temporaries.
template <class F>
void load(QByteArray bytes, QorArchiveHelper::DataType type, F read)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    QorArchiveHelper helper(ar);
    helper.SetArchiveDataType(type);
    read(helper);
}

// Restores the build's memory data type after a test that pretends to be a 32-bit build.
struct MemoryDataType
{
    explicit MemoryDataType(QorArchiveHelper::DataType t) { QorArchiveHelper::SetMemoryDataTypeForTesting(t); }
    // Sets Bits64 and not the previous value, so objects of this type must not be nested. As a
    // destructor it also runs when the test leaves early.
    ~MemoryDataType() { QorArchiveHelper::SetMemoryDataTypeForTesting(QorArchiveHelper::Bits64); }
};

TEST(QorArchiveHelper, EveryTypeInThirtyTwoAndSixtyFourBitForm)
{
    using DT = QorArchiveHelper::DataType;
    // The two 64-bit integers come last, so everything before them is one common prefix that is
    // the same for every data type.
    auto writeAll = [](QorArchiveHelper& h) {
        h << char('A') << (unsigned char)(0xFE) << short(-3) << (unsigned short)(0xBEEF) << int(-5)
          << (unsigned int)(7) << 0.5f << 2.0 << true << QStringLiteral("x") << qint64(-2) << quint64(4294967295u);
    };
    // Numbers are stored low byte first, so -3 as a short is FDFF. The string is a marker, the
    // length 01 and the UTF-16 unit 7800 for x.
    const QByteArray common = hexBytes("41 FE FDFF EFBE FBFFFFFF 07000000 0000003F 0000000000000040 01 FFFEFF017800");
    EXPECT_EQ(store(DT::Bits32, writeAll).toHex(' '), (common + hexBytes("FEFFFFFF FFFFFFFF")).toHex(' '));
    // In 64-bit form -2 is filled up with FF and 4294967295 with zeros; in 32-bit form both keep
    // their low four bytes only.
    EXPECT_EQ(store(DT::Bits64, writeAll).toHex(' '),
              (common + hexBytes("FEFFFFFFFFFFFFFF FFFFFFFF00000000")).toHex(' '));
    EXPECT_EQ(store(DT::NotSet, writeAll), store(DT::Bits64, writeAll));
    // A data type that is neither 32, 64 nor unset writes nothing for 64-bit integers.
    EXPECT_EQ(store(DT(16), writeAll).toHex(' '), common.toHex(' '));

    // The stream does not record its width, so reading has to use the type that was used for
    // writing.
    for (DT type : { DT::Bits32, DT::Bits64 }) {
        load(store(type, writeAll), type, [](QorArchiveHelper& h) {
            char c;
            unsigned char uc;
            short s;
            unsigned short us;
            int i;
            unsigned int ui;
            float f;
            double d;
            bool b;
            QString text;
            qint64 s64;
            quint64 u64;
            // All twelve values must be read in the order they were written, even those not
            // checked below, or the later ones would start at the wrong byte.
            h >> c >> uc >> s >> us >> i >> ui >> f >> d >> b >> text >> s64 >> u64;
            EXPECT_EQ(c, 'A');
            EXPECT_EQ(s, -3);
            EXPECT_EQ(i, -5);
            EXPECT_EQ(text, QStringLiteral("x"));
            EXPECT_EQ(s64, -2);
            EXPECT_EQ(u64, 4294967295u);
        });
    }
}

TEST(QorArchiveHelper, NarrowingChecksTheRangeAndExtendsBySignedness)
{
    using DT = QorArchiveHelper::DataType;
    // Caught by hand and not with EXPECT_THROW, because the cause is checked too. The value is one
    // above the largest signed 32-bit number.
    try {
        store(DT::Bits32, [](QorArchiveHelper& h) { h << qint64(2147483648LL); });
        ADD_FAILURE() << "2147483648 must not fit in 32 bits";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.cause(), CArchiveException::genericException);
    }
    EXPECT_THROW(store(DT::Bits32, [](QorArchiveHelper& h) { h << quint64(4294967296ull); }), CArchiveException);
    // The lowest signed 32-bit value is still accepted, so the range check includes its end.
    const QByteArray low = store(DT::Bits32, [](QorArchiveHelper& h) { h << qint64(-2147483648LL); });
    EXPECT_EQ(low, hexBytes("00000080"));
    load(low, DT::Bits32, [](QorArchiveHelper& h) {
        qint64 v;
        h >> v;
        EXPECT_EQ(v, -2147483648LL);
    });
    // The same four bytes are read twice: zero-extended they give 4294967295, sign-extended -1.
    load(hexBytes("FFFFFFFF FFFFFFFF"), DT::Bits32, [](QorArchiveHelper& h) {
        quint64 u;
        qint64 s;
        h >> u >> s;
        EXPECT_EQ(u, 4294967295ull);
        EXPECT_EQ(s, -1);
    });
}

TEST(QorArchiveHelper, ThirtyTwoBitBuildRows)
{
    using DT = QorArchiveHelper::DataType;
    // Stays in force until the end of the test, so it covers every store and load below.
    MemoryDataType thirtyTwo(DT::Bits32);
    // A 32-bit build writes 64-bit integers 8 bytes wide whatever the archive's type.
    EXPECT_EQ(store(DT::Bits32, [](QorArchiveHelper& h) { h << qint64(1); }), hexBytes("0100000000000000"));
    // ...and cannot read a pointer-sized value stored 8 bytes wide into a 32-bit int.
    EXPECT_THROW(load(hexBytes("01000000"), DT::Bits64, [](QorArchiveHelper& h) { int v; h >> v; }),
                 CArchiveException);
    // With a 32-bit archive the widths agree, and the same four bytes that were refused above read
    // as 1.
    load(hexBytes("01000000"), DT::Bits32, [](QorArchiveHelper& h) {
        int v;
        h >> v;
        EXPECT_EQ(v, 1);
    });
}

TEST(QorArchiveHelper, ActiveArchiveMapRegistersAndReleases)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    QorArchiveHelper helper(ar);
    EXPECT_EQ(helper.GetArchiveDataType(), QorArchiveHelper::NotSet);
    // The helper's own type and the map are separate: the first is still unset, while the map
    // answers Bits64 for an archive it does not hold.
    EXPECT_EQ(helper.GetDataTypeFromActiveArchiveMap(), QorArchiveHelper::Bits64);
    {
        QorArchiveTracker tracker(ar);
        helper.SetActiveArchiveMapDataType(QorArchiveHelper::Bits32);
        // A second helper on the same archive sees the type, so the entry belongs to the archive
        // and not to the helper that set it.
        EXPECT_EQ(QorArchiveHelper(ar).GetDataTypeFromActiveArchiveMap(), QorArchiveHelper::Bits32);
    }
    // False because the tracker's destructor has already removed the entry.
    EXPECT_FALSE(QorArchiveHelper::ReleaseActiveArchiveMapping(ar));
    EXPECT_EQ(helper.GetDataTypeFromActiveArchiveMap(), QorArchiveHelper::Bits64);
}

TEST(CMemFileSer, StoredFormIsMarkerLengthAndContent)
{
    CMemFileSer file;
    file.Write("ABC", 3);
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        CArchive ar(&buffer, CArchive::store);
        file.Serialize(ar);
    }
    EXPECT_EQ(bytes, hexBytes("01000000 03000000 414243"));
    // Storing leaves the position where Write had put it, at the end of the three bytes.
    EXPECT_EQ(file.GetPosition(), 3);

    // Loading into a file that held more leaves no tail of the old content.
    CMemFileSer target;
    // Ten bytes against the three to be loaded: without a cut to the new length, "3456789" would
    // remain behind them.
    target.Write("0123456789", 10);
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    CArchive ar(&in, CArchive::load);
    target.Serialize(ar);
    EXPECT_EQ(target.Data(), QByteArray("ABC"));

    // A marker other than 1 stops the read; the content stays.
    QByteArray other = hexBytes("02000000 03000000 414243");
    QBuffer in2(&other);
    in2.open(QIODevice::ReadOnly);
    CArchive ar2(&in2, CArchive::load);
    target.Serialize(ar2);
    EXPECT_EQ(target.Data(), QByteArray("ABC"));
    // Only the four marker bytes were consumed; the length and the content are still unread in the
    // stream.
    EXPECT_EQ(in2.pos(), 4);
}

TEST(CMemFileSer, AssignmentCopiesAndSelfAssignmentKeepsTheContent)
{
    CMemFileSer a;
    a.Write("hello", 5);
    // Moves off the end, to show that assignment copies all five bytes and not just those from
    // position 2 on. The source keeps its position, and the copy's ends up behind its content.
    a.Seek(2, CMemFile::begin);
    CMemFileSer b;
    b = a;
    EXPECT_EQ(b.Data(), QByteArray("hello"));
    EXPECT_EQ(a.GetPosition(), 2);
    EXPECT_EQ(b.GetPosition(), 5);
    auto& same = b; // through a reference, so the compiler does not flag the deliberate self-assignment
    b = same;
    EXPECT_EQ(b.Data(), QByteArray("hello"));
}

} // namespace

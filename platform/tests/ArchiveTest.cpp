/*
 * Checks the archive's byte format and its behaviour on damaged input. The format tests compare
 * stored bytes with hex written out by hand and load bytes back into values, so a mistake shared
 * by writer and reader still shows. The damage tests feed hand-made streams and check the cause
 * carried by CArchiveException. ArchiveProbe counts its live objects, and that count must be the
 * same before and after a failed load.
 */
#include "ArchiveTestSupport.h"

#include <gtest/gtest.h>

IMPLEMENT_SERIAL(ArchiveProbe, CObject, 0)
IMPLEMENT_SERIAL(OtherProbe, CObject, 0)

int ArchiveProbe::alive = 0;

// Value first, then child, in both directions, as the stream carries no field names. A probe with
// value 5 and no child takes 05000000 and the null tag 0000.
void ArchiveProbe::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << qint32(value);
        ar.WriteObject(child);
    } else {
        qint32 v = 0;
        ar >> v;
        value = v;
        // The raw pointer takes over ownership and the destructor deletes it. The child must still
        // be null here, as in a freshly created object, because the assignment deletes nothing. If
        // the read throws, it stays null.
        child = ar.ReadOwned<ArchiveProbe>().release();
    }
}

namespace {

struct StringCase
{
    int length;
    const char* header; // bytes before the characters
};

TEST(ArchiveStrings, UnicodeFormEscapesTheLengthAtEachBoundary)
{
    // Up to 254 the length is one byte. 255 is written as FF and a 16-bit length. 0xFFFE already
    // moves on to FFFF and a 32-bit length, as the word FFFE after FF is also the mark that opens
    // the Unicode form.
    const StringCase cases[] = {
        { 0, "FF FEFF 00" },
        { 2, "FF FEFF 02" },
        { 254, "FF FEFF FE" },
        { 255, "FF FEFF FF FF00" },
        { 0xFFFD, "FF FEFF FF FDFF" },
        { 0xFFFE, "FF FEFF FF FFFF FEFF0000" },
        { 65535, "FF FEFF FF FFFF FFFF0000" },
    };
    for (const StringCase& c : cases) {
        QString text(c.length, QChar(u'A'));
        if (c.length >= 2)
            text[1] = QChar(0x20AC); // a character outside 8 bits keeps its 16-bit unit
        QByteArray expected = TestBytes::Hex(c.header);
        for (int i = 0; i < c.length; ++i) {
            const ushort u = text.at(i).unicode();
            expected.append(char(u & 0xFF)).append(char(u >> 8));
        }
        const QByteArray bytes = TestBytes::Store([&](CArchive& ar) { ar << text; });
        EXPECT_EQ(bytes.toHex(), expected.toHex()) << "length " << c.length;
        QString back;
        EXPECT_TRUE(TestBytes::Load(bytes, [&](CArchive& ar) { ar >> back; }));
        EXPECT_EQ(back, text) << "length " << c.length;
    }
}

TEST(ArchiveStrings, EightBitFormIsReadInTheAnsiCodePage)
{
    // Without the FF FEFF mark the first byte is the length, here 4, and each character is one
    // byte. 80 is the telling one: Windows-1252 makes it the euro sign, while Latin-1 would give a
    // control character.
    QString text;
    EXPECT_TRUE(TestBytes::Load(TestBytes::Hex("04 41 E9 80 43"), [&](CArchive& ar) { ar >> text; }));
    // The literal is split before the C because a hex escape takes in every hex digit that follows
    // it.
    EXPECT_EQ(text, QString::fromUtf8("A\xC3\xA9\xE2\x82\xAC"
                                      "C"));
    const QByteArray written = TestBytes::Store([](CArchive& ar) { ar.WriteAnsiString("AB"); });
    EXPECT_EQ(written, TestBytes::Hex("02 41 42"));
}

TEST(ArchiveValues, PrimitivesAreLittleEndianWithTheStoredWidths)
{
    const QByteArray bytes = TestBytes::Store([](CArchive& ar) {
        ar << true << quint8(0x12) << qint16(-2) << quint16(0x1234) << qint32(-1) << quint32(0x01020304) << qint64(-2)
           << quint64(0x0102030405060708ull) << 1.0f << -2.5;
    });
    EXPECT_EQ(bytes.toHex(' '), TestBytes::Hex("01 12 FEFF 3412 FFFFFFFF 04030201 FEFFFFFFFFFFFFFF 0807060504030201"
                                               "0000803F 00000000000004C0")
                                    .toHex(' '));
    EXPECT_TRUE(TestBytes::Load(bytes, [](CArchive& ar) {
        bool b;
        quint8 u8;
        qint16 s16;
        quint16 u16;
        qint32 s32;
        quint32 u32;
        qint64 s64;
        quint64 u64;
        float f;
        double d;
        ar >> b >> u8 >> s16 >> u16 >> s32 >> u32 >> s64 >> u64 >> f >> d;
        EXPECT_TRUE(b);
        EXPECT_EQ(s16, -2);
        EXPECT_EQ(u32, 0x01020304u);
        EXPECT_EQ(s64, -2);
        EXPECT_EQ(u64, 0x0102030405060708ull);
        EXPECT_EQ(f, 1.0f);
        EXPECT_EQ(d, -2.5);
    }));
    bool fromTwo = false;
    EXPECT_TRUE(TestBytes::Load(TestBytes::Hex("02"), [&](CArchive& ar) { ar >> fromTwo; }));
    EXPECT_TRUE(fromTwo);
}

TEST(ArchiveCounts, EscapeAtEachBoundary)
{
    // Each width gives up its highest value as the escape to the next: 0xFFFE still fits the word,
    // 0xFFFF is written as FFFF and 32 bits, and 0xFFFFFFFF needs both escapes before its 64 bits.
    // String lengths differ, as they leave the word form at 0xFFFE.
    const struct
    {
        quint64 count;
        const char* bytes;
    } cases[] = {
        { 0, "0000" },
        { 0xFFFE, "FEFF" },
        { 0xFFFF, "FFFF FFFF0000" },
        { 0xFFFFFFFEull, "FFFF FEFFFFFF" },
        { 0xFFFFFFFFull, "FFFF FFFFFFFF FFFFFFFF00000000" },
        { 0x123456789ull, "FFFF FFFFFFFF 8967452301000000" },
    };
    for (const auto& c : cases) {
        const QByteArray bytes = TestBytes::Store([&](CArchive& ar) { ar.WriteCount(c.count); });
        EXPECT_EQ(bytes.toHex(' '), TestBytes::Hex(c.bytes).toHex(' '));
        quint64 back = 0;
        EXPECT_TRUE(TestBytes::Load(bytes, [&](CArchive& ar) { back = ar.ReadCount(0); }));
        EXPECT_EQ(back, c.count);
    }
}

TEST(ArchiveObjects, ArrayWithTwoObjectsOfOneClassAndARepeat)
{
    ArchiveProbe a(5), b(6);
    CObArray array;
    array.Add(&a);
    array.Add(&b);
    array.Add(&a);
    const QByteArray bytes = TestBytes::Store([&](CArchive& ar) { array.Serialize(ar); });
    // count 3; new class (schema 0, name) = index 1, object a = 2 (value 5, null child); class reference 0x8001,
    // object b = 3; back reference to a (2).
    const QByteArray expected = TestBytes::Hex("0300"
                                               "FFFF 0000 0C00")
                                + QByteArray("ArchiveProbe")
                                + TestBytes::Hex("05000000 0000"
                                                 "0180 06000000 0000"
                                                 "0200");
    EXPECT_EQ(bytes.toHex(' '), expected.toHex(' '));

    CObArray loaded;
    EXPECT_TRUE(TestBytes::Load(bytes, [&](CArchive& ar) { loaded.Serialize(ar); }));
    ASSERT_EQ(loaded.GetSize(), 3);
    EXPECT_EQ(loaded.GetAt(0), loaded.GetAt(2)); // one shared object, as written
    EXPECT_EQ(static_cast<ArchiveProbe*>(loaded.GetAt(1))->value, 6);
    // The array does not delete its objects. Slots 0 and 2 hold the same one, so two deletes
    // release everything.
    delete loaded.GetAt(0);
    delete loaded.GetAt(1);
}

TEST(ArchiveObjects, LongTagFormsForBigIndices)
{
    // 0x7FFE objects push the next indices past the short form.
    std::vector<std::unique_ptr<OtherProbe>> many(0x7FFE);
    // The class takes index 1 and the objects 2 to 0x7FFF. The next index, 0x8000, would collide
    // with the bit that marks a class reference in a short tag.
    for (auto& p : many)
        p = std::make_unique<OtherProbe>();
    ArchiveProbe late(1);
    ArchiveProbe later(2);
    const QByteArray bytes = TestBytes::Store([&](CArchive& ar) {
        for (auto& p : many)
            ar.WriteObject(p.get());
        ar.WriteObject(&late);  // new class index 0x8000, object 0x8001
        ar.WriteObject(&later); // class reference in the long form, object 0x8002
        ar.WriteObject(&late);  // back reference in the long form
        ar.WriteObject(many[0].get());
    });
    // The tail starts at the second probe. 7FFF announces a 32-bit tag: 0x80008000 is the class
    // bit plus class index 0x8000, followed by value 2 and a null child. 0x00008001 is the back
    // reference to the first probe. The last object has index 2 and still gets the short form
    // 0200.
    const QByteArray tail = TestBytes::Hex("FF7F 00800080 02000000 0000"
                                           "FF7F 01800000"
                                           "0200");
    EXPECT_EQ(bytes.right(tail.size()).toHex(' '), tail.toHex(' '));
    EXPECT_TRUE(TestBytes::Load(bytes, [&](CArchive& ar) {
        std::vector<std::unique_ptr<CObject>> owned;
        for (size_t i = 0; i < many.size(); ++i)
            owned.emplace_back(ar.ReadOwnedObject(RUNTIME_CLASS(OtherProbe)));
        std::unique_ptr<ArchiveProbe> first = ar.ReadOwned<ArchiveProbe>();
        std::unique_ptr<ArchiveProbe> second = ar.ReadOwned<ArchiveProbe>();
        EXPECT_EQ(first->value, 1);
        EXPECT_EQ(second->value, 2);
        // A back reference returns an object that a unique_ptr already owns, so the result is only
        // compared; a second owner would delete it twice.
        EXPECT_EQ(ar.ReadObject(nullptr), first.get());
        EXPECT_EQ(ar.ReadObject(nullptr), owned[0].get());
    }));
}

struct BadStream
{
    const char* name;
    QByteArray bytes;
    CArchiveException::Cause cause;
};

TEST(ArchiveHardening, MalformedStreamsEndInTheArchiveExceptionAndLeakNothing)
{
    const QByteArray probeClass = TestBytes::Hex("FFFF 0000 0C00") + QByteArray("ArchiveProbe");
    // Each row is read as a count and that many owned probes. In the parent row the class is index
    // 1 and the parent 2, so the child tag 0200 names an object still being read. In the repeated
    // row the same tag names a finished object that already has an owner. In the last row the
    // first element and its child are complete when the second element's value breaks off after
    // two bytes.
    const BadStream cases[] = {
        { "truncated value", probeClass + TestBytes::Hex("0500"), CArchiveException::endOfFile },
        { "count beyond what remains", TestBytes::Hex("FFFF FFFFFF7F"), CArchiveException::endOfFile },
        { "string longer than the stream", TestBytes::Hex("FF FEFF FF FFFF 00000010 4100"),
          CArchiveException::endOfFile },
        { "unknown class", TestBytes::Hex("0100 FFFF 0000 0400") + QByteArray("Nope"), CArchiveException::badClass },
        { "class of another family",
          TestBytes::Hex("0100 FFFF 0000 0A00") + QByteArray("OtherProbe") + TestBytes::Hex("07"),
          CArchiveException::badClass },
        { "wrong schema", TestBytes::Hex("0100 FFFF 0300 0C00") + QByteArray("ArchiveProbe"),
          CArchiveException::badSchema },
        { "reference to an object not yet read", TestBytes::Hex("0100 0500"), CArchiveException::badIndex },
        { "class reference to an unknown index", TestBytes::Hex("0100 0980"), CArchiveException::badIndex },
        { "child refers back to its parent", TestBytes::Hex("0100") + probeClass + TestBytes::Hex("01000000 0200"),
          CArchiveException::badIndex },
        { "repeated object in an owning array",
          TestBytes::Hex("0200") + probeClass + TestBytes::Hex("01000000 0000 0200"), CArchiveException::badIndex },
        { "second child fails after the first was read",
          TestBytes::Hex("0200") + probeClass + TestBytes::Hex("01000000 0180 02000000 0000 0180 0300"),
          CArchiveException::endOfFile },
    };
    for (const BadStream& c : cases) {
        const int aliveBefore = ArchiveProbe::alive;
        try {
            TestBytes::LoadDamaged(c.bytes, [&](CArchive& ar) {
                const quint64 n = ar.ReadCount(2);
                // Owns the probes read before the failure; unwinding destroys them before the live
                // count is compared.
                std::vector<std::unique_ptr<ArchiveProbe>> read;
                for (quint64 i = 0; i < n; ++i)
                    read.push_back(ar.ReadOwned<ArchiveProbe>());
            });
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.cause(), c.cause) << c.name;
        }
        EXPECT_EQ(ArchiveProbe::alive, aliveBefore) << c.name;
    }
}

TEST(ArchiveHardening, FailedArchiveRefusesFurtherReads)
{
    // Tag 5 names an object not yet read, which fails the archive. The byte 01 is still unread, so
    // the second throw shows that the archive refuses and has not merely run out of data.
    TestBytes::LoadDamaged(TestBytes::Hex("0500 01"), [](CArchive& ar) {
        EXPECT_THROW(ar.ReadObject(nullptr), CArchiveException);
        quint8 b;
        EXPECT_THROW(ar >> b, CArchiveException);
    });
}

TEST(ArchiveHardening, PlainArrayReleasesWhatAFailedReadCreated)
{
    const int aliveBefore = ArchiveProbe::alive;
    // Three elements: a new probe (index 2), a back reference to it, and a probe whose value
    // breaks off after two bytes. A plain array accepts the repeat, so its cleanup must release
    // that probe once although it was read into two places.
    const QByteArray bytes = TestBytes::Hex("0300 FFFF 0000 0C00") + QByteArray("ArchiveProbe")
                             + TestBytes::Hex("01000000 0000 0200 0180 0500");
    CObArray array;
    EXPECT_THROW(TestBytes::LoadDamaged(bytes, [&](CArchive& ar) { array.Serialize(ar); }), CArchiveException);
    EXPECT_EQ(array.GetSize(), 0);
    EXPECT_EQ(ArchiveProbe::alive, aliveBefore);
}

TEST(ArchiveDirection, WritingWhileLoadingAndReadingWhileStoringAreRefused)
{
    EXPECT_TRUE(TestBytes::Load(QByteArray(), [](CArchive& ar) {
        try {
            ar << quint8(1);
            ADD_FAILURE();
        } catch (const CArchiveException& e) {
            // The cause tells what the archive allows, not what was tried: writing to a loading
            // archive gives readOnly.
            EXPECT_EQ(e.cause(), CArchiveException::readOnly);
        }
    }));
    TestBytes::Store([](CArchive& ar) {
        quint8 b;
        try {
            ar >> b;
            ADD_FAILURE();
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.cause(), CArchiveException::writeOnly);
        }
    });
}

TEST(ValueArrays, StoreAsCountAndValues)
{
    CDWordArray words;
    words.Add(1);
    words.Add(0xFFFFFFFFu);
    CStringArray strings{ QStringLiteral("a") };
    const QByteArray bytes = TestBytes::Store([&](CArchive& ar) {
        words.Serialize(ar);
        strings.Serialize(ar);
    });
    EXPECT_EQ(bytes.toHex(' '), TestBytes::Hex("0200 01000000 FFFFFFFF 0100 FFFEFF 01 6100").toHex(' '));
    CDWordArray wordsBack;
    CStringArray stringsBack;
    EXPECT_TRUE(TestBytes::Load(bytes, [&](CArchive& ar) {
        wordsBack.Serialize(ar);
        stringsBack.Serialize(ar);
    }));
    EXPECT_TRUE(wordsBack == words);
    EXPECT_EQ(stringsBack.GetAt(0), QStringLiteral("a"));
}

TEST(RuntimeClasses, RegistryCreatesByNameAndKnowsBases)
{
    const CRuntimeClass* cls = CRuntimeClass::FromName("ArchiveProbe");
    ASSERT_EQ(cls, RUNTIME_CLASS(ArchiveProbe));
    std::unique_ptr<CObject> made(cls->CreateObject());
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(ArchiveProbe)));
    EXPECT_TRUE(made->IsKindOf(&CObject::classCObject));
    EXPECT_FALSE(made->IsKindOf(RUNTIME_CLASS(OtherProbe)));
    // An unknown name gives null, not an exception; when a stream names such a class, the archive
    // reports badClass.
    EXPECT_EQ(CRuntimeClass::FromName("NoSuchClass"), nullptr);
    EXPECT_NE(CRuntimeClass::FromName("CObArray"), nullptr);
}

} // namespace

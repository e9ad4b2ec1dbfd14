/*
 * Tests a store of named, typed values in its two stored forms. The binary form goes through an
 * archive and replaces the store's content when loaded; the text form is a list of tagged headers
 * with value lines, and reading it appends. Expected bytes are written out by hand, so a change to
 * either form shows up even if writer and reader change together. The file tests run with scripted
 * prompts, which answer the file dialogs from a queue and record the messages shown.
 */
#include "qorcore/foundation/DataShare.h"

#include "ArchiveBytes.h"
#include "platform/CArchive.h"
#include "platform/Exceptions.h"
#include "platform/Prompts.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray Latin(const char* text)
{
    return QByteArray(text);
}

class DataShareFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        auto prompts = std::make_unique<ScriptedPrompts>();
        // The plain pointer is taken before ownership moves to QorPrompts. It is good until
        // TearDown, where the earlier prompts go back in and the scripted ones are dropped.
        m_prompts = prompts.get();
        m_previous = QorPrompts::Install(std::move(prompts));
    }
    void TearDown() override { QorPrompts::Install(std::move(m_previous)); }

    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The QFile closes as the function returns, so the bytes are on disk before the caller
        // uses the path.
        file.write(bytes);
        return path;
    }
    QByteArray ReadBack(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    QTemporaryDir m_dir;
    ScriptedPrompts* m_prompts = nullptr;
    std::unique_ptr<QorPrompts> m_previous;
};

}  // namespace

TEST(DataShare, BinaryFormMatchesBytesWorkedOutByHand)
{
    DataShare empty;
    EXPECT_EQ(TestBytes::StoreObject(empty), QByteArray::fromHex("00" "0000" "0000"));

    DataShare store;
    store.SetUserSerialID(0x1234);
    // AddValue returns the index of the new item.
    EXPECT_EQ(store.AddValue(QStringLiteral("a"), 5), 0);
    EXPECT_EQ(store.AddValue(QStringLiteral("b"), -2), 1);
    EXPECT_EQ(store.AddValue(QStringLiteral("f"), true), 2);
    // Numbers are little-endian, so the serial id 0x1234 reads 34 12. A class is named in full the
    // first time, with its length in front: 0c00 is 12 for DataShareInt, 1000 is 16 for
    // DataShareBoolean. After that a tag with the top bit set points back to it, here 0x8001,
    // stored as 01 80. The mark ff fe ff before a string says that it is UTF-16, and 01 is its
    // length.
    const QByteArray expected = QByteArray::fromHex(
        "00" "3412" "0300"                                  // version, serial id, three items
        "ffff" "0000" "0c00") + "DataShareInt" +           // new class tag, schema 0, name
        QByteArray::fromHex("00" "fffeff01" "6100" "00" "05000000"     // version, "a", version, 5
                            "0180"                                      // the class stored first again
                            "00" "fffeff01" "6200" "00" "feffffff"
                            "ffff" "0000" "1000") + "DataShareBoolean" +
        QByteArray::fromHex("00" "fffeff01" "6600" "00" "01");
    const QByteArray bytes = TestBytes::StoreObject(store);
    EXPECT_EQ(bytes.toHex(), expected.toHex());

    DataShare loaded;
    // Must be gone after loading, which the size check of 3 shows.
    loaded.AddValue(QStringLiteral("old"), 1.5);
    EXPECT_TRUE(TestBytes::LoadObject(expected, loaded));
    EXPECT_EQ(loaded.GetUserSerialID(), 0x1234);
    ASSERT_EQ(loaded.GetSize(), 3);
    int b = 0;
    bool f = false;
    EXPECT_EQ(loaded.FindValue(QStringLiteral("b"), b), 1);
    EXPECT_EQ(b, -2);
    // Names are found without regard to case.
    EXPECT_EQ(loaded.FindValue(QStringLiteral("F"), f), 1);
    EXPECT_TRUE(f);
}

TEST(DataShare, EveryValueTypeSurvivesTheBinaryForm)
{
    DataShare store;
    IntArray ints;
    ints.Add(3);
    ints.Add(-4);
    DoubleArray doubles;
    doubles.Add(0.1);
    // Holds an empty string too, which must stay an element of its own and not vanish from the
    // list.
    CStringArray strings{QStringLiteral("x"), QString()};
    Transform transform;
    transform.SetTranslationRotation(Vector(1, 2, 3), Vector(10, 20, 30));
    store.AddValue(QStringLiteral("d"), 0.1);
    store.AddValue(QStringLiteral("s"), QStringLiteral("t\u00e9xt"));
    store.AddValue(QStringLiteral("ia"), ints);
    store.AddValue(QStringLiteral("da"), doubles);
    store.AddValue(QStringLiteral("sa"), strings);
    store.AddValue(QStringLiteral("v"), Vector(1, 2, 3));
    store.AddValue(QStringLiteral("t"), transform);

    DataShare loaded;
    EXPECT_TRUE(TestBytes::LoadObject(TestBytes::StoreObject(store), loaded));
    ASSERT_EQ(loaded.GetSize(), 7);
    // Types are compared by position, so this also checks that the items keep their order.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(loaded[i].GetType(), store[i].GetType());
    double d = 0;
    QString s;
    IntArray ia;
    DoubleArray da;
    CStringArray sa;
    Vector v;
    Transform t;
    EXPECT_EQ(loaded.FindValue(QStringLiteral("d"), d), 1);
    // Exact comparison is right here: the binary form keeps the bits of a double, while the text
    // form goes through decimal digits.
    EXPECT_EQ(d, 0.1);
    EXPECT_EQ(loaded.FindValue(QStringLiteral("s"), s), 1);
    EXPECT_EQ(s, QStringLiteral("t\u00e9xt"));
    EXPECT_EQ(loaded.FindValue(QStringLiteral("ia"), ia), 1);
    ASSERT_EQ(ia.GetSize(), 2);
    EXPECT_EQ(ia[1], -4);
    EXPECT_EQ(loaded.FindValue(QStringLiteral("da"), da), 1);
    ASSERT_EQ(da.GetSize(), 1);
    EXPECT_EQ(loaded.FindValue(QStringLiteral("sa"), sa), 1);
    EXPECT_EQ(sa, strings);
    EXPECT_EQ(loaded.FindValue(QStringLiteral("v"), v), 1);
    EXPECT_EQ(v, Vector(1, 2, 3));
    EXPECT_EQ(loaded.FindValue(QStringLiteral("t"), t), 1);
    EXPECT_NEAR(t.GetRotation().y, 20.0, 1e-9);
}

TEST(DataShare, DamagedBinaryFormLeavesTheStoreAsItWas)
{
    DataShare source;
    source.AddValue(QStringLiteral("a"), 5);
    const QByteArray good = TestBytes::StoreObject(source);
    QByteArray wrongClass = good;
    wrongClass.replace("DataShareInt", "DoubleArray\0");  // a registered class that is not an item
    // Byte 9 is the low byte of the class name's length, after five bytes of store header, two of
    // tag and two of schema. The new name has 11 letters instead of 12; with the old length the
    // load would fail on the name and not on the kind of class.
    wrongClass[9] = 11;
    // Three ways to fail: the last item is cut short, the class is not an item, and the count
    // promises items that do not follow.
    const QByteArray cases[] = {good.left(good.size() - 2), wrongClass, QByteArray::fromHex("00000002ff")};
    for (const QByteArray& bytes : cases) {
        DataShare store;
        store.SetUserSerialID(7);
        store.AddValue(QStringLiteral("kept"), 1);
        EXPECT_THROW((void)TestBytes::LoadObject(bytes, store), CArchiveException) << bytes.toHex().constData();
        EXPECT_EQ(store.GetSize(), 1);
        // The serial id comes before the items in the stream, so the loader may not put it into
        // the store until the items have been read without a fault.
        EXPECT_EQ(store.GetUserSerialID(), 7);
    }
}

TEST(DataShare, TextFormMatchesBytesWorkedOutByHand)
{
    DataShare store;
    store.SetUserSerialID(9);  // not part of the text form
    store.AddValue(QStringLiteral("n"), 5);
    store.AddValue(QStringLiteral("x"), 0.5);
    store.AddValue(QStringLiteral("on"), true);
    // Shows which characters are escaped: the quote becomes &#34; and the opening bracket &#60;,
    // while the closing bracket and the backslash stay as they are.
    store.AddValue(QStringLiteral("s"), QStringLiteral("C:\\run \"A\" <1>"));
    store.AddValue(QStringLiteral("v"), Vector(1, -2.5, 3));
    Transform t;
    t.SetTranslation(Vector(1, 2, 3));
    store.AddValue(QStringLiteral("t"), t);
    IntArray ints;
    ints.Add(1);
    ints.Add(2);
    store.AddValue(QStringLiteral("ia"), ints);
    store.AddValue(QStringLiteral("sa"), CStringArray{QString()});
    store.AddValue(QStringLiteral("none"), DoubleArray());
    // Doubles carry 16 decimals in exponent form, but vectors and transforms just six fixed
    // decimals, so finer digits of those are lost. A transform is written as three numbers of
    // translation and three of rotation. An empty list is a header with no value lines, unlike a
    // list with one empty string.
    const QByteArray expected = Latin("<ASCII>\r\n"
                                      "<I:n>\r\n\t5\r\n"
                                      "<D:x>\r\n\t5.0000000000000000e-01\r\n"
                                      "<B:on>\r\n\t1\r\n"
                                      "<S:s>\r\n\t\"C:\\run &#34;A&#34; &#60;1>\"\r\n"
                                      "<V:v>\r\n\t1.000000 -2.500000 3.000000\r\n"
                                      "<T:t>\r\n\t1.000000 2.000000 3.000000 0.000000 0.000000 0.000000\r\n"
                                      "<IA:ia>\r\n\t1\r\n\t2\r\n"
                                      "<SA:sa>\r\n\t\"\"\r\n"
                                      "<DA:none>\r\n");
    EXPECT_EQ(store.TextForm(), expected);

    DataShare empty;
    EXPECT_EQ(empty.TextForm(), Latin("<ASCII>\r\n"));
}

TEST(DataShare, TextFormKeepsWhatTheWriterWrote)
{
    // Values the plain quoted form would cut, split or read as a header, and an empty list as the last item.
    const QString awkward[] = {
        QString(), QStringLiteral("say \"hi\""), QStringLiteral("a<b"), QStringLiteral("line\r\nnext"),
        QStringLiteral("&#60; stays"), QStringLiteral("\u20ac and \u4e2d"), QStringLiteral("  padded  "),
    };
    DataShare store;
    CStringArray list;
    for (const QString& text : awkward) {
        // The same name is added seven times, which the store allows. FindValue would stop at the
        // first, so the values are read back by index below.
        store.AddValue(QStringLiteral("s"), text);
        list.Add(text);
    }
    store.AddValue(QStringLiteral("list"), list);
    // With no value lines and no header after it, this item is complete only when the text ends.
    store.AddValue(QStringLiteral("empty"), IntArray());

    DataShare loaded;
    EXPECT_EQ(loaded.ReadTextForm(store.TextForm()), 1);
    ASSERT_EQ(loaded.GetSize(), store.GetSize());
    for (int i = 0; i < int(std::size(awkward)); ++i) {
        QString text;
        EXPECT_EQ(loaded[i].GetValue(text), 1);
        EXPECT_EQ(text, awkward[i]);
    }
    CStringArray readList;
    EXPECT_EQ(loaded.FindValue(QStringLiteral("list"), readList), 1);
    EXPECT_EQ(readList, list);
    IntArray empty;
    EXPECT_EQ(loaded.FindValue(QStringLiteral("empty"), empty), 1);
}

TEST(DataShare, TextReaderRules)
{
    struct Case
    {
        const char* what;
        const char* text;
        int items;
        const char* name;   // of the first item
        const char* value;  // its report line
    };
    // A value line that cannot be read is passed over, so 1, junk, 2.5 leaves 2.5, and an item
    // with no value line keeps its default of 0. The last two rows differ: a vector line with two
    // numbers fills those and leaves the third at zero, while a transform line with five numbers
    // is dropped whole.
    const Case cases[] = {
        {"comments anywhere", "// <I:gone>\n<ASCII>\n<I:n>\n// \t7\n\t5\n", 1, "n", "n:5"},
        {"last value line wins", "<ascii>\n<D:d>\n\t1\n\tjunk\n\t2.5\n", 1, "d", "d:2.500000"},
        {"header followed by header", "<I:a>\n<I:b>\n\t3\n", 2, "a", "a:0"},
        {"name cut at >, may hold :", "<S:a:b>c>\n\t\"v\"\n", 1, "a:b", "a:b:v"},
        {"tag compared like names", "< ia :n>\n\t4\n", 1, "n", "n:"},
        {"unknown tag and its lines skipped", "<Q:x>\n\t1\n<I:n>\n\t2\n", 1, "n", "n:2"},
        {"empty name skipped", "<I:>\n\t1\n", 0, "", ""},
        {"unquoted string is the whole line", "<S:s>\n\tone two\n", 1, "s", "s:\tone two"},
        {"vector needs three numbers", "<V:v>\n\t1 2\n", 1, "v", "v:1.000000 2.000000 0.000000"},
        {"transform needs six", "<T:t>\n\t1 2 3 4 5\n", 1, "t", "t:0.000000 0.000000 0.000000 0.000000 0.000000 "
                                                               "0.000000"},
    };
    for (const Case& c : cases) {
        DataShare store;
        // Reading succeeds even when no item comes out of the text, as in the row with the empty
        // name.
        EXPECT_EQ(store.ReadTextForm(QByteArray(c.text)), 1) << c.what;
        ASSERT_EQ(store.GetSize(), c.items) << c.what;
        // Indexing an empty store throws, so the checks on the first item are left out.
        if (c.items == 0)
            continue;
        EXPECT_EQ(store[0].GetName(), QString::fromLatin1(c.name)) << c.what;
        QStringList lines;
        store[0].Report(lines);
        EXPECT_EQ(lines.value(0), QString::fromLatin1(c.value)) << c.what;
    }
}

TEST(DataShare, TypedAccessByName)
{
    DataShare store;
    // Names are compared without spaces and case, so this one and the next are the same name with
    // different types.
    store.AddValue(QStringLiteral("Flag One"), true);
    store.AddValue(QStringLiteral("flagone"), 12);
    int number = 99;
    bool flag = false;
    EXPECT_EQ(store.FindValue(QStringLiteral("FLAG ONE"), number), 0);  // the first match holds a boolean
    // A failed lookup leaves the caller's variable untouched.
    EXPECT_EQ(number, 99);
    EXPECT_EQ(store.FindValue(QStringLiteral("flag one"), flag), 1);
    EXPECT_TRUE(flag);
    EXPECT_EQ(store.SetValue(QStringLiteral("flagONE"), 0), 1);  // a boolean takes an integer
    EXPECT_EQ(store.FindValue(QStringLiteral("flagone"), flag), 1);
    EXPECT_FALSE(flag);
    // The boolean comes first and takes no double. The search does not go on to the integer of the
    // same name.
    EXPECT_EQ(store.SetValue(QStringLiteral("flagone"), 2.0), 0);
    // SetValue changes items but does not add them, so the size below is still 2.
    EXPECT_EQ(store.SetValue(QStringLiteral("missing"), 1), 0);
    EXPECT_EQ(store.GetSize(), 2);

    // The type of the second argument picks the type to remove, and its value plays no part: the
    // 12 goes although 0 is passed. The second call finds no integer left.
    EXPECT_EQ(store.RemoveValue(QStringLiteral("flagone"), 0), 1);  // skips the boolean
    EXPECT_EQ(store.GetSize(), 1);
    EXPECT_EQ(store.RemoveValue(QStringLiteral("flagone"), 0), 0);
    // This form ignores the type, so it takes the boolean that the typed call passed over.
    EXPECT_EQ(store.RemoveValueByName(QStringLiteral("Flag one")), 1);
    EXPECT_EQ(store.GetUpperBound(), -1);
    EXPECT_THROW(store[0], CInvalidArgException);
}

TEST(DataShare, ReportAndDumpLines)
{
    DataShare store;
    DoubleArray values;
    values.Add(1.5);
    store.AddValue(QStringLiteral("s"), QStringLiteral("txt"));
    store.AddValue(QStringLiteral("da"), values);
    QStringList lines;
    EXPECT_EQ(store.Report(lines), 1);
    // A single value stands on the line of its name. A list has the name alone, then its values on
    // lines of their own, indented by six spaces.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("s:txt"), QStringLiteral("da:"), QStringLiteral("      1.500000")}));
    QStringList dump;
    EXPECT_EQ(store[0].Dump(dump), 1);
    // Dump gives type, name and value on separate lines, unlike Report, which leaves the type out.
    EXPECT_EQ(dump, (QStringList{QStringLiteral("String"), QStringLiteral("s"), QStringLiteral("txt")}));
}

TEST_F(DataShareFiles, TextAndBinaryFilesAreToldApart)
{
    DataShare store;
    store.AddValue(QStringLiteral("n"), 5);
    const QString text = m_dir.filePath(QStringLiteral("a.dsf"));
    const QString binary = m_dir.filePath(QStringLiteral("a.bds"));
    ASSERT_EQ(store.WriteToTextFile(text), 1);
    ASSERT_EQ(store.WriteToFile(binary), 1);
    EXPECT_EQ(ReadBack(text), store.TextForm());
    EXPECT_EQ(DataShare::IsFileAscii(text), 1);
    EXPECT_EQ(DataShare::IsFileAscii(binary), 0);
    // The word does not count inside a comment. The next case shows that outside one it counts
    // anywhere and in any case, even within a value.
    EXPECT_EQ(DataShare::IsFileAscii(Write(QStringLiteral("c.dsf"), "// ascii\n<I:n>\n\t1\n")), 0);
    EXPECT_EQ(DataShare::IsFileAscii(Write(QStringLiteral("d.dsf"), "<I:n>\n\t\"Ascii\"\n")), 1);

    DataShare loaded;
    EXPECT_EQ(loaded.ReadFromFile(text), 1);
    // Two readings of one item leave two, and the binary file then brings the size down to 1.
    EXPECT_EQ(loaded.ReadFromFile(text), 1);  // text reading appends
    EXPECT_EQ(loaded.GetSize(), 2);
    EXPECT_EQ(loaded.ReadFromFile(binary), 1);  // binary reading replaces
    EXPECT_EQ(loaded.GetSize(), 1);
    EXPECT_TRUE(m_prompts->shown().empty());
}

TEST_F(DataShareFiles, FailuresAreReportedAndChangeNothing)
{
    DataShare store;
    store.AddValue(QStringLiteral("kept"), 1);
    // The count field is ff ff and the data end there, so the load fails before any item is built.
    const QString damaged = Write(QStringLiteral("bad.bds"), QByteArray::fromHex("000000ffff"));
    EXPECT_EQ(store.ReadFromFile(damaged), 0);
    EXPECT_EQ(store.ReadFromFile(m_dir.filePath(QStringLiteral("missing.dsf"))), 0);
    EXPECT_EQ(store.ReadFromTextFile(m_dir.filePath(QStringLiteral("missing.dsf"))), 0);
    EXPECT_EQ(store.WriteToTextFile(m_dir.filePath(QStringLiteral("no/such/folder.dsf"))), 0);
    EXPECT_EQ(store.GetSize(), 1);
    const auto shown = m_prompts->shown();
    // One message for each of the four failed calls, in call order. ASSERT stops the test here,
    // because the lines below index into the list.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].text, QStringLiteral("File format error"));
    for (size_t i = 1; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].text, QStringLiteral("Could not open file."));
        EXPECT_EQ(shown[i].type & Prompt::MB_ICONMASK, unsigned(Prompt::MB_ICONWARNING));
    }
}

TEST_F(DataShareFiles, FileChoiceWritesAndReads)
{
    DataShare store;
    store.AddValue(QStringLiteral("n"), 5);
    // The answer has to be queued before the call that opens the dialog. The name has no
    // extension; writing as text adds .dsf, as the next check shows.
    m_prompts->QueueFiles({m_dir.filePath(QStringLiteral("chosen"))});
    store.WriteToFile(1);
    EXPECT_EQ(ReadBack(m_dir.filePath(QStringLiteral("chosen.dsf"))), store.TextForm());
    m_prompts->QueueFiles({m_dir.filePath(QStringLiteral("chosen.bds"))});
    // 0 picks the binary form, where 1 above picked text.
    store.WriteToFile(0);
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("chosen.bds"))));

    DataShare loaded;
    // An empty list stands for a cancelled dialog: the read returns 0 and adds nothing.
    m_prompts->QueueFiles({});
    EXPECT_EQ(loaded.ReadFromFile(), 0);
    m_prompts->QueueFiles({m_dir.filePath(QStringLiteral("chosen.bds"))});
    EXPECT_EQ(loaded.ReadFromFile(), 1);
    EXPECT_EQ(loaded.GetSize(), 1);
}

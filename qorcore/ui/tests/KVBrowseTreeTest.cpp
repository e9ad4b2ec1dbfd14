// The browse tree against a device played by the test over loopback: the request it broadcasts, hand-made answers
// grouped and filtered, duplicates and malformed answers dropped, selection limited to acceptable leaves, and the
// answer picked automatically.
#include "qorcore/ui/BrowseAnswer.h"
#include "qorcore/ui/KVBrowseTree.h"

#include "testsupport/LinkTestUtil.h"

#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

using linktest::ascii;
using linktest::hex;
using linktest::ustr;
using linktest::waitUntil;

// An identification answer, byte by byte: a one-element object array holding a new class "CIDResponse" with
// schema 1, then version 0, type, subtype, item name, number, computer, in-use flag and job name.
QByteArray answer(quint16 type, quint16 subtype, const QString& name, qint32 number, const QString& computer,
                  quint8 inUse, const QString& job)
{
    // Integers go out low byte first. The 0b 00 before the class name is its length, 11
    // characters, so a different name needs a different count here.
    QByteArray bytes = hex("01 00 ff ff 01 00 0b 00") + ascii("CIDResponse") + hex("00");
    // Low byte then high byte, so type 7 becomes 07 00.
    const auto u16 = [&](quint16 v) { bytes.append(char(v & 0xFF)).append(char(v >> 8)); };
    u16(type);
    u16(subtype);
    bytes += ustr(name);
    // The number is made unsigned before shifting so that a negative one also splits into plain
    // bytes. 6008 is 0x1778 and goes out as 78 17 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.append(char((quint32(number) >> shift) & 0xFF));
    bytes += ustr(computer);
    bytes.append(char(inUse));
    bytes += ustr(job);
    return bytes;
}

// The socket plays the device and the tree is the real widget. A test calls Initialize, may read
// what the tree sent with nextRequest, feeds it with deliver, and then compares outline or
// GetResult.
class BrowseTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Port 0 lets the system choose a free port, so test runs don't collide. The bind has to
        // come first because the next line reads the port chosen.
        ASSERT_TRUE(device.bind(QHostAddress::LocalHost, 0));
        tree.SetPorts(device.localPort(), 0);
    }

    // Waits for one datagram from the tree. If none comes in time the result is empty, so the
    // caller's byte comparison fails instead of the test hanging.
    QByteArray nextRequest()
    {
        if (!waitUntil([&] { return device.hasPendingDatagrams(); }))
            return {};
        // The buffer is sized from the waiting datagram, since readDatagram discards whatever does
        // not fit.
        QByteArray bytes(int(device.pendingDatagramSize()), '\0');
        device.readDatagram(bytes.data(), bytes.size());
        return bytes;
    }

    // Sends the answers, then one more whose arrival shows that all before it were handled.
    void deliver(const std::vector<QByteArray>& answers)
    {
        // The tree must be listening already, so tests call Initialize first. A failed assertion
        // leaves only this helper, and the test itself goes on.
        ASSERT_NE(tree.GetListenPort(), 0);
        for (const QByteArray& a : answers)
            device.writeDatagram(a, QHostAddress::LocalHost, tree.GetListenPort());
        // The counter gives each delivery its own sentinel, so a later wait can't be satisfied by
        // a leaf left from an earlier one.
        const QString sentinel = QStringLiteral("sentinel%1").arg(++sentinels);
        // The pair 9, 9 matters in a filtered view: unless it is in the filter set, the sentinel
        // never appears and the wait below runs out. The computer "zz" and job "end" are names
        // that outline leaves out.
        device.writeDatagram(answer(9, 9, sentinel, 0, QStringLiteral("zz"), 0, QStringLiteral("end")),
                             QHostAddress::LocalHost, tree.GetListenPort());
        ASSERT_TRUE(waitUntil([&] { return !tree.findItems(sentinel, Qt::MatchRecursive).isEmpty(); }));
    }

    // The tree as indented lines; a trailing '*' marks a bold (acceptable) leaf.
    std::string outline() const
    {
        std::string out;
        // A std::function because the lambda has to call itself for the children.
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
            if (!item->text(0).startsWith(QStringLiteral("zz")) && !item->text(0).startsWith(QStringLiteral("end"))
                && !item->text(0).startsWith(QStringLiteral("sentinel")))
                out += std::string(size_t(depth) * 2, ' ') + item->text(0).toStdString()
                       + (item->font(0).bold() ? "*" : "") + "\n";
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i), depth + 1);
        };
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            walk(tree.topLevelItem(i), 0);
        return out;
    }

    // Finds a node at any depth by its whole text, ignoring case. It gives null when nothing
    // matches, so callers assert on the result before using it.
    QTreeWidgetItem* item(const char* text) const
    {
        const QList<QTreeWidgetItem*> found =
            tree.findItems(QString::fromUtf8(text), Qt::MatchRecursive | Qt::MatchFixedString);
        return found.isEmpty() ? nullptr : found.front();
    }

    QUdpSocket device;
    // Loopback settings keep the request on this machine, where the device socket is bound.
    KVBrowseTree tree{ nullptr, UdpSettings::Loopback() };
    int sentinels = 0;
};

TEST_F(BrowseTreeTest, InitializeAsksForTheNextSubtypeAndGroupsTheAnswers)
{
    tree.Initialize(7, 0);
    // Initialize was given subtype 0, and the request carries 07 00 for the type and 01 00 for the
    // subtype, one higher. The 0a 00 is the 10-character length of "CIDRequest", and the single 00
    // after the name is the version.
    EXPECT_EQ(nextRequest(), hex("01 00 ff ff 01 00 0a 00") + ascii("CIDRequest") + hex("00 07 00 01 00"));

    const QByteArray scanner =
        answer(7, 1, QStringLiteral("Scanner"), 6008, QStringLiteral("beta"), 0, QStringLiteral("Cell 2"));
    // Of these eight datagrams four become leaves. The repeat, the name with a line break, the
    // truncated answer and the four stray bytes add nothing.
    deliver({
        scanner,
        scanner, // the same answer twice adds one leaf
        answer(7, 1, QStringLiteral("Busy"), 6009, QStringLiteral("beta"), 1, QStringLiteral("Cell 2")),
        answer(7, 2, QStringLiteral("Wrong pair"), 6010, QStringLiteral("beta"), 0, QStringLiteral("Cell 2")),
        answer(5, 0, QStringLiteral("Arm"), 12, QStringLiteral("Alpha"), 0, QStringLiteral("cell 1")),
        answer(7, 1, QStringLiteral("bad\nname"), 1, QStringLiteral("beta"), 0, QStringLiteral("Cell 2")),
        hex("01 00 ff ff 01 00 0b 00") + ascii("CIDResponse") + hex("00 07"), // cut short
        hex("de ad be ef"),
    });
    // Computers and leaves come out sorted rather than in order of arrival: Alpha was sent after
    // beta, and Busy after Scanner. Only Scanner is bold, because Busy is in use, Wrong pair has
    // subtype 2 and Arm has type 5.
    EXPECT_EQ(outline(), "Alpha (127.0.0.1)\n"
                         "  cell 1\n"
                         "    Arm  :12:\n"
                         "beta (127.0.0.1)\n"
                         "  Cell 2\n"
                         "    Busy\n"
                         "    Scanner*\n"
                         "    Wrong pair\n");
    // Four visible leaves and the sentinel that outline hides.
    EXPECT_EQ(tree.AnswerCount(), 5); // with the sentinel
}

TEST_F(BrowseTreeTest, OnlyAnAcceptableLeafCanBeSelected)
{
    tree.Initialize(7, 0);
    deliver({ answer(7, 1, QStringLiteral("Scanner"), 6008, QStringLiteral("pc"), 0, QStringLiteral("Job")),
              answer(7, 1, QStringLiteral("Busy"), 6009, QStringLiteral("pc"), 1, QStringLiteral("Job")),
              answer(7, 2, QStringLiteral("Other"), 6010, QStringLiteral("pc"), 0, QStringLiteral("Job")) });
    // Unlikely starting values, so that a GetResult which wrote to its arguments while returning 0
    // would show up in the address check after the loop.
    QString address = QStringLiteral("untouched");
    qint32 number = -5;
    QString name;
    // Two group nodes, a leaf in use and a leaf of another subtype. For each of them the selection
    // must be empty again right after setSelected.
    for (const char* text : { "pc (127.0.0.1)", "Job", "Busy", "Other" }) {
        ASSERT_NE(item(text), nullptr) << text;
        item(text)->setSelected(true);
        EXPECT_TRUE(tree.selectedItems().isEmpty()) << text;
        EXPECT_EQ(tree.GetResult(address, number, name), 0) << text;
    }
    EXPECT_EQ(address, QStringLiteral("untouched"));

    item("Scanner")->setSelected(true);
    ASSERT_EQ(tree.GetResult(address, number, name), 1);
    EXPECT_EQ(address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(number, 6008);
    EXPECT_EQ(name, QStringLiteral("Scanner"));
}

TEST_F(BrowseTreeTest, FilteredRefreshShowsAcceptableAnswersAndPicksTheAskedOne)
{
    // The wanted name is in capitals while the device answers "Scanner", so the automatic pick has
    // to ignore case.
    tree.Initialize(7, 0, QStringLiteral("127.0.0.1"), QStringLiteral("SCANNER"));
    // Takes the request sent by Initialize off the socket, otherwise the check after
    // RefreshFiltered would read that one.
    nextRequest();
    tree.AddItemToReturnFilterSet(9, 9); // the sentinel's pair
    tree.RefreshFiltered();
    // The request still asks for 7, 1: the added pair widens what is shown, not what is asked for.
    EXPECT_EQ(nextRequest(), hex("01 00 ff ff 01 00 0a 00") + ascii("CIDRequest") + hex("00 07 00 01 00"));
    deliver({ answer(7, 1, QStringLiteral("Busy"), 6009, QStringLiteral("pc"), 1, QStringLiteral("Job")),
              answer(7, 2, QStringLiteral("Other"), 6010, QStringLiteral("pc"), 0, QStringLiteral("Job")),
              answer(7, 1, QStringLiteral("Scanner"), 6008, QStringLiteral("pc"), 0, QStringLiteral("Job")) });
    // Busy and Other are missing altogether here, whereas the unfiltered tree shows them without
    // bold.
    EXPECT_EQ(outline(), "pc (127.0.0.1)\n  Job\n    Scanner*\n");
    QString address;
    qint32 number = 0;
    QString name;
    // The test selected nothing, so a result of 1 can only come from the tree's own pick.
    EXPECT_EQ(tree.GetResult(address, number, name), 1);
    EXPECT_EQ(name, QStringLiteral("Scanner"));

    tree.RefreshAll();
    // Type and subtype are both zero in this request, unlike the filtered one.
    EXPECT_EQ(nextRequest(), hex("01 00 ff ff 01 00 0a 00") + ascii("CIDRequest") + hex("00 00 00 00 00"));
    // Nothing has been delivered since the refresh, so these zeros show that RefreshAll empties
    // the tree and the count itself.
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    EXPECT_EQ(tree.AnswerCount(), 0);
}

TEST(BrowseAnswer, ReadsOneCleanAnswerAndRefusesTheRest)
{
    struct Case
    {
        const char* what;
        QByteArray datagram;
        BrowseAnswer::Check expected;
    };
    // A readable message of another class counts as Other, while a damaged CIDResponse counts as
    // Malformed. The first case is read again after the loop, so it has to stay first.
    const Case cases[] = {
        { "an answer", answer(7, 1, QStringLiteral("Dev"), 1, QStringLiteral("pc"), 0, QStringLiteral("j")),
          BrowseAnswer::Check::Answer },
        { "a request", hex("01 00 ff ff 01 00 0a 00") + ascii("CIDRequest") + hex("00 07 00 01 00"),
          BrowseAnswer::Check::Other },
        { "a control character in the computer name",
          answer(7, 1, QStringLiteral("Dev"), 1, QStringLiteral("p\x1b[2Jc"), 0, QStringLiteral("j")),
          BrowseAnswer::Check::Malformed },
        { "half a surrogate pair in the job name",
          answer(7, 1, QStringLiteral("Dev"), 1, QStringLiteral("pc"), 0, QString(QChar(0xD800))),
          BrowseAnswer::Check::Malformed },
        { "trailing bytes",
          answer(7, 1, QStringLiteral("Dev"), 1, QStringLiteral("pc"), 0, QStringLiteral("j")) + hex("00"),
          BrowseAnswer::Check::Malformed },
        { "a name longer than the datagram",
          hex("01 00 ff ff 01 00 0b 00") + ascii("CIDResponse") + hex("00 07 00 01 00 ff fe ff ff ff ff"),
          BrowseAnswer::Check::Malformed },
    };
    for (const Case& c : cases) {
        CIDResponse read;
        QString why;
        EXPECT_EQ(BrowseAnswer::Read(c.datagram, read, why), c.expected) << c.what;
    }
    CIDResponse read;
    QString why;
    ASSERT_EQ(BrowseAnswer::Read(cases[0].datagram, read, why), BrowseAnswer::Check::Answer);
    EXPECT_EQ(read.m_type, 7);
    // The answer's leading version byte is 0, so this 1 does not come from there: m_version holds
    // the second 16-bit value, which the answer helper calls the subtype.
    EXPECT_EQ(read.m_version, 1);
    EXPECT_EQ(read.m_name, QStringLiteral("Dev"));
    EXPECT_EQ(read.m_computer, QStringLiteral("pc"));
    // The job name ends up in m_extra.
    EXPECT_EQ(read.m_extra, QStringLiteral("j"));
}

} // namespace

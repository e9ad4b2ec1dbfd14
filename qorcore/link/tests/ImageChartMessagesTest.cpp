// Charts, their data series and wiggle transports, and pictures: stored forms against bytes written out by hand,
// copies, the series operations and damaged streams.
#include "LinkTestUtil.h"

#include "qorcore/link/messages/KVIPChart.h"
#include "qorcore/link/messages/KVIPImage.h"

#include "StoredFormTable.h"

#include <QtEndian>
#include <cmath>

#include <gtest/gtest.h>

using namespace linktest;
using TestBytes::ExpectStoredForms;

namespace {

// A transport's base part with the given second and third doubles (-1.0 and 1.0 by default), one text and one
// list item filled.
QByteArray TransportBase(const char* double2 = "000000000000f0bf", const char* double3 = "000000000000f03f")
{
    // The bytes run version 0, text "w", two empty texts, the integers 0 and 1, the double 3.0, a
    // zero, double2, a zero, double3, two empty texts, then a list count of 1 and "x". Doubles are
    // little-endian, so 3.0 is 0x4008000000000000 and ends in 08 40.
    return hex("00") + ustr(QStringLiteral("w")) + emptyText() + emptyText() + hex("00000000 01000000")
           + hex("0000000000000840") + hex("00000000") + hex(double2) + hex("00000000") + hex(double3) + emptyText()
           + emptyText() + hex("0100") + ustr(QStringLiteral("x"));
}

template <class T>
std::unique_ptr<T> FilledTransport()
{
    // Only the first text and one list item are set. The other bytes in TransportBase are
    // therefore what the constructor leaves, and a changed default shows up as a failing row.
    auto t = std::make_unique<T>();
    t->m_text1 = QStringLiteral("w");
    t->m_list.Add(QStringLiteral("x"));
    return t;
}

std::unique_ptr<WiggleDataItem> Item(const char* name, std::initializer_list<double> values)
{
    auto item = std::make_unique<WiggleDataItem>();
    item->m_name = QString::fromLatin1(name);
    // The array gets its size before the indexed writes below. An empty value list gives an array
    // of size 0, which is stored as a bare count of 0.
    item->m_values.Create(int(values.size()), 1);
    int i = 0;
    for (double v : values)
        item->m_values[i++] = v;
    return item;
}

// The fields of a chart before its series: version, type, text, two 8-byte values, text, int32.
QByteArray ChartHead(const char* type)
{
    // The type is passed as stored bytes, low byte first: 504 is 0x1F8, so "f8010000". The text
    // and numbers must stay in step with what Chart() sets: "c", 1.0, 2.0 and 9.
    return hex("00") + hex(type) + ustr(QStringLiteral("c")) + hex("000000000000f03f 0000000000000040") + emptyText()
           + hex("09000000");
}

std::unique_ptr<KVIPChart> Chart(int type)
{
    auto chart = std::make_unique<KVIPChart>();
    chart->m_chartType = type;
    chart->m_text1 = QStringLiteral("c");
    chart->m_value1 = 1.0;
    chart->m_value2 = 2.0;
    chart->m_int = 9;
    return chart;
}

// Same layout as TransportBase, but with the first text empty and a list count of 0. It is the
// transport that a new chart already holds, so it follows the class tag in the chart rows.
const QByteArray kDefaultTransport = hex("00 fffeff00 fffeff00 fffeff00 00000000 01000000 0000000000000840 00000000"
                                         "000000000000f0bf 00000000 000000000000f03f fffeff00 fffeff00 0000");

QImage RedImage()
{
    // One flat colour survives lossy JPEG coding nearly unchanged, and unequal sides would show a
    // swapped width and height.
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(qRgb(255, 0, 0));
    return picture;
}

} // namespace

TEST(ImageChartMessages, StoredFormsAndRoundTrips)
{
    // Each row pairs a builder with the exact bytes its object must store. Where a row sets just a
    // few fields, the remaining bytes pin the constructor's defaults.
    ExpectStoredForms({
        { "series item: version, name, values (version, count, doubles)", [] { return Item("a", { 1.5 }); },
          hex("00") + ustr(QStringLiteral("a")) + hex("00 01000000 000000000000f83f") },
        { "series: version and the list with class tags",
          [] {
              auto data = std::make_unique<WiggleData>();
              // The first item writes its class by name. The second, of the same class, refers
              // back to it with 0x8001, stored as 01 80: the class flag 0x8000 plus index 1 in the
              // archive's table.
              data->Add(Item("a", {}));
              data->Add(Item("b", {}));
              return data;
          },
          hex("00 0200") + newClass("WiggleDataItem") + hex("00") + ustr(QStringLiteral("a")) + hex("00 00000000")
              + hex("0180") + hex("00") + ustr(QStringLiteral("b")) + hex("00 00000000") },
        { "transport", [] { return FilledTransport<WiggleOptTransport>(); }, TransportBase() },
        { "bullseye transport: base doubles 1.0 and 5.0, own version and fields",
          [] {
              // This subclass starts with other values for two base doubles, hence the arguments
              // to TransportBase. Its own part is version 0, an integer 0, the double 10.0, an
              // integer 1 and the point.
              auto t = FilledTransport<WiggleOptBullseyeTransport>();
              // Different coordinates show the order in the stream: x as 0.5 (e0 3f at the end),
              // then y as eight zero bytes.
              t->m_bullseyePoint = Vector2D(0.5, 0.0);
              return t;
          },
          TransportBase("000000000000f03f", "0000000000001440")
              + hex("00 00000000 0000000000002440 01000000 000000000000e03f 0000000000000000") },
        { "moving transport", [] { return FilledTransport<WiggleOptIndivXMovingRTransport>(); },
          TransportBase() + hex("00") },
        { "run transport", [] { return FilledTransport<WiggleOptRunTransport>(); }, TransportBase() + hex("00") },
        { "chart: no image block for type 0; the holder's one default transport", [] { return Chart(0); },
          ChartHead("00000000") + hex("00 0000") + hex("0100") + newClass("WiggleOptTransport") + kDefaultTransport },
        { "chart of type 504 without a bitmap: the image block with length 0", [] { return Chart(504); },
          ChartHead("f8010000") + hex("00 0000") + hex("0100") + newClass("WiggleOptTransport") + kDefaultTransport
              + hex("00 00000000") },
        { "image without a bitmap: flag 0 and no image block",
          [] {
              auto image = std::make_unique<KVIPImage>();
              image->m_text1 = QStringLiteral("t");
              return image;
          },
          hex("00") + ustr(QStringLiteral("t")) + emptyText() + hex("00") },
    });
}

TEST(ImageChartMessages, ImagesTravelAsJpegFiles)
{
    KVIPImage image;
    image.m_image.Attach(RedImage());
    const QByteArray bytes = TestBytes::StoreObject(image);
    // Version 0, two empty texts, flag 1 for a picture that is present, then the image block's own
    // version 0. The four-byte length comes straight after.
    const QByteArray head = hex("00 fffeff00 fffeff00 01 00");
    ASSERT_TRUE(bytes.startsWith(head));
    const qint32 length = qFromLittleEndian<qint32>(bytes.constData() + head.size());
    // The length counts the picture bytes alone, so it equals the total less the head and less its
    // own 4 bytes.
    EXPECT_EQ(length, bytes.size() - head.size() - 4);
    // FF D8 FF is how a JPEG file begins.
    EXPECT_TRUE(bytes.mid(head.size() + 4).startsWith(hex("ffd8ff")));
    KVIPImage back;
    ASSERT_TRUE(TestBytes::LoadObject(bytes, back));
    EXPECT_EQ(back.m_image.Image().size(), QSize(4, 2));

    // The type matters here: a chart of type 0 writes no image block, so its bitmap would not come
    // back.
    std::unique_ptr<KVIPChart> chart = Chart(504);
    chart->m_image.Attach(RedImage());
    chart->GetData().Add(Item("s", { 1.0, 2.0 }));
    KVIPChart chartBack;
    ASSERT_TRUE(TestBytes::LoadObject(TestBytes::StoreObject(*chart), chartBack));
    EXPECT_EQ(chartBack.m_image.Image().size(), QSize(4, 2));
    EXPECT_TRUE(chartBack.GetData() == chart->GetData());
    // JPEG does not keep exact colours, so the pixel is checked against bounds instead of against
    // 255 and 0.
    const QRgb centre = chartBack.m_image.Image().pixel(1, 1);
    EXPECT_GT(qRed(centre), 240);
    EXPECT_LT(qGreen(centre), 16);
}

TEST(ImageChartMessages, SeriesCopiesReplaceAndCompareByName)
{
    WiggleData two;
    two.Add(Item("Rand 1", { 1.0 }));
    two.Add(Item("b", {}));
    WiggleData three;
    // The target starts with three series, so an assignment that appended would end with five
    // instead of two.
    three.FillRandom(3, 2);
    three = two;
    EXPECT_EQ(three.GetSize(), 2u);
    EXPECT_TRUE(three == two);
    // Self-assignment through a reference. An operator that emptied the target before copying
    // would lose both series here.
    WiggleData& alias = three;
    three = alias;
    EXPECT_EQ(three.GetSize(), 2u);

    const WiggleData copy(two);
    EXPECT_TRUE(copy == two);
    // Equal content at a different address: the copy owns its own items instead of sharing those
    // of the source.
    EXPECT_NE(&copy.Get(0), &two.Get(0));

    EXPECT_TRUE(*Item("Rand 1", { 1.0 }) == *Item("rand1", { 1.0 })); // names compare without blanks or case
    EXPECT_FALSE(*Item("a", { 1.0 }) == *Item("a", { 1.0, 2.0 }));
    // NaN never equals itself, so two items built alike still differ once they hold one.
    EXPECT_FALSE(*Item("a", { NAN }) == *Item("a", { NAN }));

    WiggleData random;
    // The first argument is the number of series, the second the number of values in each. With 0
    // values the series still get their names, counted from 1.
    random.FillRandom(3, 0);
    ASSERT_EQ(random.GetSize(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(random.Get(quint64(i)).m_name, QStringLiteral("Rand %1").arg(i + 1));
        EXPECT_EQ(random.Get(quint64(i)).m_values.GetSize(), 0);
    }
    // Filling again replaces what was there: one series remains, not four.
    random.FillRandom(1, 50);
    ASSERT_EQ(random.GetSize(), 1u);
    EXPECT_EQ(random.Get(0).m_values.GetSize(), 50);
    // The values have an expected deviation of about 3, so with 50 of them a result of 1.0 or less
    // is practically ruled out.
    EXPECT_GT(random.Get(0).m_values.StandardDeviation(), 1.0); // three times a standard normal value
}

TEST(ImageChartMessages, TransportCopiesKeepTheSubclassSettings)
{
    auto bullseye = FilledTransport<WiggleOptBullseyeTransport>();
    bullseye->m_bullseyeDouble = 7.0;
    bullseye->m_bullseyePoint = Vector2D(1.0, 2.0);
    KVIPChart chart;
    // A new chart already holds one default transport. Without this the bullseye would sit at
    // index 1 and the check of index 0 would look at the wrong object.
    chart.GetTransports().DeleteAll();
    chart.GetTransports().Add(std::move(bullseye));

    // The array is typed on the base class, so the copy has to go by the dynamic type of each
    // element. A plain base copy would drop the bullseye fields, and the cast below would give
    // null.
    const QorObArray<WiggleOptTransport> copies(chart.GetTransports());
    const auto* copy = dynamic_cast<const WiggleOptBullseyeTransport*>(&copies.Get(0));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->m_bullseyeDouble, 7.0);
    EXPECT_EQ(copy->m_bullseyePoint.y, 2.0);
    EXPECT_EQ(copy->m_text1, QStringLiteral("w"));
    EXPECT_EQ(copy->m_list.GetSize(), 1);
}

TEST(ImageChartMessages, DamagedChartsAreRefused)
{
    // A type 0 chart up to the end of its empty series list (version 0, count 0). What a case
    // appends is read as the transport list.
    const QByteArray head = ChartHead("00000000") + hex("00 0000");
    // The item is well formed in itself, so the first case can fail only because its class does
    // not belong in a transport list.
    const QByteArray item = newClass("WiggleDataItem") + hex("00") + ustr(QStringLiteral("a")) + hex("00 00000000");
    // Counts and lengths are set against what follows: ff 7f announces 32,767 transports but one
    // class tag follows, and 10 00 00 00 announces 16 image bytes but three follow. In the last
    // case all four announced bytes are there, but they do not decode, which gives a different
    // cause.
    const struct
    {
        const char* what;
        QByteArray bytes;
        CArchiveException::Cause cause;
    } cases[] = {
        { "a series item in the transport list", head + hex("0100") + item, CArchiveException::badClass },
        { "more transports than bytes", head + hex("ff7f") + newClass("WiggleOptTransport"),
          CArchiveException::endOfFile },
        { "a transport cut short", head + hex("0100") + newClass("WiggleOptTransport") + kDefaultTransport.left(20),
          CArchiveException::endOfFile },
        { "an image block cut short", ChartHead("f8010000") + hex("00 0000 0000") + hex("00 10000000 ffd8ff"),
          CArchiveException::endOfFile },
        { "image bytes that are no image", ChartHead("f8010000") + hex("00 0000 0000") + hex("00 04000000 01020304"),
          CArchiveException::genericException },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KVIPChart chart;
        // The load starts from a chart that already has content, not from an empty one.
        chart.GetData().Add(Item("kept until the load", {}));
        try {
            TestBytes::LoadDamaged(c.bytes, chart);
            // This failure does not stop the test, so the remaining cases still run.
            ADD_FAILURE() << "no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.cause(), c.cause);
        }
    }
}

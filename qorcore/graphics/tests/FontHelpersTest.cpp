/*
 * Pins down the LogFont helpers: the byte form that goes through CArchive, the text for log lines,
 * scaling between resolutions and the choice of a font file. The archive tests share one filled-in
 * font and pass it through in-memory buffers, with the same SerializeLOGFONT call writing in one
 * direction and reading in the other. The scaling and file-choice tests build their own input.
 */
#include "platform/CArchive.h"
#include "qorcore/graphics/FontHelpers.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

// Neighbouring fields hold different values, so two of them swapped in the stored or text form
// would show.
LogFont Sample()
{
    LogFont font;
    font.lfHeight = -13;
    font.lfWidth = 0;
    font.lfEscapement = 1;
    font.lfOrientation = 2;
    font.lfWeight = 700;
    font.lfItalic = 1;
    font.lfUnderline = 0;
    font.lfStrikeOut = 1;
    font.lfCharSet = 0xA1;
    font.lfOutPrecision = 3;
    font.lfClipPrecision = 2;
    font.lfQuality = 5;
    font.lfPitchAndFamily = 0x22;
    font.lfFaceName = QStringLiteral("Ab");
    return font;
}

QByteArray Store(LogFont font)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope destroys the archive before the bytes are taken, so nothing is read from
        // the buffer while the archive is still open on it.
        CArchive archive(&buffer, CArchive::store);
        SerializeLOGFONT(font, archive);
    }
    return buffer.data();
}

LogFont Load(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    CArchive archive(&buffer, CArchive::load);
    LogFont font;
    SerializeLOGFONT(font, archive);
    return font;
}

} // namespace

TEST(FontHelpers, StoredFormIsVersionFiveIntegersEightBytesAndWideFaceName)
{
    // Integers are stored low byte first: -13 is f3ffffff and 700 (0x2BC) is bc020000. The 02
    // before the name counts characters, not bytes, as "Ab" takes four bytes.
    const QByteArray expected = QByteArray::fromHex("00"
                                                    "f3ffffff"
                                                    "00000000"
                                                    "01000000"
                                                    "02000000"
                                                    "bc020000"
                                                    "01"
                                                    "00"
                                                    "01"
                                                    "a1"
                                                    "03"
                                                    "02"
                                                    "05"
                                                    "22"
                                                    "fffeff"
                                                    "02"
                                                    "41006200");
    EXPECT_EQ(Store(Sample()).toHex(), expected.toHex());
    // Loading starts from the literal bytes, not from what Store wrote, so the same mistake in
    // both directions cannot cancel out.
    EXPECT_EQ(Load(expected), Sample());
}

TEST(FontHelpers, LoadedFaceNameIsCutToTheField)
{
    LogFont font = Sample();
    font.lfFaceName = QString(40, QLatin1Char('x'));
    // 31 characters are left of the 40, as a 32-character field keeps one for the terminator.
    EXPECT_EQ(Load(Store(font)).lfFaceName, QString(31, QLatin1Char('x')));
}

TEST(FontHelpers, TextFormForLogLines)
{
    // The byte fields appear as decimal numbers: 0xA1 as 161 and 0x22 as 34.
    EXPECT_EQ(StringifyLogFont(Sample()),
              QStringLiteral("{ lfHeight=-13; lfWidth=0; lfEscapement=1; lfOrientation=2; lfWeight=700; lfItalic=1; "
                             "lfUnderline=0; lfStrikeOut=1; lfCharSet=161; lfOutPrecision=3; lfClipPrecision=2; "
                             "lfQuality=5; lfPitchAndFamily=34; lfFaceName=Ab }"));
}

TEST(FontHelpers, ScalingMultipliesThenDividesAndRounds)
{
    LogFont font;
    font.lfHeight = -13;
    font.lfWidth = 7;
    // The width follows the first number of each pair (96 to 144) and the height the second (96 to
    // 120). Dividing first in integers would lose the height's change, since 120 / 96 gives 1.
    ScaleLogFont(font, 96, 96, 144, 120);
    EXPECT_EQ(font.lfHeight, -16); // -13 * 120 / 96 = -16.25
    EXPECT_EQ(font.lfWidth, 11);   // 7 * 144 / 96 = 10.5
}

TEST(FontHelpers, FontFileChoiceFollowsTheAskedStyle)
{
    // The order matters: the bold-italic entry stands before the italic and bold ones, and the
    // plain one comes last.
    const std::vector<std::pair<QString, QString>> fonts = {
        { QStringLiteral("Other Sans Bold"), QStringLiteral("other-b.ttf") },
        { QStringLiteral("Demo Sans Bold Italic"), QStringLiteral("demo-bi.ttf") },
        { QStringLiteral("Demo Sans Italic"), QStringLiteral("demo-i.ttf") },
        { QStringLiteral("Demo Sans Bold"), QStringLiteral("demo-b.ttf") },
        { QStringLiteral("Demo Sans"), QStringLiteral("demo.ttf") },
    };
    const struct
    {
        int bold, italic;
        const char* file;
    } cases[] = {
        { 0, 0, "demo.ttf" },
        { 1, 0, "demo-bi.ttf" },
        { 0, 1, "demo-bi.ttf" },
        { 1, 1, "demo-bi.ttf" },
    };
    // The asked name matches despite its lower case and outer spaces. Italic alone also stops at
    // the bold-italic entry, while the plain request passes over the styled ones to reach
    // demo.ttf.
    for (const auto& c : cases)
        EXPECT_EQ(ChooseFontFile(fonts, QStringLiteral(" demo sans "), c.bold, c.italic), QLatin1String(c.file))
            << c.bold << c.italic;
    // Bold alone takes the first name holding "BOLD", which may be the bold-italic one: the rule of the list.
    const std::vector<std::pair<QString, QString>> plainFirst = {
        { QStringLiteral("Demo Sans Bold"), QStringLiteral("demo-b.ttf") },
        { QStringLiteral("Demo Sans Bold Italic"), QStringLiteral("demo-bi.ttf") },
    };
    EXPECT_EQ(ChooseFontFile(plainFirst, QStringLiteral("Demo Sans"), 1, 0), QStringLiteral("demo-b.ttf"));
    EXPECT_EQ(ChooseFontFile(plainFirst, QStringLiteral("Demo Sans"), 0, 0), QString()); // no plain file
    // An empty name matches nothing, rather than falling to the first entry.
    EXPECT_EQ(ChooseFontFile(fonts, QString(), 0, 0), QString());
    EXPECT_EQ(ChooseFontFile(fonts, QStringLiteral("Missing"), 0, 0), QString());
}

/*
 * Converts logical font descriptions to and from Qt fonts, rescales them between resolutions,
 * archives them, prints them as text and finds the font file for a family. The archive code writes
 * and reads the fields in one fixed order, so the two halves must change together. The file search
 * runs fc-list, sorts its answer and passes it to ChooseFontFile, which makes the choice from its
 * arguments alone.
 */
#include "qorcore/graphics/FontHelpers.h"

#include "platform/CArchive.h"
#include "qorcore/foundation/FreeHelpers.h"
#include "qorcore/foundation/QorFormat.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

// Multiply then divide, rounded half away from zero, as the system's helper does; 0 for a zero divisor.
std::int32_t MulDiv(std::int32_t value, int numerator, int denominator)
{
    if (denominator == 0)
        return 0;
    // The product is formed in double, so it cannot overflow an int, and llround treats both signs
    // alike: 13 * 144 / 96 = 19.5 gives 20, and -13 gives -20.
    return std::int32_t(std::llround(double(value) * numerator / denominator));
}

} // namespace

LogFont LogFont::FromQFont(const QFont& font, int pixelsPerInchY)
{
    LogFont result;
    // Qt reports a pixel size of -1 for a font set in points, which is then converted: 10 pt at 96
    // per inch is 13.33, stored as -13. The minus sign marks a character height.
    if (font.pixelSize() > 0)
        result.lfHeight = -font.pixelSize();
    else
        result.lfHeight = -std::int32_t(std::lround(font.pointSizeF() * pixelsPerInchY / 72.0));
    result.lfWeight = font.bold() ? 700 : 400;
    result.lfItalic = font.italic() ? 1 : 0;
    result.lfUnderline = font.underline() ? 1 : 0;
    result.lfStrikeOut = font.strikeOut() ? 1 : 0;
    result.lfFaceName = font.family().left(kFaceNameLength);
    return result;
}

QFont LogFont::ToQFont(int pixelsPerInchY) const
{
    QFont font(lfFaceName);
    // Sized descriptions from FromQFont take the first branch, so a 10 pt font comes back as 13
    // pixels. A positive height goes through points, 16 at 96 per inch giving 12, and 0 leaves
    // Qt's default size.
    if (lfHeight < 0)
        font.setPixelSize(-lfHeight);
    else if (lfHeight > 0 && pixelsPerInchY > 0)
        font.setPointSizeF(lfHeight * 72.0 / pixelsPerInchY);
    font.setBold(lfWeight >= 600);
    font.setItalic(lfItalic != 0);
    font.setUnderline(lfUnderline != 0);
    font.setStrikeOut(lfStrikeOut != 0);
    return font;
}

void ScaleLogFont(LogFont& font, int fromDpiX, int fromDpiY, int toDpiX, int toDpiY)
{
    font.lfHeight = MulDiv(font.lfHeight, toDpiY, fromDpiY);
    font.lfWidth = MulDiv(font.lfWidth, toDpiX, fromDpiX);
}

void SerializeLOGFONT(LogFont& font, CArchive& archive)
{
    if (archive.IsStoring()) {
        archive << std::uint8_t(0);
        archive << int(font.lfHeight) << int(font.lfWidth) << int(font.lfEscapement) << int(font.lfOrientation)
                << int(font.lfWeight);
        archive << font.lfItalic << font.lfUnderline << font.lfStrikeOut << font.lfCharSet << font.lfOutPrecision
                << font.lfClipPrecision << font.lfQuality << font.lfPitchAndFamily;
        archive << font.lfFaceName;
        return;
    }
    std::uint8_t version = 0; // read and not checked: every stored form so far has this layout
    int height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
    archive >> version >> height >> width >> escapement >> orientation >> weight;
    LogFont loaded;
    loaded.lfHeight = height;
    loaded.lfWidth = width;
    loaded.lfEscapement = escapement;
    loaded.lfOrientation = orientation;
    loaded.lfWeight = weight;
    archive >> loaded.lfItalic >> loaded.lfUnderline >> loaded.lfStrikeOut >> loaded.lfCharSet >> loaded.lfOutPrecision
        >> loaded.lfClipPrecision >> loaded.lfQuality >> loaded.lfPitchAndFamily;
    QString face;
    archive >> face;
    // The name is read whole before it is cut, so the archive stands at the right place for
    // whatever follows.
    loaded.lfFaceName = face.left(LogFont::kFaceNameLength);
    font = loaded; // a load that throws half way leaves the caller's description as it was
}

void SerializeLOGFONT(LogFont& font, QorArchiveHelper& archive)
{
    SerializeLOGFONT(font, archive.GetArchive());
}

// Every field of LogFont appears, so descriptions that differ in one give different text; a field
// added to the struct has to be added here for the cache key to hold.
QString StringifyLogFont(const LogFont& font)
{
    return QorFormat(QStringLiteral("{ lfHeight=%d; lfWidth=%d; lfEscapement=%d; lfOrientation=%d; lfWeight=%d; "
                                    "lfItalic=%d; lfUnderline=%d; lfStrikeOut=%d; lfCharSet=%d; lfOutPrecision=%d; "
                                    "lfClipPrecision=%d; lfQuality=%d; lfPitchAndFamily=%d; lfFaceName=%s }"),
                     int(font.lfHeight), int(font.lfWidth), int(font.lfEscapement), int(font.lfOrientation),
                     int(font.lfWeight), int(font.lfItalic), int(font.lfUnderline), int(font.lfStrikeOut),
                     int(font.lfCharSet), int(font.lfOutPrecision), int(font.lfClipPrecision), int(font.lfQuality),
                     int(font.lfPitchAndFamily), font.lfFaceName);
}

QString ChooseFontFile(const std::vector<std::pair<QString, QString>>& fonts, const QString& family, int bold,
                       int italic)
{
    const QString wanted = family.trimmed().toUpper();
    if (wanted.isEmpty())
        return {};
    std::vector<std::pair<QString, QString>> candidates;
    for (const auto& [name, file] : fonts) {
        const QString upper = name.trimmed().toUpper();
        // This is a substring match: DEJAVU SANS also admits DEJAVU SANS MONO BOLD, and list order
        // decides between them.
        if (upper.contains(wanted))
            candidates.emplace_back(upper, file);
    }
    const auto first = [&](auto accept) -> const QString* {
        for (const auto& [name, file] : candidates)
            if (accept(name.contains(QLatin1String("BOLD")), name.contains(QLatin1String("ITALIC"))))
                return &file;
        return nullptr;
    };
    const QString* chosen = nullptr;
    // Each step runs only when those before it found nothing. With just SANS BOLD and SANS ITALIC
    // listed, bold and italic together give the bold file. The last step wants neither word, so a
    // family with only a bold file gives an empty result for a plain request.
    if (bold && italic)
        chosen = first([](bool b, bool i) { return b && i; });
    if (!chosen && bold)
        chosen = first([](bool b, bool) { return b; });
    if (!chosen && italic)
        chosen = first([](bool, bool i) { return i; });
    if (!chosen)
        chosen = first([](bool b, bool i) { return !b && !i; });
    return chosen ? *chosen : QString();
}

QString GetFontFileFromFontFamily(const QString& family, int bold, int italic)
{
    if (family.trimmed().isEmpty())
        return {};
    unsigned long exitCode = 0;
    CStringArray lines;
    if (!RunConsoleAppSilently({ QStringLiteral("fc-list"), QStringLiteral("--format"),
                                 QStringLiteral("%{family[0]}\t%{style[0]}\t%{file}\n") },
                               exitCode, lines)
        || exitCode != 0)
        return {};
    std::vector<std::pair<QString, QString>> fonts;
    for (int i = 0; i < lines.GetSize(); ++i) {
        const QStringList fields = lines[i].split(QLatin1Char('\t'));
        // A line that is not exactly family, style and file is skipped, blank lines included.
        if (fields.size() != 3)
            continue;
        // Font files name their slanted faces "Oblique" as often as "Italic"; both are the italic face.
        QString style = fields[1];
        style.replace(QLatin1String("Oblique"), QLatin1String("Italic"), Qt::CaseInsensitive);
        // DejaVu Sans with style Bold Oblique becomes DejaVu Sans Bold Italic, which holds the
        // words ChooseFontFile looks for.
        fonts.emplace_back(fields[0] + QLatin1Char(' ') + style, fields[2]);
    }
    // The font list comes in no fixed order; sorted, the same call gives the same file every time.
    std::sort(fonts.begin(), fonts.end());
    return ChooseFontFile(fonts, family, bold, italic);
}

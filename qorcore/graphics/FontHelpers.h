#pragma once
// Font descriptions as the system stores and logs them: sizes, angles, weight, style flags, character set,
// precisions, quality, pitch and face name, kept so that a font saved by one program reads back in another field by
// field. Qt fonts convert to and from them for the controls.
#include "qorcore/foundation/QorArchiveHelper.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>
#include <vector>

class CArchive;

struct LogFont
{
    // The face-name field holds 32 characters with the terminator.
    static constexpr int kFaceNameLength = 31;

    std::int32_t lfHeight = 0; // negative: character height in pixels; positive: cell height
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0; // 400 normal, 700 bold
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    QString lfFaceName;

    bool operator==(const LogFont&) const = default;

    // The description of a Qt font at the given vertical resolution (pixels per inch), and back.
    static LogFont FromQFont(const QFont& font, int pixelsPerInchY = 96);
    QFont ToQFont(int pixelsPerInchY = 96) const;
};

// Rescales a description made for one device resolution to another (height by the vertical, width by the
// horizontal pixels per inch, multiplied then divided and rounded).
void ScaleLogFont(LogFont& font, int fromDpiX, int fromDpiY, int toDpiX, int toDpiY);

// Stores or loads a description: a version byte (0), five 32-bit integers, eight bytes and the face name as the
// class library's wide string. On load the face name is cut to the field's 31 characters.
void SerializeLOGFONT(LogFont& font, CArchive& archive);
void SerializeLOGFONT(LogFont& font, QorArchiveHelper& archive);

// "{ lfHeight=..; ...; lfFaceName=.. }", for log lines and as the key of a font cache.
QString StringifyLogFont(const LogFont& font);

// The file of an installed font of that family: the bold-italic, bold, italic or plain file as asked, from the
// system's font list (fontconfig); empty when the family has none.
QString GetFontFileFromFontFamily(const QString& family, int bold, int italic);
// The choice itself, over (font name, file) pairs in list order; the family is compared trimmed and upper-cased.
QString ChooseFontFile(const std::vector<std::pair<QString, QString>>& fonts, const QString& family, int bold,
                       int italic);

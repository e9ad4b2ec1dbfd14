/*
 * Works on a seekable device in two steps: detection looks at up to four bytes and leaves the
 * position just behind the mark, and the encoding it remembers then decides how characters are
 * decoded. Lines are built from those characters. Before detection, or when no mark is found, text
 * is read one byte per character. Damaged input never stops the reading: it yields U+FFFD and goes
 * on.
 */
#include "qorcore/foundation/BOMHandler.h"

#include <QIODevice>

QString BOMHandler::ToString(EncodingType encoding)
{
    switch (encoding) {
    case NONE: return QStringLiteral("NONE");
    case UTF_8: return QStringLiteral("UTF-8");
    case UTF_16_BE: return QStringLiteral("UTF-16 (BE)");
    case UTF_16_LE: return QStringLiteral("UTF-16 (LE)");
    case UTF_32_BE: return QStringLiteral("UTF-32 (BE)");
    case UTF_32_LE: return QStringLiteral("UTF-32 (LE)");
    case UTF_7: return QStringLiteral("UTF-7");
    case UTF_1: return QStringLiteral("UTF-1");
    case UTF_EBCDIC: return QStringLiteral("UTF-EBCDIC");
    case SCSU: return QStringLiteral("SCSU");
    case BOCU_1: return QStringLiteral("BOCU-1");
    case GB_18030: return QStringLiteral("GB-18030");
    }
    // Reached only by a value outside the enumeration.
    return QStringLiteral("UNKNOWN");
}

BOMHandler::EncodingType BOMHandler::DetectAndSkipBOMIfPresent()
{
    const qint64 p = m_file.pos();
    // The filler occurs in none of the marks, so bytes missing from a short file cannot complete
    // one: a file of just FF FE is still UTF-16 (LE).
    unsigned char b[4] = { 0x65, 0x65, 0x65, 0x65 };
    m_file.read(reinterpret_cast<char*>(b), 4);
    EncodingType found = NONE;
    int skip = 0;
    switch (b[0]) {
    case 0x00:
        if (b[1] == 0x00 && b[2] == 0xFE && b[3] == 0xFF)
            found = UTF_32_BE, skip = 4;
        break;
    case 0x0E:
        if (b[1] == 0xFE && b[2] == 0xFF)
            found = SCSU, skip = 3;
        break;
    case 0x2B:
        if (b[1] == 0x2F && b[2] == 0x76 && (b[3] == 0x38 || b[3] == 0x39 || b[3] == 0x2B || b[3] == 0x2F))
            found = UTF_7, skip = 4;
        break;
    case 0x84:
        if (b[1] == 0x31 && b[2] == 0x95 && b[3] == 0x33)
            found = GB_18030, skip = 4;
        break;
    case 0xDD:
        if (b[1] == 0x73 && b[2] == 0x66 && b[3] == 0x73)
            found = UTF_EBCDIC, skip = 4;
        break;
    case 0xEF:
        if (b[1] == 0xBB && b[2] == 0xBF)
            found = UTF_8, skip = 3;
        break;
    case 0xF7:
        if (b[1] == 0x64 && b[2] == 0x4C)
            found = UTF_1, skip = 3;
        break;
    case 0xFB:
        // The fourth byte FF is an optional part of this mark and is skipped when present.
        if (b[1] == 0xEE && b[2] == 0x28)
            found = BOCU_1, skip = b[3] == 0xFF ? 4 : 3;
        break;
    case 0xFE:
        if (b[1] == 0xFF)
            found = UTF_16_BE, skip = 2;
        break;
    case 0xFF:
        if (b[1] == 0xFE) {
            // The UTF-32 mark begins with the UTF-16 one, so the longer has to be tested first.
            // UTF-16 text whose first character is U+0000 is therefore taken for UTF-32.
            if (b[2] == 0x00 && b[3] == 0x00)
                found = UTF_32_LE, skip = 4;
            else
                found = UTF_16_LE, skip = 2;
        }
        break;
    default: break;
    }
    // Gives back the bytes read beyond the mark; without a mark the position returns to where it
    // was.
    m_file.seek(p + skip);
    m_encoding = found;
    return found;
}

bool BOMHandler::ReadByte(unsigned char& b)
{
    char c = 0;
    if (!m_file.getChar(&c))
        return false;
    b = static_cast<unsigned char>(c);
    return true;
}

int BOMHandler::ReadChar(char32_t& c)
{
    unsigned char b[4];
    switch (m_encoding) {
    case UTF_16_LE:
    case UTF_16_BE: {
        // Reads one 16-bit unit; false only when no byte is left. A single odd byte at the end
        // counts as an invalid unit, so it is reported once before the end.
        auto unit = [&](char16_t& u) {
            if (!ReadByte(b[0]))
                return false;
            if (!ReadByte(b[1])) {
                u = 0xFFFD;
                return true;
            }
            u = m_encoding == UTF_16_LE ? char16_t(b[0] | (b[1] << 8)) : char16_t((b[0] << 8) | b[1]);
            return true;
        };
        char16_t u = 0;
        if (!unit(u))
            return 0;
        if (QChar::isHighSurrogate(u)) {
            // Remembered because the next unit may not belong to this character. D83D DE00 gives
            // U+1F600, but after D83D 0041 the position goes back, so that the call gives U+FFFD
            // and the next one gives A.
            const qint64 back = m_file.pos();
            char16_t low = 0;
            if (unit(low) && QChar::isLowSurrogate(low)) {
                c = QChar::surrogateToUcs4(u, low);
                return 1;
            }
            m_file.seek(back);
            c = 0xFFFD;
            return 1;
        }
        // A low surrogate here has no high one before it.
        c = QChar::isLowSurrogate(u) ? char32_t(0xFFFD) : char32_t(u);
        return 1;
    }
    case UTF_32_LE:
    case UTF_32_BE: {
        if (!ReadByte(b[0]))
            return 0;
        for (int i = 1; i < 4; ++i)
            if (!ReadByte(b[i])) {
                c = 0xFFFD;
                return 1;
            }
        // The top byte is widened before the shift, as shifting it by 24 as an int could run into
        // the sign bit.
        const char32_t v = m_encoding == UTF_32_LE
                               ? char32_t(b[0] | (b[1] << 8) | (b[2] << 16) | (char32_t(b[3]) << 24))
                               : char32_t((char32_t(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3]);
        // Values past the Unicode range and lone surrogates are no characters in UTF-32.
        c = v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF) ? char32_t(0xFFFD) : v;
        return 1;
    }
    case UTF_8: {
        if (!ReadByte(b[0]))
            return 0;
        // The lead byte tells how many continuation bytes follow and supplies the top bits of the
        // value.
        int more = 0;
        char32_t v = 0;
        if (b[0] < 0x80) {
            c = b[0];
            return 1;
        } else if ((b[0] & 0xE0) == 0xC0) {
            more = 1, v = b[0] & 0x1F;
        } else if ((b[0] & 0xF0) == 0xE0) {
            more = 2, v = b[0] & 0x0F;
        } else if ((b[0] & 0xF8) == 0xF0) {
            more = 3, v = b[0] & 0x07;
        } else {
            // A continuation byte without a lead, or a byte from F8 up, uses up just itself.
            c = 0xFFFD;
            return 1;
        }
        for (int i = 0; i < more; ++i) {
            const qint64 back = m_file.pos();
            unsigned char next = 0;
            if (!ReadByte(next) || (next & 0xC0) != 0x80) {
                if (next)
                    m_file.seek(back);
                c = 0xFFFD;
                return 1;
            }
            // Each continuation adds six bits: E2 82 AC goes from 0x2 over 0x82 to 0x20AC, the
            // euro sign.
            v = (v << 6) | (next & 0x3F);
        }
        // The smallest value that needs each length, indexed by the continuation count. Overlong
        // forms fall below it: C0 80 decodes to 0, less than 0x80, and becomes U+FFFD.
        static constexpr char32_t minimum[] = { 0, 0x80, 0x800, 0x10000 };
        c = v < minimum[more] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF) ? char32_t(0xFFFD) : v;
        return 1;
    }
    default:
        // Covers text without a mark and the encodings that are recognised but not decoded; each
        // byte becomes the code point of the same value, 0 to 255.
        if (!ReadByte(b[0]))
            return 0;
        c = b[0];
        return 1;
    }
}

int BOMHandler::ReadLine(QString& line)
{
    line.clear();
    char32_t c = 0;
    // Read ahead of the loop to tell an empty line, which returns 1, from the end of the file,
    // which returns 0.
    if (!ReadChar(c))
        return 0;
    do {
        if (c == U'\n')
            break;
        // In a do-while loop, continue goes to the condition, so the next character is still read.
        // CR is dropped anywhere and ends no line: text with CR alone comes back as one line.
        if (c == U'\r')
            continue;
        // Going through UCS-4 gives characters above U+FFFF their two UTF-16 units.
        line.append(QString::fromUcs4(&c, 1));
    } while (ReadChar(c));
    return 1;
}

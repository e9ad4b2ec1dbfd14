#pragma once
// Recognises the byte-order mark at the current position of an open file, skips it, and reads characters and
// lines of the text after it.
#include <QString>

class QIODevice;

class BOMHandler
{
public:
    enum EncodingType {
        NONE = 0,
        UTF_8 = 1,
        UTF_16_BE = 2,
        UTF_16_LE = 3,
        UTF_32_BE = 4,
        UTF_32_LE = 5,
        UTF_7 = 6,
        UTF_1 = 7,
        UTF_EBCDIC = 8,
        SCSU = 9,
        BOCU_1 = 10,
        GB_18030 = 11,
    };

    explicit BOMHandler(QIODevice& file) : m_file(file) {}

    EncodingType DetectAndSkipBOMIfPresent();
    EncodingType GetEncoding() const { return m_encoding; }
    static QString ToString(EncodingType encoding);
    // One character: UTF-8, UTF-16 and UTF-32 text is decoded (an invalid sequence gives U+FFFD); other
    // encodings are read byte by byte. 1 when a character was read, 0 at the end of the file.
    int ReadChar(char32_t& c);
    // One line without CR and LF; 0 when nothing could be read.
    int ReadLine(QString& line);

private:
    bool ReadByte(unsigned char& b);

    QIODevice& m_file;
    EncodingType m_encoding = NONE;
};

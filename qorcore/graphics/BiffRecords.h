#pragma once
// The record layer of the binary workbook format (BIFF8): record bodies written little-endian, records framed with
// their type and length into a workbook stream, the format's Unicode strings, and records too long for one frame
// carried on in CONTINUE records.
#include <QByteArray>
#include <QString>

namespace Excel::Biff {

// The most a record's body holds; what is longer goes on in CONTINUE records.
constexpr qsizetype kMaxRecordBody = 8224;
constexpr quint16 kContinue = 0x003C;

// A record body, built field by field in little-endian order.
class Body
{
public:
    Body& U8(quint8 value);
    Body& U16(quint16 value);
    Body& U32(quint32 value);
    Body& F64(double value);
    Body& Append(const QByteArray& bytes);
    const QByteArray& Bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// A text is stored one byte a character when every character is below U+0100, else as UTF-16; the flag byte
// before the characters says which.
bool OneBytePerCharacter(const QString& text);
QByteArray Characters(const QString& text, bool oneByte);
// The flag byte and the characters, without a count (the count stands elsewhere in the record).
QByteArray StringWithoutCount(const QString& text);
// An 8-bit count, the flag byte and the characters; the text has at most 255 characters.
QByteArray ShortString(const QString& text);

// The records of one workbook stream, in order.
class Stream
{
public:
    // A record of one frame: the body has at most kMaxRecordBody bytes.
    void Record(quint16 type, const QByteArray& body);
    qsizetype Position() const { return m_bytes.size(); }
    // Writes a 32-bit field of a record already written, at that stream position.
    void Patch32(qsizetype position, quint32 value);
    const QByteArray& Bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// A record whose body may be longer than one frame: what does not fit goes on in CONTINUE records. A fixed-size
// part is never split between frames; a string is split only between characters, and its part in the next frame
// starts again with the flag byte.
class ContinuedRecord
{
public:
    ContinuedRecord(Stream& stream, quint16 type) : m_stream(stream), m_type(type) {}
    ~ContinuedRecord() { Finish(); }
    ContinuedRecord(const ContinuedRecord&) = delete;
    ContinuedRecord& operator=(const ContinuedRecord&) = delete;

    // Where a string starts: its position in the stream and its offset in its frame, the frame's header included.
    struct Place
    {
        quint32 streamPosition = 0;
        quint16 frameOffset = 0;
    };

    void Whole(const QByteArray& bytes);
    // A string with a 16-bit count; at most 65,535 characters.
    Place String(const QString& text);
    // Writes the last frame; nothing more is added after it.
    void Finish();

private:
    qsizetype Room() const { return kMaxRecordBody - m_frame.size(); }
    void NextFrame();

    Stream& m_stream;
    quint16 m_type;
    QByteArray m_frame;
    bool m_finished = false;
};

} // namespace Excel::Biff

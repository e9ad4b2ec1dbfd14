/*
 * Turns values and text into little-endian bytes and frames them as records: a 16-bit type, a
 * 16-bit length, then the body. A short record is gathered in a Body and handed to the Stream in
 * one piece. A longer one goes through ContinuedRecord, which holds one frame back and writes it
 * when the next part does not fit, or at the end. Nothing else may be written to the stream in
 * between, or the places it has given out no longer match.
 */
#include "qorcore/graphics/BiffRecords.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace Excel::Biff {

namespace {

template <typename T>
void AppendLittleEndian(QByteArray& bytes, T value)
{
    char raw[sizeof(T)];
    qToLittleEndian(value, raw);
    bytes.append(raw, qsizetype(sizeof raw));
}

} // namespace

Body& Body::U8(quint8 value)
{
    m_bytes.append(char(value));
    return *this;
}

Body& Body::U16(quint16 value)
{
    AppendLittleEndian(m_bytes, value);
    return *this;
}

Body& Body::U32(quint32 value)
{
    AppendLittleEndian(m_bytes, value);
    return *this;
}

Body& Body::F64(double value)
{
    // The double's bit pattern is copied into an integer of the same size, so the byte order is
    // settled as for the other fields.
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    AppendLittleEndian(m_bytes, bits);
    return *this;
}

Body& Body::Append(const QByteArray& bytes)
{
    m_bytes.append(bytes);
    return *this;
}

bool OneBytePerCharacter(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
}

QByteArray Characters(const QString& text, bool oneByte)
{
    QByteArray bytes;
    bytes.reserve(text.size() * (oneByte ? 1 : 2));
    for (QChar c : text) {
        if (oneByte)
            bytes.append(char(c.unicode()));
        else
            AppendLittleEndian(bytes, quint16(c.unicode()));
    }
    return bytes;
}

QByteArray StringWithoutCount(const QString& text)
{
    const bool oneByte = OneBytePerCharacter(text);
    // "AB" becomes 00 41 42; one character from U+0100 up turns the flag to 1 and gives every
    // character two bytes.
    return Body().U8(oneByte ? 0 : 1).Append(Characters(text, oneByte)).Bytes();
}

QByteArray ShortString(const QString& text)
{
    // The count is in UTF-16 units, not bytes, whichever width the characters take.
    return Body().U8(quint8(text.size())).Append(StringWithoutCount(text)).Bytes();
}

void Stream::Record(quint16 type, const QByteArray& body)
{
    AppendLittleEndian(m_bytes, type);
    // The length leaves out the four header bytes.
    AppendLittleEndian(m_bytes, quint16(body.size()));
    m_bytes.append(body);
}

void Stream::Patch32(qsizetype position, quint32 value)
{
    // Overwrites in place without a bounds check: all four bytes must already be in the stream.
    qToLittleEndian(value, m_bytes.data() + position);
}

void ContinuedRecord::NextFrame()
{
    m_stream.Record(m_type, m_frame);
    // Switched only after the first frame is out, so that one carries the record's own type and
    // the later ones kContinue.
    m_type = kContinue;
    m_frame.clear();
}

void ContinuedRecord::Whole(const QByteArray& bytes)
{
    // A fresh frame is the most room there is, so the part itself must not exceed kMaxRecordBody.
    if (Room() < bytes.size())
        NextFrame();
    m_frame.append(bytes);
}

ContinuedRecord::Place ContinuedRecord::String(const QString& text)
{
    const bool oneByte = OneBytePerCharacter(text);
    const qsizetype unit = oneByte ? 1 : 2;
    // The count and the flag stay together with at least the first character.
    if (Room() < 3 + (text.isEmpty() ? 0 : unit))
        NextFrame();
    // Taken after the possible frame change, and 4 is added for the pending frame's unwritten
    // header: with 100 bytes in the stream and 10 in the frame, the string starts at 114, offset
    // 14.
    const Place place{ quint32(m_stream.Position() + 4 + m_frame.size()), quint16(4 + m_frame.size()) };
    AppendLittleEndian(m_frame, quint16(text.size()));
    m_frame.append(char(oneByte ? 0 : 1));
    const QByteArray characters = Characters(text, oneByte);
    qsizetype done = 0;
    while (done < characters.size()) {
        if (Room() < unit) {
            NextFrame();
            m_frame.append(char(oneByte ? 0 : 1));
        }
        // Rounded down to whole characters: 5 bytes of room take 4 bytes of two-byte text, and the
        // odd byte left makes the next pass open a new frame.
        const qsizetype take = std::min(characters.size() - done, Room() / unit * unit);
        m_frame.append(characters.constData() + done, take);
        done += take;
    }
    return place;
}

void ContinuedRecord::Finish()
{
    // The destructor calls this too; the flag keeps the last frame from being written twice.
    if (m_finished)
        return;
    m_finished = true;
    m_stream.Record(m_type, m_frame);
}

} // namespace Excel::Biff

#pragma once
// The frames the FANUC link component exchanges with its controller (the simulated controller in tools/fanucsim
// speaks the same; its header describes the wire for a reader of the controller's side). Little-endian throughout:
//
//   frame  = u32 kind, u32 length, then `length` payload bytes
//   kind 1 = a message record, both ways: length 172, the record's 23 fields in order, every number 4 bytes (int32
//            or IEEE single), PosData and JointData six values each, then ErrorStr as 44 bytes of 8-bit text in the
//            ANSI code page (Windows-1252), zero-terminated, the bytes after the zero zero too
//   kind 2 = an alarm, controller to component: length 0..kMaxAlarmBytes, the text in UTF-8
//
// The reader refuses a frame by its header alone (unknown kind, or a length its kind never has) before it takes any
// of the payload, so no count from the controller ever sizes memory.
#include "components/halvrin/HalvrinTypes.h"

#include <QByteArray>
#include <QString>

#include <cstddef>

namespace Halvrin::Wire {

enum Kind : quint32 { kRecordFrame = 1, kAlarmFrame = 2 };

constexpr int kHeaderBytes = 8;
constexpr int kRecordBytes = 172;
constexpr int kErrorStrBytes = 44;
constexpr int kMaxAlarmBytes = 512;

struct Frame
{
    quint32 kind = 0;
    QByteArray payload;
};

// A whole record frame. ErrorStr keeps at most 43 characters; characters the code page lacks become '?'.
QByteArray EncodeRecord(const QorFanucMsg& msg);
// A whole alarm frame; a text longer than the frame allows is cut at a character's boundary.
QByteArray EncodeAlarm(const QString& text);

// A record frame's payload into msg; false (msg untouched) with the reason when it is not a record.
bool DecodeRecord(const QByteArray& payload, QorFanucMsg& msg, QString& error);
QString DecodeAlarm(const QByteArray& payload);

// Cuts the byte stream from the controller into frames. Append what arrived, then Take until it says NeedMore.
class FrameReader
{
public:
    enum class Result { NeedMore, Frame, Malformed };

    void Append(const char* data, std::size_t size) { m_buffer.append(data, qsizetype(size)); }
    // The next whole frame, or why there is none. After Malformed the stream cannot be trusted: start a new reader.
    Result Take(Frame& frame, QString& error);
    // Bytes held that make no whole frame yet.
    qsizetype Pending() const { return m_buffer.size(); }

private:
    QByteArray m_buffer;
};

} // namespace Halvrin::Wire

/*
 * Translates between message structs and the bytes on the link, and cuts the incoming stream into
 * frames. Writer and Reader handle the 4-byte little-endian fields, and EncodeRecord and
 * DecodeRecord must list those fields in the same order. Received bytes pass through
 * FrameReader::Take first, which checks kind and length, and the payload then goes to the matching
 * decoder.
 */
#include "components/halvrin/HalvrinWire.h"

#include "qorcore/foundation/CStdioFileEx.h"

#include <QtEndian>

#include <cstring>

namespace Halvrin::Wire {

namespace {

// Appends to a buffer it does not own, which must outlive it.
class Writer
{
public:
    explicit Writer(QByteArray& out) : m_out(out) {}
    void Int(qint32 value) { U32(quint32(value)); }
    void Real(float value)
    {
        quint32 bits = 0;
        // Copies the bit pattern, not the numeric value: 1.0f becomes 0x3F800000 and is sent as 00
        // 00 80 3F.
        std::memcpy(&bits, &value, sizeof bits);
        U32(bits);
    }
    // The reference to an array of six makes the compiler reject any other size.
    void Reals(const float (&values)[6])
    {
        for (float v : values)
            Real(v);
    }
    void U32(quint32 value)
    {
        char bytes[4];
        qToLittleEndian(value, bytes);
        m_out.append(bytes, 4);
    }

private:
    QByteArray& m_out;
};

// Walks forward 4 bytes per value without checking for the end, so the caller must have verified
// the size first.
class Reader
{
public:
    explicit Reader(const char* data) : m_data(data) {}
    qint32 Int() { return qint32(U32()); }
    float Real()
    {
        const quint32 bits = U32();
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    void Reals(float (&values)[6])
    {
        for (float& v : values)
            v = Real();
    }
    const char* Here() const { return m_data; }

private:
    quint32 U32()
    {
        const quint32 value = qFromLittleEndian<quint32>(m_data);
        m_data += 4;
        return value;
    }
    const char* m_data;
};

// The length counts the payload only, not these 8 bytes.
QByteArray Header(quint32 kind, qsizetype length)
{
    QByteArray out;
    Writer w(out);
    w.U32(kind);
    w.U32(quint32(length));
    return out;
}

} // namespace

// The 32 numbers take 128 bytes and the text 44, which makes the 172 of kRecordBytes. A field
// added here changes that sum and must be read at the same place in DecodeRecord.
QByteArray EncodeRecord(const QorFanucMsg& msg)
{
    QByteArray out = Header(kRecordFrame, kRecordBytes);
    out.reserve(kHeaderBytes + kRecordBytes);
    Writer w(out);
    w.Int(msg.MsgType);
    w.Int(msg.CalId);
    w.Int(msg.ToolId);
    w.Reals(msg.PosData);
    w.Reals(msg.JointData);
    w.Real(msg.Velocity);
    w.Real(msg.Acceleration);
    w.Real(msg.JointVel);
    w.Real(msg.JointAcc);
    w.Int(msg.AtHome);
    w.Int(msg.AtStart);
    w.Int(msg.MsgCount);
    w.Int(msg.ErrorCode);
    w.Int(msg.Measurement);
    w.Int(msg.Solution);
    w.Int(msg.StatusOK);
    w.Real(msg.RealVal1);
    w.Real(msg.RealVal2);
    w.Real(msg.RealVal3);
    w.Real(msg.RealVal4);
    w.Int(msg.IntVal1);
    w.Int(msg.IntVal2);
    // One byte per character in this code page, so cutting the characters first never splits one.
    QByteArray text = CStdioFileEx::EncodeText(msg.ErrorStr.left(kErrorStrBytes - 1), CStdioFileEx::kAnsiCodePage,
                                               '?').left(kErrorStrBytes - 1);
    // The text is at most 43 bytes, so at least one zero follows it: "ERR" gets 41 of them, and an
    // empty text becomes 44.
    text.append(QByteArray(kErrorStrBytes - text.size(), '\0'));
    out.append(text);
    return out;
}

QByteArray EncodeAlarm(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() > kMaxAlarmBytes) {
        // With a three-byte character at offsets 510 to 512, the cut moves from 512 back to 510
        // and the whole character goes.
        qsizetype cut = kMaxAlarmBytes;
        // Back up over continuation bytes so the cut lands on the start of a character.
        while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
            --cut;
        utf8.truncate(cut);
    }
    return Header(kAlarmFrame, utf8.size()) + utf8;
}

bool DecodeRecord(const QByteArray& payload, QorFanucMsg& msg, QString& error)
{
    // Everything below reads at fixed offsets, so the exact size has to be settled first.
    if (payload.size() != kRecordBytes) {
        error = QStringLiteral("a record of %1 bytes (expected %2)").arg(payload.size()).arg(kRecordBytes);
        return false;
    }
    const char* text = payload.constData() + (kRecordBytes - kErrorStrBytes);
    // The search stays within the 44 text bytes, which start at offset 128. Bytes after the first
    // zero are ignored.
    const void* end = std::memchr(text, 0, kErrorStrBytes);
    if (!end) {
        error = QStringLiteral("a record whose error text has no terminating zero");
        return false;
    }
    // Filled locally and copied out at the end, so msg changes only on success.
    QorFanucMsg m;
    Reader r(payload.constData());
    m.MsgType = r.Int();
    m.CalId = r.Int();
    m.ToolId = r.Int();
    r.Reals(m.PosData);
    r.Reals(m.JointData);
    m.Velocity = r.Real();
    m.Acceleration = r.Real();
    m.JointVel = r.Real();
    m.JointAcc = r.Real();
    m.AtHome = r.Int();
    m.AtStart = r.Int();
    m.MsgCount = r.Int();
    m.ErrorCode = r.Int();
    m.Measurement = r.Int();
    m.Solution = r.Int();
    m.StatusOK = r.Int();
    m.RealVal1 = r.Real();
    m.RealVal2 = r.Real();
    m.RealVal3 = r.Real();
    m.RealVal4 = r.Real();
    m.IntVal1 = r.Int();
    m.IntVal2 = r.Int();
    m.ErrorStr = CStdioFileEx::DecodeBytes(QByteArray(text, static_cast<const char*>(end) - text),
                                           CStdioFileEx::kAnsiCodePage);
    msg = m;
    return true;
}

// Cannot fail: invalid UTF-8 comes out as replacement characters.
QString DecodeAlarm(const QByteArray& payload)
{
    return QString::fromUtf8(payload);
}

// Consumes bytes only when it returns a frame. After NeedMore the partial frame stays for the next
// Append, and after Malformed the same header stays in front, so calling again gives the same
// result.
FrameReader::Result FrameReader::Take(Frame& frame, QString& error)
{
    if (m_buffer.size() < kHeaderBytes)
        return Result::NeedMore;
    const quint32 kind = qFromLittleEndian<quint32>(m_buffer.constData());
    const quint32 length = qFromLittleEndian<quint32>(m_buffer.constData() + 4);
    if (kind == kRecordFrame) {
        // The length is judged as soon as the header is in, so a bad one is refused without
        // waiting for its payload.
        if (length != quint32(kRecordBytes)) {
            error = QStringLiteral("a record frame of %1 bytes (expected %2)").arg(length).arg(kRecordBytes);
            return Result::Malformed;
        }
    } else if (kind == kAlarmFrame) {
        if (length > quint32(kMaxAlarmBytes)) {
            error = QStringLiteral("an alarm of %1 bytes (at most %2)").arg(length).arg(kMaxAlarmBytes);
            return Result::Malformed;
        }
    } else {
        error = QStringLiteral("a frame of unknown kind %1").arg(kind);
        return Result::Malformed;
    }
    // With 100 bytes of a 180-byte record frame held, 92 are payload, short of 172, so it waits.
    if (m_buffer.size() - kHeaderBytes < qsizetype(length))
        return Result::NeedMore;
    frame.kind = kind;
    frame.payload = m_buffer.mid(kHeaderBytes, qsizetype(length));
    m_buffer.remove(0, kHeaderBytes + qsizetype(length));
    return Result::Frame;
}

} // namespace Halvrin::Wire

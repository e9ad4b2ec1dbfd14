#pragma once
// A file held in memory, as the class library's memory file: a byte buffer with a position that grows in steps,
// or stays fixed once a buffer was attached with a growth step of 0. Archives run over it through device().
#include "platform/CObject.h"
#include "platform/Exceptions.h"

#include <QByteArray>
#include <QIODevice>
#include <memory>

class CMemFile : public CObject
{
    DECLARE_DYNAMIC(CMemFile)
public:
    // The class library's names are kept. Qt declares free begin() and end() for its regular-expression
    // iterators, which clang's shadow warning would otherwise report wherever both headers meet.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wshadow"
#endif
    enum SeekPosition { begin = 0, current = 1, end = 2 };
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

    explicit CMemFile(unsigned growBytes = 1024);
    ~CMemFile() override;
    CMemFile(const CMemFile&) = delete;
    CMemFile& operator=(const CMemFile&) = delete;

    qint64 GetLength() const { return m_data.size(); }
    qint64 GetPosition() const { return m_position; }
    // Cuts or extends the content (new bytes are zero); a fixed buffer cannot grow (memory exception).
    void SetLength(qint64 length);
    qint64 Seek(qint64 offset, SeekPosition from);
    void SeekToBegin() { m_position = 0; }
    qint64 SeekToEnd() { return m_position = m_data.size(); }
    // Reads up to count bytes from the position; returns how many.
    qint64 Read(void* data, qint64 count);
    // Writes at the position, growing as needed; a fixed buffer that would grow raises the memory exception.
    void Write(const void* data, qint64 count);

    // Takes the content out (the file is then empty) and gives a buffer back as the new content.
    QByteArray Detach();
    void Attach(QByteArray buffer, unsigned growBytes);
    bool IsFixed() const { return m_growBytes == 0; }
    unsigned GrowBytes() const { return m_growBytes; }
    const QByteArray& Data() const { return m_data; }

    // A device on this file for archives; it shares the position of the file.
    QIODevice* device();

private:
    void Grow(qint64 newLength);
    class Device;

    QByteArray m_data;
    qint64 m_position = 0;
    unsigned m_growBytes;
    std::unique_ptr<Device> m_device;
};

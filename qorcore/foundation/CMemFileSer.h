#pragma once
// A memory file that is itself serialisable and can be loaded from and saved to a disk file. Stored as the form
// marker 1, the content length (32 bits) and the content.
#include "platform/Arrays.h"
#include "platform/CMemFile.h"

class CMemFileSer : public CMemFile
{
    DECLARE_SERIAL(CMemFileSer)
public:
    explicit CMemFileSer(unsigned growBytes = 1024);
    ~CMemFileSer() override;

    void Serialize(CArchive& ar) override;
    // Replaces the content by a copy of other's; other's position is kept, this one ends after the content.
    CMemFileSer& operator=(CMemFileSer& other);

    // False when the file cannot be opened; else the content becomes the file's bytes (and cannot grow).
    bool LoadFromFile(const QString& path);
    // False when the file cannot be created; else the whole content is written to it.
    bool SaveToFile(const QString& path);
    bool OwnsDetachedBuffer() const { return m_ownsDetachedBuffer != 0; }

private:
    int m_ownsDetachedBuffer = 0;
};

CArchive& operator<<(CArchive& ar, CMemFileSer& file);
CArchive& operator>>(CArchive& ar, CMemFileSer& file);

// A byte array whose loading reads large contents in pieces.
class QorCByteArray : public CByteArray
{
public:
    void Serialize(CArchive& ar) override;
};

#include "qorcore/foundation/CMemFileSer.h"

#include <QFile>
#include <QSaveFile>

IMPLEMENT_SERIAL(CMemFileSer, CMemFile, 1)

CMemFileSer::CMemFileSer(unsigned growBytes) : CMemFile(growBytes)
{
}

CMemFileSer::~CMemFileSer() = default;

void CMemFileSer::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << *this;
    else
        ar >> *this;
}

CArchive& operator<<(CArchive& ar, CMemFileSer& file)
{
    const QByteArray& content = file.Data();
    ar << qint32(1) << quint32(content.size());
    ar.Write(content.constData(), content.size());
    file.SeekToEnd();
    return ar;
}

CArchive& operator>>(CArchive& ar, CMemFileSer& file)
{
    qint32 marker = 0;
    ar >> marker;
    if (marker != 1)
        return ar;
    quint32 length = 0;
    ar >> length;
    const QByteArray content = ar.ReadBlock(length);
    // The new content replaces the old one whole: no tail of a longer earlier content survives.
    file.SeekToBegin();
    file.SetLength(0);
    file.Write(content.constData(), content.size());
    return ar;
}

CMemFileSer& CMemFileSer::operator=(CMemFileSer& other)
{
    if (&other == this)
        return *this;
    const qint64 otherPosition = other.GetPosition();
    other.SeekToBegin();
    SeekToBegin();
    SetLength(0);
    if (other.GetLength() > 0) {
        char buffer[1024];
        qint64 n;
        do {
            n = other.Read(buffer, sizeof buffer);
            Write(buffer, n);
        } while (n == qint64(sizeof buffer));
    }
    other.Seek(otherPosition, begin);
    return *this;
}

bool CMemFileSer::LoadFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    Attach(std::move(content), 0);
    m_ownsDetachedBuffer = 1;
    return true;
}

bool CMemFileSer::SaveToFile(const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Saving leaves the buffer's management as it was: the file stays growable after a save.
    file.write(Data());
    if (!file.commit())
        return false;
    SeekToBegin();
    m_ownsDetachedBuffer = 1;
    return true;
}

void QorCByteArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        CByteArray::Serialize(ar);
        return;
    }
    // Read in pieces that grow with what has arrived, never sized by the stored count alone.
    const QByteArray block = ar.ReadBlock(ar.ReadCount(1));
    m_data.assign(block.begin(), block.end());
}

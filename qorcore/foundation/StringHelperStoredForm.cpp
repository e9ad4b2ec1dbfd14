// The compact stored form of a string in an archive.
#include "qorcore/foundation/StringHelper.h"

#include "platform/CArchive.h"

#include <QtEndian>

void StringHelper::Serialize(CArchive& ar, QString& text)
{
    if (ar.IsStoring()) {
        const qsizetype n = text.size();
        if (n <= 253) {
            ar << quint8(n);
        } else if (n <= 65535) {
            ar << quint8(254) << quint16(n);
        } else {
            ar << quint8(255) << quint32(n);
        }
        for (QChar c : text)
            ar << quint16(c.unicode());
    } else {
        quint8 prefix = 0;
        ar >> prefix;
        quint32 n = prefix;
        if (prefix == 254) {
            quint16 n16 = 0;
            ar >> n16;
            n = n16;
        } else if (prefix == 255) {
            ar >> n;
        }
        // The units arrive as a block that grows with what is read, whatever length the prefix claims.
        const QByteArray units = ar.ReadBlock(quint64(n) * 2);
        QString loaded(qsizetype(n), Qt::Uninitialized);
        qFromLittleEndian<quint16>(units.constData(), qsizetype(n), loaded.data());
        text = loaded;
    }
}

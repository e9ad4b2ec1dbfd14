#pragma once
// The compound file (OLE2 structured storage) that holds a binary workbook's stream, made with libgsf.
#include <QByteArray>
#include <QString>

namespace Excel {

class OleCompoundFile
{
public:
    // The bytes of a compound file whose root storage holds one stream of that name; false with a message when
    // the library could not make it.
    static bool SingleStream(const QString& streamName, const QByteArray& stream, QByteArray& file, QString& message);
};

} // namespace Excel

/*
 * Refuses a workbook file above the size limit, then picks its reader by the leading bytes, so a
 * wrong file extension does no harm. A zip package is loaded into memory and goes to ReadOpenXml,
 * while a compound file goes to ReadXls by its path.
 */
#include "qorcore/graphics/ExcelWorkbookReader.h"

#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/graphics/ExcelReaderDetail.h"

#include <QFile>

namespace Excel {

namespace ReaderDetail {

QString Damaged(const QString& detail)
{
    return QorFormat(QorLang[QStringLiteral("the workbook file is damaged: %s")], detail);
}

QString TooLarge()
{
    return QorLang[QStringLiteral("the workbook file is too large to open")];
}

} // namespace ReaderDetail

using ReaderDetail::TooLarge;

std::unique_ptr<Sheets> WorkbookReader::ReadFile(const QString& path, QString& message,
                                                 const WorkbookReadLimits& limits)
{
    message.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        message = QorFormat(QorLang[QStringLiteral("unable to read %s")], path);
        return nullptr;
    }
    if (file.size() > limits.fileBytes) {
        message = TooLarge();
        return nullptr;
    }
    // Peeking leaves the read position at the start, so the read below still returns the package
    // with its signature. A file shorter than 8 bytes gives a shorter head, which cannot equal the
    // compound signature.
    const QByteArray head = file.peek(8);
    static const QByteArray kZip("PK\x03\x04", 4);
    static const QByteArray kCompound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (head.startsWith(kZip)) {
        // Read up to one byte past the limit, so a file that grew since its size was taken is still caught.
        const QByteArray bytes = file.read(limits.fileBytes + 1);
        if (qint64(bytes.size()) > limits.fileBytes) {
            message = TooLarge();
            return nullptr;
        }
        return ReadOpenXml(bytes, message, limits);
    }
    if (head == kCompound) {
        // ReadXls takes the path, so this handle is of no more use.
        file.close();
        return ReadXls(path, message, limits);
    }
    message = QorLang[QStringLiteral("the file is not a workbook of a known format")];
    return nullptr;
}

} // namespace Excel

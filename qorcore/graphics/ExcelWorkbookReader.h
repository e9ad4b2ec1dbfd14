#pragma once
// Reads workbook files that another program wrote into an in-process workbook: the Open XML package (.xlsx,
// .xlsm, .xltx, .xltm) and the older binary format (.xls).
//
// The files come from outside. Every size is taken from the bytes actually read, never from what a header
// declares, and is held to fixed limits; a file that does not hold together is refused whole with a message
// rather than read in part. What is read: the sheets in order, each cell's value (numbers, texts, booleans, the
// last calculated value of a formula) and the workbook's defined names. Formatting, pictures and macros stay in
// the file.
#include "qorcore/graphics/ExcelWorkbook.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace Excel {

struct WorkbookReadLimits
{
    qint64 fileBytes = qint64(256) << 20;
    qint64 partBytes = qint64(128) << 20;     // one unpacked part of a package
    qint64 unpackedBytes = qint64(512) << 20; // all unpacked parts together
    qint64 packingRatio = 500;                // unpacked to packed, beyond the first MiB of a part
    qint64 cells = 2'000'000;                 // values in the whole workbook
    int sheets = 4096;
};

class WorkbookReader
{
public:
    // The workbook in the file, whose format is told by its first bytes; null with a message when refused.
    static std::unique_ptr<Sheets> ReadFile(const QString& path, QString& message,
                                            const WorkbookReadLimits& limits = WorkbookReadLimits());
    // An Open XML package held in memory.
    static std::unique_ptr<Sheets> ReadOpenXml(const QByteArray& package, QString& message,
                                               const WorkbookReadLimits& limits = WorkbookReadLimits());
    // A binary workbook file (.xls), read by libfreexl in a helper program of its own (XlsReaderProcess) because
    // that library is not safe on malformed files. Its defined names and its formulas' values are not read: the
    // library does not offer them.
    static std::unique_ptr<Sheets> ReadXls(const QString& path, QString& message,
                                           const WorkbookReadLimits& limits = WorkbookReadLimits());
};

} // namespace Excel

#pragma once
// Saving a workbook in the binary format of the older spreadsheet versions (.xls): a BIFF8 workbook stream named
// "Workbook" inside an OLE2 compound file.
//
// What goes in: every sheet in order with its name, each cell's value (numbers, texts, booleans, error values;
// a formula's last result is a value like any other here) and the defined names of the workbook and of its
// sheets. Formatting, column widths, row heights, merges and pictures stay out. A workbook beyond the format's
// bounds (65,536 rows, 256 columns, sheet names of 31 characters, texts of 32,767 characters, names that refer to
// one sheet's cells) is refused whole, with a message naming what does not fit.
#include "qorcore/graphics/ExcelWorkbook.h"

#include <QByteArray>
#include <QString>

namespace Excel {

class XlsWriter
{
public:
    // The workbook stream: the global records, then each sheet's records.
    static bool WorkbookStream(const Sheets& book, QByteArray& stream, QString& message);
    // The whole file: the workbook stream inside a compound file.
    static bool File(const Sheets& book, QByteArray& file, QString& message);
};

} // namespace Excel

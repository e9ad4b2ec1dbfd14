#pragma once
// The workbook's defined names as the binary workbook format (BIFF8) holds them: each name's formula in the
// format's tokens, which refer to sheets through the workbook's table of sheet references.
#include "qorcore/graphics/ExcelWorkbook.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace Excel::XlsNames {

struct DefinedName
{
    QString name;
    int sheet = -1; // the sheet the name belongs to, from 0; -1 for a name of the whole workbook
    QByteArray formula;
};

struct Encoded
{
    std::vector<DefinedName> names;
    // The sheets the formulas refer to, in the order of their entries in the sheet-reference table.
    std::vector<int> referencedSheets;
};

// Each name refers to a cell, a range, whole rows or whole columns of one sheet ("='My Data'!$B$7:$C$9"); a
// sheet's own name is written with the sheet's name in front ("Data!Local"). False with a message naming the
// first name that the format cannot hold.
bool Encode(const Sheets& book, Encoded& out, QString& message);

} // namespace Excel::XlsNames

#pragma once
// What the workbook file readers share: the sheet's bounds and the texts of a refusal.
#include "qorcore/graphics/ExcelSheetBounds.h"

#include <QString>

namespace Excel::ReaderDetail {

using Excel::kMaxColumn;
using Excel::kMaxRow;

// "the workbook file is damaged: <detail>"
QString Damaged(const QString& detail);
QString TooLarge();

} // namespace Excel::ReaderDetail

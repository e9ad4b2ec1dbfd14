#pragma once
// What the workbook file readers share: the sheet's bounds and the texts of a refusal.
#include <QString>

namespace Excel::ReaderDetail {

constexpr int kMaxRow = 1048576;
constexpr int kMaxColumn = 16384;

// "the workbook file is damaged: <detail>"
QString Damaged(const QString& detail);
QString TooLarge();

} // namespace Excel::ReaderDetail

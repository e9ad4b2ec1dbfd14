#pragma once
// A worksheet's bounds, the same in both workbook formats: rows and columns counted from 1 up to these. Plain C++,
// so the helper program that reads .xls workbooks keeps to them as well.
namespace Excel {

constexpr int kMaxRow = 1048576;
constexpr int kMaxColumn = 16384;

} // namespace Excel

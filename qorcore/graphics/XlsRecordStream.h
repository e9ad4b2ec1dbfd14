#pragma once
// The stream in which the helper program that reads .xls workbooks (qorcore/graphics/xlsread) hands what it read to
// the workbook reader, through a pipe on its standard output. Records, in the machine's own byte order:
//   'S' u32 length, name          a sheet, its name in UTF-8
//   'N' u32 row, u16 column, f64  a number (row and column from 0)
//   'T' u32 row, u16 column, u32 length, text in UTF-8
//   'E' i32 code, i32 detail      the file was refused; ends the stream
// The helper exits with 0 after a whole stream (the last record 'E' or not); any other end is a failed read.
// Plain C++ with no Qt, so the helper links nothing but the format's library.
#include <cstdint>

namespace Excel::XlsRecordStream {

constexpr char kSheet = 'S';
constexpr char kNumber = 'N';
constexpr char kText = 'T';
constexpr char kRefusal = 'E';

enum Refusal : std::int32_t { kUnreadable = 1, kPassword = 2, kTooLarge = 3, kNoSheets = 4 };

// The helper's file name; it is looked for beside the running program, then where it is installed.
constexpr const char* kHelperName = "qorxlsread";

// The helper's command line: <helper> <most sheets> <most cells> <path>.
constexpr int kArgumentCount = 4;

} // namespace Excel::XlsRecordStream

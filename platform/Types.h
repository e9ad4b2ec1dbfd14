#pragma once
// Fixed-width names for the stored value forms: every archive value has the width of the class library's type of
// the same name, whatever the width of the C++ type on this platform (long is 8 bytes on Linux, DWORD is 4).
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using INT64 = std::int64_t;
using UINT64 = std::uint64_t;
using BOOL = int;
using COLORREF = std::uint32_t;

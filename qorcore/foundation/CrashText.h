#pragma once
// Building texts into fixed buffers without allocating: what a crash hook may do inside a signal handler or after
// a failed allocation. Each call appends to buffer[length...] and keeps it terminated; false when it did not fit.
#include <cstddef>

inline bool CrashAppend(char* buffer, std::size_t size, std::size_t& length, const char* text)
{
    for (; *text; ++text) {
        if (length + 1 >= size)
            return false;
        buffer[length++] = *text;
    }
    if (length < size)
        buffer[length] = '\0';
    return true;
}

// A signed decimal number of any width up to 64 bits.
inline bool CrashAppendDecimal(char* buffer, std::size_t size, std::size_t& length, long long value)
{
    char digits[24];
    std::size_t n = 0;
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0)
        digits[n++] = '-';
    char text[24];
    for (std::size_t i = 0; i < n; ++i)
        text[i] = digits[n - 1 - i];
    text[n] = '\0';
    return CrashAppend(buffer, size, length, text);
}

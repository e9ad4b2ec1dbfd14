#pragma once
// Derives a hexadecimal code text from a text: each byte of each UTF-16 character is rotated by a position-
// dependent amount, and the hexadecimal digits are interleaved.
#include <QString>

class HashGen
{
public:
    virtual ~HashGen() = default;
    // Empties output; 0 for an empty input, else output gets four characters per input character and 1 is returned.
    int Execute(const QString& input, QString& output);
};

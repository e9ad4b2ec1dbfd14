/*
 * Encodes each UTF-16 character, low byte first, as four hexadecimal digits in a work text, then
 * outputs the first digit of each pair followed by the second ones.
 */
#include "qorcore/foundation/HashGen.h"

int HashGen::Execute(const QString& input, QString& output)
{
    output.clear();
    if (input.isEmpty())
        return 0;
    QString work;
    work.reserve(input.size() * 4);
    unsigned previous = 255;
    static const char digits[] = "0123456789ABCDEF";
    for (qsizetype i = 0; i < input.size(); ++i) {
        const unsigned code = input[i].unicode();
        for (unsigned j = 0; j < 2; ++j) {
            unsigned byte = (code >> (8 * j)) & 0xFF;
            // A zero byte takes the last nonzero one, or 255 at the start. "A" gives 0x41 twice,
            // rotated left by 1 and 2 to 82 and 05, hence the output "8025".
            if (byte == 0)
                byte = previous;
            else
                previous = byte;
            const unsigned shift = unsigned((2 * i + j) % 7) + 1;
            byte = ((byte << shift) | (byte >> (8 - shift))) & 0xFF;
            work.append(QLatin1Char(digits[byte >> 4]));
            work.append(QLatin1Char(digits[byte & 0xF]));
        }
    }
    for (qsizetype k = 0; k < work.size(); k += 2)
        output.append(work[k]);
    for (qsizetype k = 1; k < work.size(); k += 2)
        output.append(work[k]);
    return 1;
}

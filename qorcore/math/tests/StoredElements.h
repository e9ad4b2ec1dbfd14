#pragma once
// Hand-made stored forms of single list elements, each written as the first object of a stream (a new class).
#include "MathArchiveBytes.h"

namespace StoredElements {

using MathBytes::Double;
using MathBytes::Hex;

inline QByteArray Doubles(int n, double v)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += Double(v);
    return out;
}

inline QByteArray VectorElement()
{
    return Hex("ffff 0000 0600") + QByteArray("Vector") + Double(1) + Double(2) + Double(3);
}

inline QByteArray TransformElement()
{
    // The marker of the current form, version 1, then the three rows.
    return Hex("ffff 0000 0900") + QByteArray("Transform") + Hex("ea357d34642fa97c 01") + Doubles(12, 0.0);
}

inline QByteArray MaterialElement()
{
    return Hex("ffff 0100 0b00") + QByteArray("CTEMaterial") + Hex("00000000 fffeff02 41006c00") + Double(2);
}

} // namespace StoredElements

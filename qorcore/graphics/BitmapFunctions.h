#pragma once
// Functions on bitmaps: smoothing, scaling and stretching, bitmaps read from BMP files and DIB data, and bitmaps
// saved as image files. A bitmap
// is a picture in the display's format (RGB32); a function that makes one hands it to the caller.
#include "qorcore/foundation/ImagingSurface.h"

#include <QString>
#include <memory>

enum BitmapStretchMethod { BSM_NONE = 0, BSM_STRETCH = 1, BSM_KEEP_ASPECT = 2 };
enum BitmapAlignMethod { BAM_TOP_LEFT = 0, BAM_CENTRE = 1 };

// Smooths in place, pass after pass, through 24-bit data; nothing happens without a bitmap.
void SmoothBitmap(QImage* bitmap, int passes);
// A new bitmap of (int(width * factor), int(height * factor)) holding the source stretched onto it; null without a
// source or for an extent below 1.
std::unique_ptr<QImage> ScaleBitmap(const QImage* bitmap, double factor);
// A new bitmap of the destination size with the source drawn on it by the stretch and align methods, framed in
// the border colour when border is set; null without a source or for a destination extent below 1.
std::unique_ptr<QImage> StretchBitmap(const QImage* bitmap, int width, int height, int stretchMethod, int alignMethod,
                                      COLORREF background, bool border, COLORREF borderColour);
// Reads a BMP file with a 40-byte header: 1 with the header and colour table in info and the pixel bytes in bits,
// 0 (both cleared) when the file cannot be read or does not hold together.
int LoadBmpFile(const QString& path, std::unique_ptr<BITMAPINFO>& info, QByteArray& bits);
// A bitmap of the DIB's size holding its pixels; null without a header or when bits hold fewer bytes than the
// header describes. The context is the display the bitmap is meant for (the screen when null).
std::unique_ptr<QImage> BlitDiBitmapToBitmap(const BITMAPINFO* info, const QByteArray& bits, const CDC* dc);
// Writes the bitmap as a PNG, JPEG, BMP or TIFF file, the format chosen by the path's extension (".png", ".jpg" or
// ".jpeg", ".bmp", ".tif" or ".tiff", in any case). 1 when the file was written; 0 without a bitmap, for another
// extension, or when it cannot be written, and then the file at the path is as it was.
int SaveImageFile(const QImage* bitmap, const QString& path);

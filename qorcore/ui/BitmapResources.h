#pragma once
// The toolkit's pictures by resource number, as controls ask for them: the pictures the toolkit draws itself (the
// traffic lights), then the application's Qt resources (":/bitmaps/<number>.png"). Tests and programs may put a
// loader of their own in front.
#include <QPixmap>
#include <functional>

using BitmapResourceLoader = std::function<QPixmap(unsigned)>;

// The picture with that number; a null pixmap when there is none.
QPixmap LoadBitmapResource(unsigned id);
// Installs a loader for the process (null restores the built-in one) and returns the previous one.
BitmapResourceLoader SetBitmapResourceLoader(BitmapResourceLoader loader);
// The built-in pictures and the application's resources, without any installed loader.
QPixmap DefaultBitmapResource(unsigned id);

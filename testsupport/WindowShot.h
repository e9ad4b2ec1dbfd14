#pragma once
// Screenshots of windows for the visual checks. The window is shown and waited for until the platform has exposed
// it, then grabbed. Under a real X server (xvfb-run with QT_QPA_PLATFORM=xcb) the picture comes from the screen,
// so what is checked is what a user would see; on the offscreen platform it is the widget's own rendering.
// With QOR_SHOT_DIR set, each picture is also saved there as <name>.png for a person to look at.
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace windowshot {

inline bool OnRealScreen()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// With QOR_SHOT_DIR set, keeps the picture there as <name>.png.
inline void Save(const QImage& image, const QString& name)
{
    const QByteArray dir = qgetenv("QOR_SHOT_DIR");
    if (!dir.isEmpty() && !image.isNull()) {
        QDir().mkpath(QString::fromLocal8Bit(dir));
        image.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name + QLatin1String(".png"));
    }
}

// Shows the window, lets it lay out and paint, and returns its picture (an empty image if it never appeared).
inline QImage Take(QWidget& window, const QString& name)
{
    window.show();
    window.raise();
    if (!QTest::qWaitForWindowExposed(&window))
        return {};
    QApplication::processEvents();
    QImage image;
    if (OnRealScreen() && window.windowHandle() && window.windowHandle()->screen()) {
        QScreen* screen = window.windowHandle()->screen();
        image = screen->grabWindow(window.winId()).toImage();
    } else {
        image = window.grab().toImage();
    }
    Save(image, name);
    return image;
}

// A window that painted nothing is one colour; a real one shows at least its frame, text and controls.
inline int DistinctColours(const QImage& image, int limit = 64)
{
    QSet<QRgb> colours;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); y += 2)
        for (int x = 0; x < rgb.width(); x += 2) {
            colours.insert(rgb.pixel(x, y));
            if (colours.size() >= limit)
                return int(colours.size());
        }
    return int(colours.size());
}

// The picture is of the window's size (in device pixels) and is not blank.
inline ::testing::AssertionResult LooksLikeWindow(const QImage& image, const QWidget& window)
{
    if (image.isNull())
        return ::testing::AssertionFailure() << "no picture of the window";
    const QSize expected = window.size() * window.devicePixelRatio();
    if (image.size() != expected)
        return ::testing::AssertionFailure() << "picture " << image.width() << "x" << image.height() << ", window "
                                             << expected.width() << "x" << expected.height();
    const int colours = DistinctColours(image);
    if (colours < 3)
        return ::testing::AssertionFailure() << "blank picture (" << colours << " colours)";
    return ::testing::AssertionSuccess();
}

} // namespace windowshot

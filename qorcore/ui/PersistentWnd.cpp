/*
 * Saving writes the parts of a window's placement that the type flags select; restoring starts
 * from the window's present geometry and replaces position or size only where both of its numbers
 * were saved. A saved maximised state ends the restore early. Without a profile these calls return
 * at once. The monitor test is split in two: one overload collects the screens and the caption
 * height, the other only calculates.
 */
#include "qorcore/ui/PersistentWnd.h"

#include "qorcore/ui/DialogKit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <memory>

namespace {

using dialogkit::Profile;

// Text that is not a number counts as missing too, since toInt reports failure for it just as for
// an absent value.
int ReadInt(QSettings& settings, const QString& name, int missing = PersistentWnd::kMissing)
{
    bool ok = false;
    const int value = settings.value(name).toInt(&ok);
    return ok ? value : missing;
}

QString Name(const QString& key, const char* suffix)
{
    return key + QLatin1String(suffix);
}

int CaptionHeight()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return app->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return 23;
}

} // namespace

void PersistentWnd::SaveWndRect(const QString& section, const QString& key, const QWidget& window, unsigned type,
                                const QSize* extraSize)
{
    auto settings = Profile(section);
    if (!settings)
        return;
    const QPoint position = window.pos();
    const QSize size = window.size() + (extraSize ? *extraSize : QSize());
    if (type & Position) {
        settings->setValue(Name(key, "_X"), position.x());
        settings->setValue(Name(key, "_Y"), position.y());
    }
    if (type & Size) {
        settings->setValue(Name(key, "_CX"), size.width());
        settings->setValue(Name(key, "_CY"), size.height());
    }
    if (type & ShowState) {
        const Qt::WindowStates state = window.windowState();
        // Maximised is tested first: a window that is both minimised and maximised is saved as 3
        // and comes back maximised.
        const int showCommand = (state & Qt::WindowMaximized) ? kShowMaximized
                                : (state & Qt::WindowMinimized) ? 2 : 1;
        settings->setValue(Name(key, "_SHOWCMD"), showCommand);
    }
}

void PersistentWnd::RestoreWndRect(const QString& section, const QString& key, QWidget& window, unsigned type,
                                   QRect* rectangle)
{
    auto settings = Profile(section);
    if (!settings)
        return;
    int x = window.pos().x();
    int y = window.pos().y();
    int width = window.width();
    int height = window.height();
    if (type & ShowState) {
        if (ReadInt(*settings, Name(key, "_SHOWCMD"), -1) == kShowMaximized) {
            window.showMaximized();
            return;
        }
    }
    bool moved = false;
    bool sized = false;
    if (type & Position) {
        const int savedX = ReadInt(*settings, Name(key, "_X"));
        const int savedY = ReadInt(*settings, Name(key, "_Y"));
        if (savedX != kMissing && savedY != kMissing) {
            x = savedX;
            y = savedY;
            moved = true;
        }
    }
    if (type & Size) {
        const int savedWidth = ReadInt(*settings, Name(key, "_CX"));
        const int savedHeight = ReadInt(*settings, Name(key, "_CY"));
        if (savedWidth != kMissing && savedHeight != kMissing) {
            width = savedWidth;
            height = savedHeight;
            sized = true;
        }
    }
    // The test sees the mixture of saved and current values; when it fails, window and rectangle
    // both stay as they were.
    if ((type & CheckMonitors) && !WndRectValid(QRect(x, y, width, height)))
        return;
    if (rectangle) {
        *rectangle = QRect(x, y, width, height); // right = x + width - 1, bottom = y + height - 1
        return;
    }
    if (moved)
        window.move(x, y);
    if (sized)
        window.resize(width, height);
}

bool PersistentWnd::GetSavedWndRect(const QString& section, const QString& key, QRect& rectangle)
{
    auto settings = Profile(section);
    if (!settings)
        return false;
    const int width = ReadInt(*settings, Name(key, "_CX"));
    const int height = ReadInt(*settings, Name(key, "_CY"));
    if (width == kMissing || height == kMissing)
        return false;
    // A size saved without a position gives -25000 for x and y, which the check below turns down
    // on any ordinary desktop. The rectangle is overwritten even when the result is false.
    rectangle = QRect(ReadInt(*settings, Name(key, "_X")), ReadInt(*settings, Name(key, "_Y")), width, height);
    return WndRectValid(rectangle);
}

bool PersistentWnd::WndRectValid(const QRect& rectangle)
{
    std::vector<QRect> monitors;
    // Without a GUI application there are no screens to ask; the list stays empty and the result
    // is false.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        for (const QScreen* screen : QGuiApplication::screens())
            monitors.push_back(screen->geometry());
    return WndRectValid(rectangle, monitors, CaptionHeight());
}

bool PersistentWnd::WndRectValid(const QRect& rectangle, const std::vector<QRect>& monitors, int captionHeight)
{
    const QRect r = rectangle.normalized();
    // With a caption height of 23, 92 pixels must show each way: a window 600 wide and 400 high at
    // x = -500 keeps 100 on a monitor starting at 0 and passes, at x = -520 it keeps 80 and fails.
    // A window lower than 92 never passes.
    const int needed = captionHeight * 4;
    return std::any_of(monitors.begin(), monitors.end(), [&](const QRect& monitor) {
        const QRect overlap = r.intersected(monitor);
        return !overlap.isEmpty() && overlap.width() >= needed && overlap.height() >= needed;
    });
}

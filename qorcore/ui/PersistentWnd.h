#pragma once
// Keeps a window's placement in the application's profile (QSettings, INI form, organisation "Quorvane", the
// application's name): saved when the window goes, restored when it is shown again. For a key K in a section the
// values are "K_X", "K_Y" (position), "K_CX", "K_CY" (size plus the caller's extra) and "K_SHOWCMD" (3 for a
// maximised window). A missing position or size reads as -25000, "nothing saved".
#include <QRect>
#include <QSize>
#include <QString>
#include <vector>

class QSettings;
class QWidget;

class PersistentWnd
{
public:
    enum PersistType : unsigned {
        Position = 1,
        Size = 2,
        ShowState = 4,
        CheckMonitors = 8, // restore only: refuse a rectangle that lies (almost) on no monitor
    };
    static constexpr int kMissing = -25000;
    static constexpr int kShowMaximized = 3;
    // The section the toolkit's own windows keep their places in.
    static QString WindowsSection() { return QStringLiteral("windows"); }

    // Nothing happens without an application object.
    static void SaveWndRect(const QString& section, const QString& key, const QWidget& window, unsigned type,
                            const QSize* extraSize = nullptr);
    // Moves and sizes the window (or only fills rectangle, when given, with the placement it would take).
    static void RestoreWndRect(const QString& section, const QString& key, QWidget& window, unsigned type,
                               QRect* rectangle = nullptr);
    // The saved rectangle; false when no size was saved or it lies on no monitor.
    static bool GetSavedWndRect(const QString& section, const QString& key, QRect& rectangle);
    // True when the rectangle overlaps one of the monitors by at least four caption heights both ways.
    static bool WndRectValid(const QRect& rectangle);
    static bool WndRectValid(const QRect& rectangle, const std::vector<QRect>& monitors, int captionHeight);
};

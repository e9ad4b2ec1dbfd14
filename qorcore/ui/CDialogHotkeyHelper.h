#pragma once
// Keyboard shortcuts written into button captions: a button whose caption ends in "[F5]" is pressed by F5, one
// ending in "[CTRL+S]" by Control and S together. A dialog takes part once it is registered with Init; one
// application-wide key filter serves every registered dialog. The key press itself is left alone, so the focused
// control also receives it.
#include <QString>

#include <mutex>

class QAbstractButton;
class QWidget;

class CDialogHotkeyHelper
{
public:
    CDialogHotkeyHelper() = default;
    virtual ~CDialogHotkeyHelper() = default;

    // Registers the dialog; the first call installs the key filter on the application, for the rest of its life.
    static void Init(QWidget* dialog);
    // Unregisters the dialog; false when it was not registered.
    static bool Remove(QWidget* dialog);

    // The key a caption names: the text between its last "[" and last "]", trimmed; a "CTRL+" in front asks for
    // the Control key. Qt's key code (0 when the caption names no key) and whether Control is part of it.
    struct HotKey
    {
        int key = 0;
        bool control = false;
    };
    static HotKey ParseCaption(const QString& caption);

    // Presses, in each registered dialog, the first visible and enabled button whose caption names this key (with
    // Control held or not, as the caption asks). The click is queued, as a posted command would be. Returns the
    // number of buttons pressed.
    static int DispatchKey(int key, bool controlDown);
};

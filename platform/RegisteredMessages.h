#pragma once
// Message numbers handed out by name for the life of the process, as the window system hands out its registered
// messages: the same name always gets the same number, and the numbers lie in 0xC000..0xFFFF, clear of the fixed
// window messages and of WM_USER + n. Safe from any thread.
#include <QString>

// 0 when the name is empty or the range is used up.
unsigned RegisterWindowMessage(const QString& name);

#pragma once
// The wait cursor for as long as the object lives, over every window of the application: a step that blocks the
// user-interface thread shows it, and the cursor comes back however the step ends.
#include <QApplication>

class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

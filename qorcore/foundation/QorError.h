#pragma once
// Showing errors to the user. Every module reports a failure the user must see through QorError; the text goes to
// the process's error window when one is installed (the log-report window does that), otherwise to the prompts
// interface as an error box. Calls from worker threads are handed over to the application's thread, because
// windows belong to it.
#include <QString>
#include <functional>

// Shows an error text to the user.
void QorError(const QString& text);

// The error window's way in: while a handler is installed, QorError passes every text to it (on the application's
// thread) instead of showing a box. Returns the previous handler; an empty function restores the error box.
using QorErrorHandler = std::function<void(const QString& text)>;
QorErrorHandler SetQorErrorHandler(QorErrorHandler handler);

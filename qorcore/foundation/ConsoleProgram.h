#pragma once
#include "platform/Arrays.h"

#include <QStringList>

// Runs a program (its path and arguments, never through a shell) without a window, with standard output and
// error captured into output line by line; exitCode receives its exit code. 0 when it could not be started.
int RunConsoleAppSilently(const QStringList& commandLine, unsigned long& exitCode, CStringArray& output);

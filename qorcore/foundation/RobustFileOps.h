#pragma once
// Robust file operations: retries while the file is locked, stops as soon as StopNow is set.
#include <QString>

#include <cstdio>

int RobustFileCopy(const QString& source, const QString& destination, QString& error, int checkSource);
std::FILE* RobustFOpen(const QString& path, const QString& mode, QString& error, int checkExists);
int RobustFileDelete(const QString& path, QString& error, int checkExists);
// Gives a complete file its final name in one step, never replacing a file that already has that name: false, with
// the reason in error, when that cannot be done; targetExists (when given) tells whether the name was taken.
bool RenameWithoutReplacing(const QString& source, const QString& target, QString& error, bool* targetExists = nullptr);

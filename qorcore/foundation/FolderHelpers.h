#pragma once
// Folders: whether they exist, creating them, listing, searching and pruning them, and copying whole trees.
// Paths use '/' as their separator.
#include "platform/Arrays.h"

#include <QString>

#include <cstdint>

int DoesDirectoryExist(const QString& path);
// Creates every missing folder of the text before the last '/'; 0 when that cannot be done.
int EnsureDirectoryExists(const QString& path);
int GetDirectoryFromFilePath(const QString& path, QString& folder, int create);
int GetFilesInDirectory(const QString& pattern, CStringArray* list, int withFolders);
int GetDirectoriesInDirectory(const QString& pattern, CStringArray* list);
void FindAllFilesRecursive(const QString& folder, CStringArray& files, const QString& pattern);
void RemoveEmptySubdirectories(const QString& folder);
int RemoveOldFiles(const QString& pattern, int days, std::uint64_t* count, std::uint64_t* bytes);
int CopyDir(const QString& source, const QString& destination, QString& error, int recursive, int showProgress);
